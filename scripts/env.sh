# Sourced by the scripts: the number of parallel jobs, and the java launcher of a configured build
# tree (the one CMake found, so the scripts derive no JDK home of their own).
JOBS=${JOBS:-$(nproc)}

# sdk_java <build dir>: prints the path of the java launcher recorded in the tree's CMake cache.
sdk_java() {
  sed -n 's/^Java_JAVA_EXECUTABLE:[A-Z]*=//p' "$1/CMakeCache.txt"
}
