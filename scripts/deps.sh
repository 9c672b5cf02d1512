#!/usr/bin/env bash
# Installs what building and testing Kelvra needs on Debian 12, and nothing when it is all there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  cups printer-driver-cups-pdf poppler-utils
  qt6-translations-l10n
  # The Debian package: dpkg-shlibdeps and file find its library dependencies, rsvg-convert
  # renders the menu icons, and the desktop entry and metainfo are checked by the test.
  dpkg-dev file librsvg2-bin desktop-file-utils appstream
)

# The export tests read worksheets back with a JavaScript reader from the npm registry; npm
# comes with Node.js where Node.js was installed from elsewhere.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
