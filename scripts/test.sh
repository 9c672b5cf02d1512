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
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 --timeout 600
