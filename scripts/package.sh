#!/usr/bin/env bash
# Installs what is missing, builds, and makes the Debian package in build/; prints the command
# that installs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
rm -f kelvra_*.deb
cpack -G DEB > package.log 2>&1 || { cat package.log; exit 1; }
deb=$(ls kelvra_*.deb)
sudo_cmd=""
if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo "; fi
echo "Package: build/$deb (log in build/package.log)"
echo "Install it with:"
echo "  ${sudo_cmd}apt install ./build/$deb"
