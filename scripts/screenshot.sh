#!/usr/bin/env bash
# Takes the README's pictures under a virtual X server, the window connected to the simulated
# recorder: scripts/screenshot.sh [OUTPUT.png] (default docs/screenshot.png). With --uploads:
# the Flights page with the recorder's flights downloaded and two of them marked as uploaded,
# and the upload dialog over it for the third (default docs/uploads.png); nothing is sent, the
# dialog is left with Escape. With --view: the flight view of the newest downloaded flight on a
# 1024 x 600 screen, its score worked out (default docs/flightview.png). With --logbook: the
# Logbook window over eight downloaded flights, no recorder connected (default docs/logbook.png).
# With --task: the Task tab of the view of tests/data/igc/task-flown.igc, a declared task flown
# (default docs/flight-task.png). SCALE=2 draws any of them at Qt's scale factor 2 on a screen
# twice as large.
set -euo pipefail
cd "$(dirname "$0")/.."
uploads=false
view=false
logbook=false
task=false
case "${1:-}" in
    --uploads) uploads=true ;;
    --view) view=true ;;
    --logbook) logbook=true ;;
    --task) task=true ;;
esac
if $uploads || $view || $logbook || $task; then shift; fi
build="${VTM_BUILD_DIR:-build}"
default=docs/screenshot.png
if $uploads; then default=docs/uploads.png; fi
if $view; then default=docs/flightview.png; fi
if $logbook; then default=docs/logbook.png; fi
if $task; then default=docs/flight-task.png; fi
out="$(realpath -m "${1:-$default}")"
scale="${SCALE:-1}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target vtmconnect vtm vtm-recorder-sim -j "$(nproc)" >/dev/null
mkdir -p "$(dirname "$out")"

tmp="$(mktemp -d)"
# The logbook lists more flights than the recorder's default three.
flights=3
if $logbook; then flights=8; fi
"$build/src/sim/vtm-recorder-sim" --flights "$flights" --link "$tmp/kx5" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [ -e "$tmp/kx5" ] && break; sleep 0.1; done

# A private profile and data folder, so the user's own are neither read nor changed.
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"
if ! $uploads && ! $view && ! $logbook && ! $task; then
    xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
      "$1" --port "$2" --connect &
      app=$!
      sleep 3
      import -window root "$3.full.png"
      kill $app' _ "$build/src/gui/vtmconnect" "$tmp/kx5" "$tmp/shot"
    # The window without the empty screen around it.
    convert "$tmp/shot.full.png" -trim +repage "$out"
    echo "$out"
    exit 0
fi

data="$XDG_DATA_HOME/Ventamira/VtmConnect"
"$build/src/cli/vtm" download --port "$tmp/kx5" --all >/dev/null

if $logbook; then
    xvfb-run -a -s "-screen 0 $((1024 * scale))x$((600 * scale))x24" bash -c '
      QT_SCALE_FACTOR="$3" "$1" &
      app=$!
      window=$(xdotool search --sync --name "VTMConnect application")
      xdotool windowsize "$window" 100% 100% windowmove "$window" 0 0 windowfocus --sync "$window"
      sleep 1
      xdotool key ctrl+l
      logbook=$(xdotool search --sync --name "Logbook")
      xdotool windowsize "$logbook" 100% 100% windowmove "$logbook" 0 0
      sleep 2
      import -window root "$2.logbook.png"
      kill $app' _ "$build/src/gui/vtmconnect" "$tmp/shot" "$scale"
    convert "$tmp/shot.logbook.png" -strip -colors 256 "$out"
    echo "$out"
    exit 0
fi

if $view || $task; then
    flight="$data/IGC/$(ls "$data/IGC" | sort | tail -n 1)"
    tab=""
    # The simulated flights pass their tasks' points outside the zones: a test flight completes
    # its task.
    if $task; then
        flight="$PWD/tests/data/igc/task-flown.igc"
        tab=alt+t
    fi
    xvfb-run -a -s "-screen 0 $((1024 * scale))x$((600 * scale))x24" bash -c '
      QT_SCALE_FACTOR="$4" "$1" --flight "$2" &
      app=$!
      window=$(xdotool search --sync --name "^Flight ")
      # No window manager runs: the window is placed by hand, and the score worked out.
      xdotool windowsize "$window" 100% 100% windowmove "$window" 0 0 windowfocus --sync "$window"
      sleep 5
      if [ -n "$5" ]; then xdotool key "$5"; sleep 1; fi
      import -window root "$3.view.png"
      kill $app' _ "$build/src/gui/vtmconnect" "$flight" "$tmp/shot" "$scale" "$tab"
    convert "$tmp/shot.view.png" -strip -colors 256 "$out"
    echo "$out"
    exit 0
fi

# The two older flights as the contest took them: the record's line form.
id=4711
for file in $(ls "$data/IGC" | sort | head -n 2); do
    printf '%s\t%s\t%s\t2026-05-04T18:00:00Z\thttps://www.weglide.org/flight/%s\t%s\n' \
        "$(sha256sum "$data/IGC/$file" | cut -d' ' -f1)" "$(stat -c %s "$data/IGC/$file")" \
        "$id" "$id" "$file" >>"$data/uploads.txt"
    id=$((id + 1))
done
printf 'base_url=https://api.weglide.org/v1\nclient_id=vtmconnect\nuser_id=1234\naircraft_id=56\n' \
    >"$data/contest.txt"
cat >"$data/aircraft.json" <<'LIST'
[{"id": 56, "name": "ASW 28", "kind": "GL", "sc_class": "Standard"},
 {"id": 57, "name": "ASW 27", "kind": "GL", "sc_class": "15m"},
 {"id": 99, "name": "Discus 2", "kind": "GL", "sc_class": "Standard"},
 {"id": 120, "name": "LS 8", "kind": "GL", "sc_class": "Standard"},
 {"id": 140, "name": "Ventus 3", "kind": "GL", "sc_class": "18m"}]
LIST

xvfb-run -a -s "-screen 0 $((1024 * scale))x$((600 * scale))x24" bash -c '
  QT_SCALE_FACTOR="$4" "$1" --port "$2" --connect &
  app=$!
  sleep 3
  window=$(xdotool search --sync --name "VTMConnect application")
  # No window manager runs: the window is placed and given the focus by hand.
  xdotool windowsize "$window" 100% 100% windowmove "$window" 0 0 windowfocus --sync "$window"
  sleep 1
  # The Flights page, the second of the page list.
  xdotool mousemove $((33 * $4)) $((97 * $4)) click 1
  sleep 2
  import -window root "$3.flights.png"
  # The newest flight, not sent yet, in the upload dialog.
  xdotool mousemove $((327 * $4)) $((112 * $4)) click 1 key ctrl+shift+u
  sleep 3
  import -window root "$3.dialog.png"
  xdotool key Escape
  kill $app' _ "$build/src/gui/vtmconnect" "$tmp/kx5" "$tmp/shot" "$scale"
convert "$tmp/shot.flights.png" "$tmp/shot.dialog.png" -append "$out"
echo "$out"
