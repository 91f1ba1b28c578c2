#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the Debian package need.
# Idempotent; run as root on Debian 12.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  qt6-base-dev qt6-base-dev-tools libqt6serialport6-dev qt6-svg-dev libqt6svg6
  qt6-charts-dev libqt6opengl6-dev
  libgl-dev
  libssl-dev libpugixml-dev libgeographiclib-dev libsqlite3-dev
  qtkeychain-qt6-dev libqrencode-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth imagemagick xdotool
  gpsbabel
  librsvg2-bin
  dpkg-dev fakeroot file lintian man-db desktop-file-utils appstream shared-mime-info xdg-utils
  libglib2.0-bin bash-completion
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
