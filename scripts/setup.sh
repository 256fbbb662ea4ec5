#!/usr/bin/env bash
# Installs what Pellvane needs from Debian's packages with apt-get, through
# sudo when not run as root. "run": what building and running need; "test":
# that and what the tests, benchmarks and fuzz targets need.
# Safe to run again: it installs only what is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libsndfile1-dev
  # FFmpeg's libavcodec: the Indeo decoders of the game's movies
  libavcodec-dev libavutil-dev
)
if [ "${1:-run}" = test ]; then
  packages+=(
    # the test build: clang with its sanitizer and libFuzzer runtimes
    clang libclang-rt-dev
    # lld: links the sanitized test programs several times faster
    lld
    libgtest-dev libbenchmark-dev
    # ENet: the peer library the network link's benchmark runs beside
    libenet-dev
    # tools the tests make real files with
    sox flac ffmpeg imagemagick binutils-mingw-w64-i686
  )
fi

if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
  echo "setup: not a Debian system: install by hand what README.md lists" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
