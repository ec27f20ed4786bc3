#!/usr/bin/env bash
# Installs what is missing, builds the library and runs its main job as an example.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSDK_BENCH=OFF
cmake --build "$here/build/release" -j "$JOBS" --target example_native
"$here/build/release/examples/example_native"
