#!/usr/bin/env bash
# Checks that every symbol named in the list (one per line, '#' starts a comment) is defined and
# exported by the shared library: plain C names and mangled C++ names alike.
set -euo pipefail
lib=$1
list=$2
exported=$(mktemp)
wanted=$(mktemp)
trap 'rm -f "$exported" "$wanted"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u >"$exported"
sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list" | sort -u >"$wanted"
missing=$(comm -23 "$wanted" "$exported")
if [ -n "$missing" ]; then
  echo "not exported:"
  echo "$missing"
fi
echo "checked $(wc -l <"$wanted") names, $(grep -c . <<<"$missing" || true) missing"
[ -z "$missing" ]
