#!/usr/bin/env bash
# Installs what is missing, builds, starts the print service the print tests use, and runs
# the whole test suite headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
# The print tests print to the last queue named; the tests of a stopped or refusing queue stop
# and reject the one before it. They skip when these are not set.
queues=$(bash "$here/scripts/start-cups.sh")
TALLYFERN_TEST_PRINTER=$(printf '%s\n' "$queues" | tail -n 1)
TALLYFERN_TEST_STATE_PRINTER=$(printf '%s\n' "$queues" | tail -n 2 | sed -n '1{/./p}' | grep -vx "$TALLYFERN_TEST_PRINTER" || true)
export TALLYFERN_TEST_PRINTER TALLYFERN_TEST_STATE_PRINTER
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$here/build"
ctest --output-on-failure -j"$(nproc)"
