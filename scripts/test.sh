#!/usr/bin/env bash
# Sets up, builds and runs every test (sanitizers on, SDL headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cxx=g++
command -v clang++ >/dev/null && cxx=clang++
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  -DPELLVANE_TESTS=ON -DPELLVANE_SANITIZE=ON -DPELLVANE_WERROR=ON
cmake --build build-test
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
