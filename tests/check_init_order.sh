#!/usr/bin/env bash
# Checks the load-time order of the generated protobuf code in the shared library: the .init_array
# must run the default-instance initialisers (priority 101) of zq_protomsg, sign and transaction in
# that order, and only then their descriptor registrations (priority 102) in the same file order.
# The order within one priority is the link order of the generated objects (src/proto/CMakeLists.txt).
set -euo pipefail
lib=$1

read -r start size < <(readelf -W -S "$lib" | sed 's/^ *\[ *[0-9]*\]//' |
  awk '$1 == ".init_array" { print $3, $5 }')
start=$((16#$start))
end=$((start + 16#$size))

# Each .init_array slot of a shared object is filled by an R_X86_64_RELATIVE relocation whose addend
# is the initialiser's address; list the slots in order and name them from the symbol table.
declare -A name_of
while read -r addr _ sym; do
  name_of[$((16#$addr))]=$sym
done < <(nm "$lib" | awk 'NF == 3 && $3 ~ /^_GLOBAL__sub_I\./')

order=()
while read -r offset addend; do
  off=$((16#$offset))
  if (( off >= start && off < end )); then
    sym=${name_of[$((16#$addend))]:-}
    [ -n "$sym" ] && order+=("$off $sym")
  fi
done < <(readelf -W -r "$lib" | awk '$3 == "R_X86_64_RELATIVE" { print $1, $4 }')

got=$(printf '%s\n' "${order[@]}" | sort -n | awk '{ print $2 }' | grep 'pb\.cc$' || true)
if [ -z "$got" ]; then
  # Compilers other than gcc neither name these initialisers by file nor need one for the
  # constant-initialised default instances, so there is nothing to compare.
  echo "no per-file initialiser names found; skipped"
  exit 77
fi
want=$(printf '%s\n' \
  _GLOBAL__sub_I.00101_zq_protomsg.pb.cc _GLOBAL__sub_I.00101_sign.pb.cc \
  _GLOBAL__sub_I.00101_transaction.pb.cc _GLOBAL__sub_I.00102_zq_protomsg.pb.cc \
  _GLOBAL__sub_I.00102_sign.pb.cc _GLOBAL__sub_I.00102_transaction.pb.cc)
if [ "$got" != "$want" ]; then
  echo "unexpected initialiser order:"
  echo "$got"
  exit 1
fi
echo "initialiser order ok"
