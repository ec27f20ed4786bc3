#!/usr/bin/env bash
# Builds the library optimised and runs the Java benchmark (not part of the tests):
#   bash scripts/bench_java.sh [rounds] [calls per round]
# sigmessage and vefmessage beside the JDK's own Ed25519 with the same key and message, and sigTx
# on a 10-input transaction; medians over timed rounds after warm-up rounds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"
build=${BUILD_DIR:-$here/build/bench}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSDK_BENCH=ON >/dev/null
cmake --build "$build" -j "$JOBS" --target kel_sdk_java_bench
"$(sdk_java "$build")" -Djava.library.path="$build" \
  -cp "$build/kel_sdk_jni.jar:$build/java/kel_sdk_java_bench.jar" com.example.jni.SigBench "$@" \
  | grep -v -e '^.\[33mdebug:' -e '^.\[31mError:'
