#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test three ways:
#   build/release  - optimised build: unit tests, Java tests, fuzz corpus replay, export check;
#                    then installed into a temporary prefix and used from there (check-installed.sh)
#   build/asan     - AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on): any report fails
#   build/tsan     - ThreadSanitizer, running the concurrency tests
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

run() {  # run <dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=()
  while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  shift
  cmake -S "$here" -B "$here/$dir" -G Ninja -DSDK_BENCH=OFF "$@"
  cmake --build "$here/$dir" -j "$JOBS"
  (cd "$here/$dir" && ctest --output-on-failure -j "$JOBS" "${ctest_args[@]}")
}

echo "== release build"
run build/release -- -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== installed tree"
bash "$here/scripts/check-installed.sh" "$here/build/release"
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
run build/asan -- -DCMAKE_BUILD_TYPE=Debug -DSDK_SANITIZE=ON
echo "== ThreadSanitizer build (concurrency tests)"
run build/tsan -R Concurrency -- -DCMAKE_BUILD_TYPE=Debug -DSDK_TSAN=ON -DSDK_JAVA=OFF
