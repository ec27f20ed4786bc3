#!/usr/bin/env bash
# Runs the Java example of the library's main job from an installed tree, as an application would:
#   run-example.sh <prefix> <java launcher>
# The example is compiled against the installed jar; it runs with that jar and its own classes on
# the class path, only the installed lib/ on java.library.path and no LD_LIBRARY_PATH, and loads
# kel_sdk_jni_v0.1.0 alone, which finds the companion library beside it. (It cannot run as a
# source file: the source launcher's class loader would own the loaded library, and the natives of
# com.example.jni.sig, loaded from the jar by the application class loader, would not be bound.)
# -Xcheck:jni makes the JVM report faults in natives and signal handlers changed behind its back;
# either fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:?usage: run-example.sh <prefix> <java>}
java=${2:?usage: run-example.sh <prefix> <java>}
jar=$prefix/share/java/kel_sdk_jni.jar
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/stdout
javac=$(dirname "$(readlink -f "$java")")/javac
"$javac" -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -encoding UTF-8 -cp "$jar" -d "$work/classes" \
  "$here/examples/java/SignTransaction.java"
status=0
env -u LD_LIBRARY_PATH "$java" -Xcheck:jni -Djava.library.path="$prefix/lib" \
  -cp "$jar:$work/classes" SignTransaction >"$out" 2>&1 || status=$?
cat "$out"
if [ "$status" -ne 0 ]; then
  echo "run-example.sh: the example failed ($status)" >&2
  exit 1
fi
if grep -q -e "WARNING in native method" -e "FATAL ERROR in native method" \
     -e "handler modified" "$out"; then
  echo "run-example.sh: -Xcheck:jni reported a fault" >&2
  exit 1
fi
grep -q "JDK Ed25519 verifies the input signature: true" "$out"
