#!/usr/bin/env bash
# CPU the window spends after the recorder vanishes: connects to the simulator, kills it, and
# measures the window's CPU time over the next seconds. bench/hangup_cpu.sh [SECONDS] (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${VTM_BUILD_DIR:-build}"
seconds="${1:-5}"
tmp="$(mktemp -d)"
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" QT_QPA_PLATFORM=offscreen
"$build/src/sim/vtm-recorder-sim" --link "$tmp/kx5" >/dev/null &
sim=$!
trap 'kill $sim $app 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -e "$tmp/kx5" ] && break; sleep 0.1; done
"$build/src/gui/vtmconnect" --port "$tmp/kx5" --connect >/dev/null 2>&1 &
app=$!
sleep 3
kill "$sim"
wait "$sim" 2>/dev/null || true
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
before=$(ticks)
sleep "$seconds"
after=$(ticks)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "window CPU after the recorder vanished: %.2f s in %d s (%.1f %% of a core)\n", t / hz, s, 100 * t / hz / s }'
