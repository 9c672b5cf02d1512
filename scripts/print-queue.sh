#!/usr/bin/env bash
# Makes a PDF print queue the system's default printer, for the printing tests: a CUPS
# scheduler (started here when none answers; no systemd needed) with a CUPS-PDF queue
# "KelvraPDF". Prints the folder the PDFs of the calling user land in as KELVRA_PRINT_PDF_DIR=...
# Needs root and the packages cups, printer-driver-cups-pdf and poppler-utils. Idempotent.
set -euo pipefail
export LC_ALL=C
queue=KelvraPDF
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
state=${TMPDIR:-/tmp}/kelvra-print-queue
user=${SUDO_USER:-$(id -un)}

# --stop: remove the queue and stop the scheduler if this script started it.
if [ "${1:-}" = --stop ]; then
  lpadmin -x "$queue" 2>/dev/null || true
  if [ -f "$state/cupsd.pid" ]; then
    kill "$(cat "$state/cupsd.pid")" 2>/dev/null || true
    rm -f "$state/cupsd.pid"
  fi
  exit 0
fi

[ "$(id -u)" = 0 ] || { echo "print-queue: needs root" >&2; exit 1; }
for tool in cupsd lpadmin lpstat pdftocairo; do
  command -v "$tool" >/dev/null || { echo "print-queue: $tool missing" >&2; exit 1; }
done
[ -r "$ppd" ] || { echo "print-queue: CUPS-PDF missing" >&2; exit 1; }
mkdir -p "$state"

scheduler_runs() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
if ! scheduler_runs; then
  mkdir -p /run/cups
  cupsd -F </dev/null >>"$state/cupsd.out" 2>&1 &
  echo $! >"$state/cupsd.pid"
  for _ in $(seq 100); do scheduler_runs && break; sleep 0.1; done
  scheduler_runs || { echo "print-queue: cupsd did not start (see $state/cupsd.out)" >&2; exit 1; }
fi

# pdftocairo renders the job before CUPS-PDF: with the default renderer the text of a page
# printed by Qt comes out as glyphs that pdftotext cannot read back.
lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd" -o printer-is-shared=false \
  -o pdftops-renderer-default=pdftocairo 2>&1 | grep -v -e deprecated -e '^$' >&2 || true
lpadmin -d "$queue"

home=$(getent passwd "$user" | cut -d: -f6)
out=$(sed -n 's/^Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
out=${out:-'${HOME}/PDF'}
echo "KELVRA_PRINT_PDF_DIR=${out//\$\{HOME\}/$home}"
echo "KELVRA_PRINT_QUEUE=$queue"
