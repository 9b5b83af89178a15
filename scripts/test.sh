#!/usr/bin/env bash
# Installs what is missing, builds, starts the print service the print tests use, and runs
# the whole test suite headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
# The print tests print to this queue; they skip when it is not set.
TALLYFERN_TEST_PRINTER=$(bash "$here/scripts/start-cups.sh" | tail -n 1)
export TALLYFERN_TEST_PRINTER
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$here/build"
ctest --output-on-failure -j"$(nproc)"
