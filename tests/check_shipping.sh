#!/usr/bin/env bash
# Checks the dynamic section and segments of the libraries we ship, and that they hold no path of
# the machine they were built on:
#   check_shipping.sh <JNI library> <companion library> [<source folder> <build folder>]
# Both: immediate binding (FLAGS BIND_NOW and FLAGS_1 NOW) and a GNU_RELRO segment. RUNPATH of the
# JNI library exactly $ORIGIN, of the companion none; no RPATH/RUNPATH entry is absolute or empty
# (an empty entry makes the loader search the current directory). Crypto++ is linked statically into
# the JNI library and none of its symbols is in the dynamic symbol table. With the two folders given,
# no string of either file (log line frames, assertion texts, debug information with its
# compilation folder and line tables) names the source or the build folder. (Sanitizer trees are
# checked without them: the sanitizers record each instrumented file under the compiler's own path
# for their reports, and such libraries are never shipped.)
set -euo pipefail
if [ $# -ne 2 ] && [ $# -ne 4 ]; then
  echo "usage: check_shipping.sh <JNI library> <companion library> [<source folder> <build folder>]" >&2
  exit 2
fi
jni=$1
companion=$2
source_dir=${3:-}
build_dir=${4:-}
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

# check_no_tree_paths <file>: no string of the file holds the source or the build folder, as given
# or with its symbolic links resolved.
check_no_tree_paths() {
  local lib=$1 name dir found
  name=$(basename "$lib")
  while IFS= read -r dir; do
    [ -n "$dir" ] || continue
    found=$(strings -a "$lib" | grep -F -e "$dir" || true)
    if [ -n "$found" ]; then
      fail "$name: $(grep -c . <<<"$found") strings hold the path '$dir', e.g. $(head -n 1 <<<"$found")"
    fi
  done < <(printf '%s\n' "$source_dir" "$build_dir" "$(realpath "$source_dir")" \
             "$(realpath "$build_dir")" | sort -u)
}

check_lib "$jni" '$ORIGIN'
check_lib "$companion" ''
if [ $# -eq 4 ]; then
  check_no_tree_paths "$jni"
  check_no_tree_paths "$companion"
fi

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
