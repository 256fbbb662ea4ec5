#!/usr/bin/env bash
# Sets up, builds and runs Pellvane. The optional argument is the game's
# folder or its KX5.EXE; without one the data folder of the settings is used.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh" run
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++ >/dev/null
cmake --build "$here/build"
# Named as typed here, so the program's advice shows this command.
exec -a "$0" "$here/build/pellvane" "$@"
