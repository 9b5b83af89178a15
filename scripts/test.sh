#!/usr/bin/env bash
# Installs what is missing, builds, starts the print service the print tests use, and runs
# the whole test suite headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
if [ -x "$here/scripts/start-cups.sh" ] || [ -f "$here/scripts/start-cups.sh" ]; then
  bash "$here/scripts/start-cups.sh"
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cd "$here/build"
ctest --output-on-failure -j"$(nproc)"
