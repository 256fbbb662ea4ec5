#!/usr/bin/env bash
# The call coverage report: runs the whole test binary once (in one process,
# with the programs it starts) under the test build's recording, then counts,
# per kind, how many of the product's bindings a call reached through the
# dispatcher: game functions (by guest address), imports (by name), and the
# methods of the emulated COM objects (by name: the DirectX and DirectPlay
# interfaces, and the rest).
# Usage: scripts/call_coverage.sh [test build folder] [gtest filter]
# With PELLVANE_COVERAGE_DIR set, the recording already there is counted and
# nothing is run.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-test}"
filter="${2:-*}"
dir="${PELLVANE_COVERAGE_DIR:-}"
if [ -z "$dir" ]; then
  dir="$(mktemp -d)"
  home="$(mktemp -d)"
  trap 'chmod -R u+w "$home"; rm -rf "$home" "$dir"' EXIT
  HOME="$home" XDG_CONFIG_HOME="$home/config" APPDATA="$home/appdata" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy PELLVANE_CALL_COVERAGE="$dir" \
    "$build/tests/pellvane_tests" --gtest_filter="$filter" >"$dir/tests.log" 2>&1 || true
fi
if [ ! -s "$dir/bound.txt" ]; then
  echo "no recording in $dir (is the build's PELLVANE_CALL_COVERAGE on?)" >&2
  exit 1
fi
awk -F'\t' '
  function kind(a, n) {
    if (a >= "00400000" && a < "00c90000") return "game functions"
    if (a >= "00c90000" && a < "00c91600") return "imports"
    if ((a >= "03f00000" && a < "04000000") || a >= "c0000000")
      return n ~ /^IDirect/ ? "DirectX and DirectPlay methods" : "COM methods"
    return "other"
  }
  function key(a, n, k) {
    if (k == "game functions") return a
    if (k == "imports") { sub(/^.*!/, "", n); return n }
    return n
  }
  FNR == 1 { file++ }
  {
    k = kind($1, $2); id = k SUBSEP key($1, $2, k)
    if (file == 1) { if (!(id in bound)) { bound[id] = 1; total[k]++ } }
    else if ((id in bound) && !(id in seen)) { seen[id] = 1; hit[k]++ }
  }
  END {
    split("game functions|imports|DirectX and DirectPlay methods|COM methods", order, "|")
    for (i = 1; i <= 4; i++)
      printf "%-32s %5d of %5d\n", order[i] ":", hit[order[i]], total[order[i]]
  }' "$dir/bound.txt" "$dir/calls.txt"
