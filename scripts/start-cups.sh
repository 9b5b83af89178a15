#!/usr/bin/env bash
# Starts the print service that the print tests use: cupsd (as root, no service manager), one
# cups-pdf queue that writes every job as a PDF file, and kept job files so that a test can read
# what the program handed to the spooler. Installs nothing (scripts/setup.sh does), may run again.
# Prints the queue name on its last line; scripts/test.sh exports it as TALLYFERN_TEST_PRINTER.
set -euo pipefail

queue=TallyfernPDF

if [ "$(id -u)" -ne 0 ]; then
  echo "start-cups.sh: needs root to start cupsd; the print tests will skip" >&2
  exit 0
fi
for tool in cupsd lpadmin lpstat cupsctl; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "start-cups.sh: $tool is missing; the print tests will skip" >&2
    exit 0
  fi
done
export PATH="$PATH:/usr/sbin"

if ! lpstat -r 2>/dev/null | grep -q 'is running'; then
  cupsd
  for _ in $(seq 1 50); do
    lpstat -r 2>/dev/null | grep -q 'is running' && break
    sleep 0.1
  done
fi
lpstat -r | grep -q 'is running' || { echo "start-cups.sh: cupsd did not start" >&2; exit 1; }

# Keep the spooled documents after the jobs finish (the tests read them).
cupsctl PreserveJobFiles=Yes

if ! lpstat -p "$queue" >/dev/null 2>&1; then
  ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt.ppd/ {print $1; exit}')
  [ -n "$ppd" ] || ppd=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF/ {print $1; exit}')
  lpadmin -p "$queue" -E -v cups-pdf:/ ${ppd:+-m "$ppd"}
fi
# cups-pdf settings of this queue: one folder for its files, each named with its job number.
conf="/etc/cups/cups-pdf-$queue.conf"
if [ ! -f "$conf" ]; then
  printf 'Out /var/spool/cups-pdf/%s\nLabel 2\n' "$queue" > "$conf"
fi
mkdir -p "/var/spool/cups-pdf/$queue"
cupsenable "$queue" 2>/dev/null || /usr/sbin/cupsenable "$queue"
cupsaccept "$queue" 2>/dev/null || /usr/sbin/cupsaccept "$queue"
# A default printer, so that "Default Printer" has somewhere to go.
lpstat -d 2>/dev/null | grep -q 'system default destination:' || lpadmin -d "$queue"

echo "$queue"
