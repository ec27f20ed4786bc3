#!/usr/bin/env bash
# Installs a built tree into a temporary prefix and uses it from there, as a caller would:
#   check-installed.sh <build dir>
#  - the installed libraries pass the shipping checks (immediate binding, RELRO, RUNPATH $ORIGIN,
#    no path of the source or build folder);
#  - all public headers compile together from <prefix>/include/kel_sdk alone;
#  - the native example builds against the installed headers and library and runs;
#  - the Java example runs from the installed jar and library folder (run-example.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: check-installed.sh <build dir>}
source "$here/scripts/env.sh"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

bash "$here/tests/check_shipping.sh" "$prefix/lib/libkel_sdk_jni_v0.1.0.so" \
  "$prefix/lib/libkel_sdk_v0.1.0.so" "$here" "$build"

java=$(sdk_java "$build")
java_home=$(dirname "$(dirname "$(readlink -f "$java")")")
include=$prefix/include/kel_sdk
cxx=(c++ -std=c++17 -Wall -Wextra -Werror -I"$include"
     -I"$java_home/include" -I"$java_home/include/linux")

# Every installed header, once, in one translation unit: each must find what it includes in the
# installed tree or the system.
all_headers=$prefix/all_headers.cpp
(cd "$include" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include "\1"|') >"$all_headers"
echo "compiling $(wc -l <"$all_headers") installed headers"
"${cxx[@]}" -fsyntax-only "$all_headers"

# The native example against the installed tree; the companion is found through the JNI library's
# RUNPATH, at link time as at run time.
"${cxx[@]}" -O1 "$here/examples/native_example.cpp" -o "$prefix/native_example" \
  -L"$prefix/lib" -l:libkel_sdk_jni_v0.1.0.so -lcrypto -Wl,-rpath,"$prefix/lib"
env -u LD_LIBRARY_PATH "$prefix/native_example" >/dev/null
echo "native example ok"

bash "$here/scripts/run-example.sh" "$prefix" "$java"
echo "installed tree ok"
