#!/usr/bin/env bash
# Checks the dynamic section and segments of the libraries we ship:
#   check_shipping.sh <JNI library> <companion library>
# Both: immediate binding (FLAGS BIND_NOW and FLAGS_1 NOW) and a GNU_RELRO segment. RUNPATH of the
# JNI library exactly $ORIGIN, of the companion none; no RPATH/RUNPATH entry is absolute or empty
# (an empty entry makes the loader search the current directory). Crypto++ is linked statically into
# the JNI library and none of its symbols is in the dynamic symbol table.
set -euo pipefail
jni=$1
companion=$2
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check_lib <file> <wanted RUNPATH, empty for none>
check_lib() {
  local lib=$1 want=$2 dyn name
  name=$(basename "$lib")
  dyn=$(readelf -dW "$lib")
  grep -E '\(FLAGS\)' <<<"$dyn" | grep -qw BIND_NOW || fail "$name: FLAGS lacks BIND_NOW"
  grep -E '\(FLAGS_1\)' <<<"$dyn" | grep -qw NOW || fail "$name: FLAGS_1 lacks NOW"
  readelf -lW "$lib" | grep -qw GNU_RELRO || fail "$name: no GNU_RELRO segment"

  local paths
  paths=$(sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\1=\2/p' <<<"$dyn")
  if grep -q '^RPATH=' <<<"$paths"; then
    fail "$name: has a DT_RPATH (searched before LD_LIBRARY_PATH): $(grep '^RPATH=' <<<"$paths")"
  fi
  local runpath
  runpath=$(sed -n 's/^RUNPATH=//p' <<<"$paths")
  if [ "$runpath" != "$want" ]; then
    fail "$name: RUNPATH is '${runpath}', want '${want}'"
  fi
  local entry
  while IFS= read -r value; do
    [ -n "$value" ] || continue
    # Split on ':' keeping empty fields: a leading, trailing or doubled ':' is an empty entry.
    IFS=: read -r -a entries <<<"$value:"
    for entry in "${entries[@]}"; do
      if [ -z "$entry" ]; then
        fail "$name: empty entry in '$value'"
      elif [ "${entry#/}" != "$entry" ]; then
        fail "$name: absolute entry '$entry'"
      fi
    done
  done < <(sed 's/^[A-Z]*=//' <<<"$paths")
}

check_lib "$jni" '$ORIGIN'
check_lib "$companion" ''

jni_name=$(basename "$jni")
if readelf -dW "$jni" | grep -q 'NEEDED.*libcrypto++'; then
  fail "$jni_name: needs the shared Crypto++"
fi
cryptopp=$(nm -D "$jni" | c++filt | grep -F 'CryptoPP::' || true)
if [ -n "$cryptopp" ]; then
  fail "$jni_name: $(grep -c . <<<"$cryptopp") Crypto++ symbols in the dynamic table," \
    "e.g. $(head -n 1 <<<"$cryptopp")"
fi
readelf -dW "$jni" | grep -E '\((FLAGS|FLAGS_1|RUNPATH|RPATH)\)' || true
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "shipping checks ok"
