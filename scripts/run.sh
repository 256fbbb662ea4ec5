#!/usr/bin/env bash
# Sets up, builds and runs Pellvane. The optional argument is the game's
# folder or its KX5.EXE; without one the data folder of the settings is used.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build"
if [ $# -ge 1 ] && [ -d "$1" ]; then
  export KX5_DATA="$(cd "$1" && pwd)"
  exec "$here/build/pellvane"
fi
exec "$here/build/pellvane" "$@"
