#!/usr/bin/env bash
# Checks the load-time order of the generated protobuf code in the shared library: the .init_array
# must run the default-instance initialisers (priority 101) of zq_protomsg, sign and transaction in
# that order, and only then their descriptor registrations (priority 102) in the same file order.
# The order within one priority is the link order of the generated objects (src/proto/CMakeLists.txt).
set -euo pipefail
lib=$1

# Each .init_array slot of a shared object is filled by an R_X86_64_RELATIVE relocation whose addend
# is the initialiser's address. One awk pass reads the section's bounds, the initialisers' addresses
# (nm) and the relocations, and prints the initialisers in slot order. (Sanitizer builds have
# hundreds of thousands of relocations; a shell loop over them took many seconds.)
got=$(
  {
    readelf -W -S "$lib" | sed 's/^ *\[ *[0-9]*\]//' |
      awk '$1 == ".init_array" { print "S", $3, $5 }'
    nm "$lib" | awk 'NF == 3 && $3 ~ /^_GLOBAL__sub_I\./ { print "N", $1, $3 }'
    readelf -W -r "$lib" | awk '$3 == "R_X86_64_RELATIVE" { print "R", $1, $4 }'
  } | awk '
    # mawk (Debian'"'"'s awk) has no strtonum; addresses stay below 2^53, exact in a double.
    function num(hex,    i, n) {
      n = 0
      hex = tolower(hex)
      for (i = 1; i <= length(hex); i++) {
        n = n * 16 + index("0123456789abcdef", substr(hex, i, 1)) - 1
      }
      return n
    }
    $1 == "S" { start = num($2); end = start + num($3); next }
    $1 == "N" { name[num($2)] = $3; next }
    $1 == "R" {
      off = num($2)
      if (off >= start && off < end && (num($3) in name)) { print off, name[num($3)] }
    }' | sort -n | awk '{ print $2 }' | grep 'pb\.cc$' || true
)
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
