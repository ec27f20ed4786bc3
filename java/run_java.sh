#!/usr/bin/env bash
# Runs a JVM for the Java tests or the example: run_java.sh <stdout-file> <preload> <java> <args...>
#
# The JVM's standard output goes to <stdout-file>, so that tests can read the library's log lines
# (written by native code to file descriptor 1, out of reach of System.out); the file is printed
# afterwards. The run fails when the JVM fails, when -Xcheck:jni reports a fault in a native, or
# when it reports that one of the JVM's signal handlers was changed behind its back (loading the
# library must leave them alone).
#
# <preload> (may be empty) lists the sanitizer runtimes of an AddressSanitizer build: the java
# launcher is not instrumented, so the runtime must be loaded first. The JVM handles SIGSEGV itself
# (implicit null checks, stack banging), so ASan must leave that signal alone; leak checking at exit
# would report the JVM's own never-freed memory, so it is off here (the native unit tests check
# leaks of the library code).
set -uo pipefail
out=$1
preload=$2
shift 2
: >"$out"
if [ -n "$preload" ]; then
  export LD_PRELOAD=$preload
  export ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0:abort_on_error=1:detect_stack_use_after_return=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
"$@" >>"$out" 2>&1
status=$?
unset LD_PRELOAD
cat "$out"
if grep -q -e "WARNING in native method" -e "FATAL ERROR in native method" -e "handler modified" "$out"; then
  echo "run_java.sh: -Xcheck:jni reported a fault in a native method or a changed signal handler" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
