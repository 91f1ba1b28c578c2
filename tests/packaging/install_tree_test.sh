#!/usr/bin/env bash
# What `cmake --install` puts on a machine, installed into a scratch prefix: every file the
# package carries, the desktop entry and the metainfo valid, the IGC type recognised by name and
# by content and opened by vtmconnect.
#   install_tree_test.sh BUILD_DIR TEST_DATA_DIR
set -uo pipefail
source "$(dirname "$0")/checks.sh"
build="$1" data="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/usr"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"
# The metainfo file is named after the component's id.
appstream_id="$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$prefix"/share/metainfo/*.metainfo.xml)"

expected=(
  bin/vtmconnect bin/vtm bin/vtm-igc-plot bin/vtm-recorder-sim
  share/applications/vtmconnect.desktop
  share/mime/packages/vtmconnect.xml
  "share/metainfo/$appstream_id.metainfo.xml"
  share/icons/hicolor/scalable/apps/vtmconnect.svg
  share/man/man1/vtm.1.gz share/man/man1/vtmconnect.1.gz share/man/man1/vtm-recorder-sim.1.gz
  share/bash-completion/completions/vtm
  share/doc/vtmconnect/copyright share/doc/vtmconnect/changelog.gz
  share/lintian/overrides/vtmconnect
)
for size in 16 32 48 64 128 256; do
  png="share/icons/hicolor/${size}x${size}/apps/vtmconnect.png"
  expected+=("$png")
  file "$prefix/$png" | grep -q "PNG image data, $size x $size" || fail "$png is no ${size}px PNG"
done
for path in "${expected[@]}"; do
  [ -s "$prefix/$path" ] || fail "$path not installed"
done
unexpected="$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort |
  comm -23 - <(printf '%s\n' "${expected[@]}" | sort))"
[ -z "$unexpected" ] || fail "installed beyond the package's files: $unexpected"

desktop-file-validate "$prefix/share/applications/vtmconnect.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/$appstream_id.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$prefix/share/metainfo/$appstream_id.metainfo.xml")"

# The file type, as the desktop's file manager sees it with this tree's data.
update-mime-database "$prefix/share/mime" || fail "update-mime-database"
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database"
export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/home" XDG_CONFIG_HOME="$work/home"
mkdir "$work/files"
cp "$data/flights/sealed-001.igc" "$work/files/flight.igc"
cp "$data/flights/sealed-001.igc" "$work/files/FLIGHT.IGC"
cp "$data/flights/sealed-001.igc" "$work/files/flight-without-name"
printf 'A note that starts with an A.\nHere is no IGC file, nor Here.\n' >"$work/files/note"
while read -r name type; do
  got="$(gio info -a standard::content-type "$work/files/$name" |
    sed -n 's/.*standard::content-type: //p')"
  [ "$got" = "$type" ] || fail "$name is $got, expected $type"
done <<'CASES'
flight.igc application/x-igc
FLIGHT.IGC application/x-igc
flight-without-name application/x-igc
note text/plain
CASES
default="$(xdg-mime query default application/x-igc)"
[ "$default" = vtmconnect.desktop ] || fail "IGC files open with '$default'"
finish
