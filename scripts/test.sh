#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
# No number may be read or written past core/Convert: a locale fault is caught before building.
bash scripts/check-numbers.sh
# No include may reach a floor the file's floor does not stand on.
bash scripts/check-floors.sh
# A new compiler warning fails the tests' build.
KELVRA_WERROR=ON bash scripts/build.sh
# An independent spreadsheet reader for the export tests (skipped there when it cannot be had).
if command -v npm >/dev/null && [ ! -f build/npm/node_modules/xlsx/package.json ]; then
  mkdir -p build/npm
  npm install --prefix build/npm --no-audit --no-fund --silent xlsx@0.18.5 >/dev/null 2>&1 ||
    echo "Note: the npm package xlsx could not be installed; its read-back test will be skipped."
fi
# A PDF print queue as the default printer for the printing tests (root only; skipped otherwise).
if [ "$(id -u)" = 0 ] && queue=$(bash scripts/print-queue.sh 2>/dev/null); then
  eval "$(printf '%s\n' "$queue" | sed 's/^/export /')"
  trap "bash '$PWD/scripts/print-queue.sh' --stop" EXIT
else
  echo "Note: no print queue for the tests (needs root and CUPS); the default-printer test will be skipped."
fi
# The German locale for the second run: installed by scripts/deps.sh, or built here with localedef
# where there is no root. Without it the run fails: it must never pass in "C" unnoticed.
german=(LC_ALL=de_DE.UTF-8)
if ! locale -a 2>/dev/null | grep -Eiq '^de_DE\.utf-?8$'; then
  mkdir -p build/locale
  # localedef may warn with a non-zero status and still write the locale.
  [ -f build/locale/de_DE.UTF-8/LC_NUMERIC ] || localedef -i de_DE -f UTF-8 build/locale/de_DE.UTF-8 >/dev/null 2>&1 || true
  if [ -f build/locale/de_DE.UTF-8/LC_NUMERIC ]; then
    german+=(LOCPATH="$PWD/build/locale")
  else
    echo "The locale de_DE.UTF-8 is neither installed nor can it be built (localedef, package locales)." >&2
    exit 1
  fi
fi
cd build
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 || status=1
# The windows and the command line once more as a German user has them ("," as the decimal point).
echo "Again under ${german[*]}: the window and command-line tests"
env "${german[@]}" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600 \
  -R '^(programs_ui|measure_ui|calprot_ui|archive_ui|ui|app|cli|e2e)\.' || status=1
exit $status
