#!/usr/bin/env bash
# Starts the print service that the print tests use: cupsd (as root, no service manager), two
# cups-pdf queues that write every job as a PDF file, and kept job files so that a test can read
# what the program handed to the spooler. TallyfernPDF takes the prints of every test; the tests of
# a stopped or refusing queue stop and reject only TallyfernPDFState, so that prints running
# beside them are never refused. Installs nothing (scripts/setup.sh does), may run again.
# Prints the state queue's name and then, on its last line, the print queue's name;
# scripts/test.sh exports them as TALLYFERN_TEST_STATE_PRINTER and TALLYFERN_TEST_PRINTER.
#
# Every run brings the print service to the same state, whatever an earlier run or another
# program left (no queue, a queue with another device or driver, a stale cups-pdf configuration,
# a stopped or rejecting queue, cupsd running or not). Only what differs is changed, so a run
# beside print jobs of other users interrupts nothing that is already right.
set -euo pipefail

queues=(TallyfernPDFState TallyfernPDF)

if [ "$(id -u)" -ne 0 ]; then
  echo "start-cups.sh: needs root to start cupsd; the print tests will skip" >&2
  exit 0
fi
export PATH="$PATH:/usr/sbin"
for tool in cupsd lpadmin lpstat lpinfo cupsctl cupsenable cupsaccept; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "start-cups.sh: $tool is missing; the print tests will skip" >&2
    exit 0
  fi
done
if [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
  echo "start-cups.sh: the cups-pdf backend is missing; the print tests will skip" >&2
  exit 0
fi

fail() { echo "start-cups.sh: $*" >&2; exit 1; }

running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
wait_running() {
  for _ in $(seq 1 100); do
    running && return 0
    sleep 0.1
  done
  return 1
}

# cups-pdf settings of a queue: one folder for its files, each named with its job number
# ("...-job_N.pdf"). Written before the queue is touched, so that the queue never runs with a
# stale file; replaced in one step, so that a job starting meanwhile reads the old file or the
# new one, never half.
write_conf() {
  local queue=$1
  local conf="/etc/cups/cups-pdf-$queue.conf" out="/var/spool/cups-pdf/$queue"
  local want
  want=$(printf 'Out %s\nLabel 2\n' "$out")
  if [ "$(cat "$conf" 2>/dev/null)" != "$want" ]; then
    printf '%s\n' "$want" > "$conf.new"
    chmod 644 "$conf.new"
    mv -f "$conf.new" "$conf"
  fi
  mkdir -p "$out"
}

# The device names the queue, so that cups-pdf reads the queue's own configuration file
# /etc/cups/cups-pdf-$queue.conf and not the shared cups-pdf.conf.
device_of() { lpstat -v "$1" 2>/dev/null | sed -n "s/^device for $1: //p" || true; }

# A queue: its device and cups-pdf's own driver (no options, so that nothing in a job's options
# overrides the configuration file), enabled and accepting, whatever a killed test left.
set_up_queue() {
  local queue=$1
  local device="cups-pdf:/$queue" ppd_file="/etc/cups/ppd/$queue.ppd"
  local args=() model option
  [ "$(device_of "$queue")" = "$device" ] || args+=(-v "$device")
  if ! grep -q '^\*NickName:.*CUPS-PDF.*(no options)' "$ppd_file" 2>/dev/null; then
    model=$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_noopt.ppd/ {print $1; exit}')
    [ -n "$model" ] || fail "lpinfo lists no CUPS-PDF driver"
    args+=(-m "$model")
  fi
  if [ ${#args[@]} -gt 0 ]; then
    lpadmin -p "$queue" "${args[@]}" || fail "lpadmin could not set up $queue"
  fi
  # A failed job is dropped instead of stopping the queue for every later job; the queue is
  # not shared on the network. Cheap and harmless to set on each run.
  lpadmin -p "$queue" -o printer-error-policy=abort-job -o printer-is-shared=false \
    || fail "lpadmin could not set the options of $queue"
  # Job options kept on the queue by another program would override the configuration file.
  for option in Label Out TitlePref Truncate; do
    if lpoptions -p "$queue" 2>/dev/null | tr ' ' '\n' | grep -q "^$option="; then
      lpadmin -p "$queue" -R "$option-default" || true
    fi
  done
  cupsenable "$queue" || fail "cupsenable $queue failed"
  cupsaccept "$queue" || fail "cupsaccept $queue failed"
}

check_queue() {
  local queue=$1
  [ "$(device_of "$queue")" = "cups-pdf:/$queue" ] || fail "$queue does not have the device cups-pdf:/$queue"
  lpstat -p "$queue" 2>/dev/null | grep -q 'enabled' || fail "$queue is not enabled"
  lpstat -a "$queue" 2>/dev/null | grep -q 'accepting requests' || fail "$queue does not accept jobs"
}

for queue in "${queues[@]}"; do
  write_conf "$queue"
done

if ! running; then
  cupsd
  wait_running || fail "cupsd did not start"
fi

# Keep the spooled documents after the jobs finish (the tests read them). Setting it restarts
# cupsd, so only when it is not set yet.
if ! cupsctl 2>/dev/null | grep -qx 'PreserveJobFiles=Yes'; then
  cupsctl PreserveJobFiles=Yes || fail "cupsctl PreserveJobFiles=Yes failed"
  sleep 1
  wait_running || fail "cupsd did not come back after cupsctl"
fi

for queue in "${queues[@]}"; do
  set_up_queue "$queue"
done

# A default printer, so that "Default Printer" has somewhere to go.
lpstat -d 2>/dev/null | grep -q 'system default destination:' || lpadmin -d TallyfernPDF

# Check what the tests rely on.
for queue in "${queues[@]}"; do
  check_queue "$queue"
done

printf '%s\n' "${queues[@]}"
