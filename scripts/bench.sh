#!/usr/bin/env bash
# Builds and runs the native benchmarks (not part of the tests): bash scripts/bench.sh [benchmark flags]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"
cmake -S "$here" -B "$here/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDK_BENCH=ON
cmake --build "$here/build/bench" -j "$JOBS" --target bench_sdk
"$here/build/bench/bench/bench_sdk" "$@"
