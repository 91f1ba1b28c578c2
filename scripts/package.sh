#!/usr/bin/env bash
# Builds the Debian package of the programs (vtmconnect_VERSION_ARCH.deb in the repository root)
# from the build in build/ (or $VTM_BUILD_DIR): bash scripts/package.sh
# Install it with: sudo apt install ./vtmconnect_VERSION_ARCH.deb
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then bash scripts/setup.sh; else sudo bash scripts/setup.sh; fi
bash scripts/build.sh
build="${VTM_BUILD_DIR:-build}"
(cd "$build" && cpack -G DEB -B "$PWD/packages" >/dev/null)
package="$(ls -t "$build"/packages/vtmconnect_*.deb | head -n 1)"
mv "$package" .
echo "./$(basename "$package")"
