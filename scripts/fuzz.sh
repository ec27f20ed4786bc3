#!/usr/bin/env bash
# Runs one libFuzzer target for a while: bash scripts/fuzz.sh <target> [seconds] [extra libFuzzer flags]
# Builds the clang-14 ASan+UBSan+libFuzzer tree in build-fuzz (serialised by a lock, so several
# targets can be started at once), then fuzzes from a scratch copy of the committed corpus; new
# findings (crash-*, leak-*, timeout-*) land in build-fuzz/findings/<target>/.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh <target> [seconds]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
build=$here/build-fuzz
mkdir -p "$build"
(
  flock 9
  if [ ! -f "$build/build.ninja" ]; then
    CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DSDK_FUZZ=ON -DSDK_BENCH=OFF -DSDK_JAVA=OFF >/dev/null
  fi
  ninja -C "$build" "fuzz_$target" | tail -n 20
) 9>"$build/.lock"
work=$build/corpus-work/$target
findings=$build/findings/$target
mkdir -p "$work" "$findings"
cp -n "$here/fuzz/corpus/$target/"* "$work/" 2>/dev/null || true
cd "$findings"
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 "$@" "$work" "$here/fuzz/corpus/$target"
