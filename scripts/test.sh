#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (windows offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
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
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
