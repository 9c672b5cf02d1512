#!/usr/bin/env bash
# Installs what is missing, builds and starts Kelvra. Where no real meter is plugged in (no USB
# serial adapter), the virtual meter is started and bound to port 1, so everything can be tried.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bin=build/bin
sim=$(find build -type f -name kelvra-metersim -perm -u+x 2>/dev/null | head -n 1 || true)
sim_pid=
if ! ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1 && [ -n "$sim" ]; then
  pathfile=$(mktemp)
  "$sim" --path-file "$pathfile" > /dev/null &
  sim_pid=$!
  trap 'kill $sim_pid 2>/dev/null || true; rm -f "$pathfile"' EXIT
  for _ in $(seq 50); do [ -s "$pathfile" ] && break; sleep 0.1; done
  device=$(head -n 1 "$pathfile")
  # Bind the virtual meter as port 1 in the build's own copy of Settings.ini.
  awk -v dev="$device" '
    /^1=/ { next }
    { print }
    /^\[Ports\]/ { printf "1=%s\r\n", dev }
  ' "$bin/Settings.ini" > "$bin/Settings.ini.new" && mv "$bin/Settings.ini.new" "$bin/Settings.ini"
  echo "Virtual meter on $device (port 1)"
fi
"$bin/kelvra" "$@"
