#!/usr/bin/env bash
# Installs what is missing, builds the library and runs its main job as an example.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
bash "$here/scripts/install-deps.sh"
source "$here/scripts/env.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSDK_BENCH=OFF
cmake --build "$here/build/release" -j "$JOBS" --target kel_sdk_java_example
# The Java example: loads the companion and JNI libraries, makes a key, signs a transaction with
# sigTx and checks the input signature with the JDK's own Ed25519.
"$JAVA_HOME/bin/java" -Djava.library.path="$here/build/release" \
  -cp "$here/build/release/kel_sdk_jni.jar:$here/build/release/java/kel_sdk_java_example.jar" \
  SignTransaction
