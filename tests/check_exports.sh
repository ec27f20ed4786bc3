#!/usr/bin/env bash
# Checks that every symbol named in the list (one per line, '#' starts a comment) is defined and
# exported by the shared library: plain C names and mangled C++ names alike.
set -euo pipefail
lib=$1
list=$2
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
missing=0
checked=0
while IFS= read -r line; do
  name=${line%%#*}
  name=$(echo "$name" | tr -d '[:space:]')
  [ -n "$name" ] || continue
  checked=$((checked + 1))
  if ! grep -qxF -- "$name" <<<"$exported"; then
    echo "not exported: $name"
    missing=$((missing + 1))
  fi
done <"$list"
echo "checked $checked names, $missing missing"
[ "$missing" -eq 0 ]
