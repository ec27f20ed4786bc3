#!/usr/bin/env bash
# Installs what is missing, checks the format of every C/C++ source (scripts/check-format.sh),
# then builds and runs every test three ways:
#   build/release  - optimised build: unit tests, Java tests, fuzz corpus replay, export, load-order
#                    and shipping checks; then installed into a temporary prefix and used from
#                    there (check-installed.sh: headers, native example, Java example)
#   build/asan     - AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on): the same
#                    tests; any report fails
#   build/tsan     - ThreadSanitizer: only the test binaries that hold the concurrency tests
# Each tree builds only what it runs: no benchmarks, and the native example is built once, against
# the installed tree.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# cpu_so_far: the CPU time (user, system) of everything this script has run so far. (times must run
# in this shell, not in a command substitution or pipe, whose subshell has no children of its own.)
cpu_times=$(mktemp)
trap 'rm -f "$cpu_times"' EXIT
cpu_so_far() {
  times >"$cpu_times"
  echo "-- CPU so far (user system): $(tail -n 1 "$cpu_times")"
}

# run <dir> [--target <targets...>] [-R <regex>] -- <cmake args...>
run() {
  local dir=$1; shift
  local build_args=() ctest_args=()
  while [ "$1" != "--" ]; do
    case $1 in
      --target) build_args+=(--target); shift
                while [ "$1" != "--" ] && [ "${1#-}" = "$1" ]; do build_args+=("$1"); shift; done ;;
      *) ctest_args+=("$1"); shift ;;
    esac
  done
  shift
  cmake -S "$here" -B "$here/$dir" -G Ninja -DSDK_BENCH=OFF -DSDK_EXAMPLES=OFF "$@"
  cmake --build "$here/$dir" -j "$JOBS" "${build_args[@]}"
  (cd "$here/$dir" && ctest --output-on-failure -j "$JOBS" "${ctest_args[@]}")
  cpu_so_far
}

echo "== format"
bash "$here/scripts/check-format.sh"
echo "== release build"
run build/release -- -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== installed tree"
bash "$here/scripts/check-installed.sh" "$here/build/release"
cpu_so_far
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
run build/asan -- -DCMAKE_BUILD_TYPE=Debug -DSDK_SANITIZE=ON
echo "== ThreadSanitizer build (concurrency tests)"
run build/tsan --target unit_tests jni_native_tests -R Concurrency -- \
  -DCMAKE_BUILD_TYPE=Debug -DSDK_TSAN=ON -DSDK_JAVA=OFF
