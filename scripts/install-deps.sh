#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and nothing that is already there.
# Runs apt-get update at most once, and only when something is missing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  libssl-dev
  libprotobuf-dev protobuf-compiler
  nlohmann-json3-dev
  libcrypto++-dev
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev valgrind
  openjdk-17-jdk-headless junit5
  clang-14 libclang-rt-14-dev clang-format-14
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
