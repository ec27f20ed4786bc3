# Sourced by the scripts: the JDK's home (CMake's FindJNI finds the JDK only with JAVA_HOME set),
# derived from javac's real path, and the number of parallel jobs.
if [ -z "${JAVA_HOME:-}" ] && command -v javac >/dev/null 2>&1; then
  JAVA_HOME=$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")
  export JAVA_HOME
fi
JOBS=${JOBS:-$(nproc)}
