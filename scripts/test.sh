#!/usr/bin/env bash
# Sets up, builds and runs every test (sanitizers on, SDL headless), with HOME,
# XDG_CONFIG_HOME and APPDATA in a throw-away folder, so no test can reach the
# real home folder or settings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
cxx=g++
command -v clang++ >/dev/null && cxx=clang++
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  -DPELLVANE_TESTS=ON -DPELLVANE_SANITIZE=ON -DPELLVANE_WERROR=ON
cmake --build build-test
home="$(mktemp -d)"
trap 'chmod -R u+w "$home"; rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" APPDATA="$home/appdata"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
