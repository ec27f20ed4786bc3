#!/usr/bin/env bash
# Lists the C and C++ files of the repository that differ from .clang-format (clang-format-14, as
# in Debian) and exits 1 when there is one: bash scripts/check-format.sh [files...]
# To reformat a file: clang-format-14 -i <file>.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
format=${CLANG_FORMAT:-clang-format-14}
if [ $# -gt 0 ]; then
  files=("$@")
else
  # The JNI header must begin with exactly what javac -h writes (java/check_header.cmake), so it
  # keeps javac's layout.
  mapfile -t files < <(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' |
    grep -v '^src/jni/com_example_jni_sig\.h$')
fi
unformatted=()
for f in "${files[@]}"; do
  if ! "$format" --style=file "$f" | cmp -s - "$f"; then
    unformatted+=("$f")
  fi
done
if [ ${#unformatted[@]} -gt 0 ]; then
  printf '%s\n' "${unformatted[@]}"
  echo "${#unformatted[@]} of ${#files[@]} files differ from .clang-format" \
    "(clang-format-14 -i <file>)" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
