#!/usr/bin/env bash
# Runs the whole test suite of a build folder headless: starts the print service and its two
# queues (the print tests print to the last queue named; the tests of a stopped or refusing queue
# stop and reject the one before it; both skip when these are not set), then ctest.
#   run-suite.sh BUILD_DIR [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$1
jobs=${2:-$(nproc)}
queues=$(bash "$here/scripts/start-cups.sh")
TALLYFERN_TEST_PRINTER=$(printf '%s\n' "$queues" | tail -n 1)
TALLYFERN_TEST_STATE_PRINTER=$(printf '%s\n' "$queues" | tail -n 2 | sed -n '1{/./p}' | grep -vx "$TALLYFERN_TEST_PRINTER" || true)
export TALLYFERN_TEST_PRINTER TALLYFERN_TEST_STATE_PRINTER
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$build"
ctest --output-on-failure -j"$jobs"
