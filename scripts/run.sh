#!/usr/bin/env bash
# Builds, starts the recorder simulator on a pseudo-terminal and opens the window on its port.
# `run.sh info` (or a session without a display) shows the recorder with `vtm info` instead.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
build="${VTM_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vtm vtm-recorder-sim vtmconnect -j "$(nproc)" >/dev/null
link="$(mktemp -u /tmp/vtm-sim-XXXXXX)"
"$build/src/sim/vtm-recorder-sim" --link "$link" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
if [ "${1:-}" = info ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  [ "${1:-}" = info ] || echo "run: no display; showing the recorder with vtm info" >&2
  "$build/src/cli/vtm" info --port "$link"
else
  "$build/src/gui/vtmconnect" --port "$link"
fi
