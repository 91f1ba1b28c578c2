#!/usr/bin/env bash
# Builds the Debian package and checks it as a machine gets it: lintian (no error, no warning
# that lintian-overrides does not explain), the desktop entry and the metainfo valid, then
# installed with apt: the programs on the PATH, the man page, the completion, the simulator and
# `vtm info` against it, `vtm igc-plot`, IGC files opening in vtmconnect. Removes the package
# again.
# Runs as root (installs a package); from the repository root: bash scripts/package-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then exec sudo bash "$0" "$@"; fi
export DEBIAN_FRONTEND=noninteractive
trap 'echo "package check failed: $BASH_COMMAND (line $LINENO)" >&2' ERR

package="$(bash scripts/package.sh | tail -n 1)"
echo "package: $package ($(du -k "$package" | cut -f1) KiB)"
lintian --fail-on error,warning --info "$package"

work="$(mktemp -d)"
sim=""
cleanup() {
  [ -n "$sim" ] && kill "$sim" 2>/dev/null
  apt-get purge -y -qq vtmconnect >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

dpkg-deb -x "$package" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/vtmconnect.desktop"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/"*.metainfo.xml

apt-get install -y -qq "./$package" >/dev/null
for program in vtmconnect vtm vtm-igc-plot vtm-recorder-sim; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || { echo "$program not on the PATH"; exit 1; }
done
vtm --help >/dev/null
[ "$(man -w vtm)" = /usr/share/man/man1/vtm.1.gz ]
# The loader answers 124 (complete again) once it has loaded a completion.
[[ "$(bash -c 'source /usr/share/bash-completion/bash_completion; _completion_loader vtm
  complete -p vtm')" == *" _vtm vtm" ]]

link="$work/kx5"
vtm-recorder-sim --link "$link" >/dev/null &
sim=$!
for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
[[ "$(vtm info --port "$link")" == *"Flight Recorder type:  KX-5"* ]]

# The drawing helper beside vtm, with the platform plugin the package depends on.
cp tests/data/flights/sealed-001.igc "$work/flight.igc"
vtm igc-plot "$work/flight.igc" "$work/flight.png"
[[ "$(file "$work/flight.png")" == *"PNG image data, 1200 x 900"* ]]

# A desktop session's view of IGC files, from the installed file type and desktop entry.
[ "$(gio info -a standard::content-type "$work/flight.igc" |
  sed -n 's/.*standard::content-type: //p')" = application/x-igc ]
[ "$(XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  xdg-mime query default application/x-igc)" = vtmconnect.desktop ]
echo "package checks passed"
