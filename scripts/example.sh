#!/usr/bin/env bash
# Installs what is missing, builds and installs the library, and runs its main job as an example.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"
build=$here/build/release
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSDK_BENCH=OFF
cmake --build "$build" -j "$JOBS" --target kel_sdk_jni kel_sdk_companion kel_sdk_jni_jar
# The installed tree (lib/, share/java/, include/kel_sdk/) lands in build/release/install.
cmake --install "$build" --prefix "$build/install" >/dev/null
# The Java example from the installed tree: loads the JNI library (which finds its companion beside
# it), makes a key, signs a transaction with sigTx and checks the input signature with the JDK's own
# Ed25519.
bash "$here/scripts/run-example.sh" "$build/install" "$(sdk_java "$build")"
