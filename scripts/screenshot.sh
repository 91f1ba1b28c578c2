#!/usr/bin/env bash
# Takes a screenshot of the window connected to the simulated recorder, under a virtual X
# server, for the README: scripts/screenshot.sh [OUTPUT.png] (default docs/screenshot.png).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VTM_BUILD_DIR:-build}"
out="$(realpath -m "${1:-docs/screenshot.png}")"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vtmconnect vtm-recorder-sim -j "$(nproc)" >/dev/null
mkdir -p "$(dirname "$out")"

tmp="$(mktemp -d)"
"$build/src/sim/vtm-recorder-sim" --link "$tmp/kx5" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -e "$tmp/kx5" ] && break; sleep 0.1; done

# A private profile and data folder, so the user's own are neither read nor changed.
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$1" --port "$2" --connect &
  app=$!
  sleep 3
  import -window root "$3.full.png"
  kill $app' _ "$build/src/gui/vtmconnect" "$tmp/kx5" "$tmp/shot"
# The window without the empty screen around it.
convert "$tmp/shot.full.png" -trim +repage "$out"
echo "$out"
