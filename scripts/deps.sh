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
  # The tests run a second time under the German locale of nearly every user.
  locales
  # The Debian package: dpkg-shlibdeps and file find its library dependencies, rsvg-convert
  # renders the menu icons, help2man makes the manual pages, and the desktop entry, metainfo,
  # manual pages and the package itself are checked by the test (lintian, man).
  dpkg-dev file librsvg2-bin desktop-file-utils appstream help2man lintian man-db
  # The measurement archive: Qt's SQLite and PostgreSQL drivers; the benchmarks compare with the
  # sqlite3 shell. SQLite's header: the archive's statements run on the handle of Qt's SQLite
  # connection. libpq's header: the PostgreSQL archive adds by COPY and watches its connection
  # through libpq below Qt's driver.
  libqt6sql6-sqlite libqt6sql6-psql sqlite3 libsqlite3-dev libpq-dev
  # The .xlsx export's writer; the tests read its workbooks back with openpyxl.
  libxlsxwriter-dev python3-openpyxl
)

# The export tests read worksheets back with a JavaScript reader from the npm registry; npm
# comes with Node.js where Node.js was installed from elsewhere.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The PostgreSQL server's programs: the archive's tests start a throwaway cluster of their own
# (initdb, pg_ctl) and the benchmarks compare with psql. A machine where the server cannot be
# installed still builds and tests; those tests then say they were skipped.
if ! dpkg-query -W -f='${Status}' postgresql 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: postgresql"
  [ ${#missing[@]} -gt 0 ] || "${sudo_cmd[@]}" apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends postgresql ||
    echo "Note: postgresql could not be installed; the PostgreSQL archive tests will be skipped."
fi

# The German UTF-8 locale for the tests' second run (without root, scripts/test.sh builds it into
# build/ with localedef instead).
if ! locale -a 2>/dev/null | grep -Eiq '^de_DE\.utf-?8$' && [ "$(id -u)" -eq 0 ]; then
  echo "Generating the locale de_DE.UTF-8"
  if grep -Eq '^[# ]*de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
    sed -i -E 's/^[# ]*(de_DE\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  else
    echo "de_DE.UTF-8 UTF-8" >> /etc/locale.gen
  fi
  locale-gen >/dev/null
fi
