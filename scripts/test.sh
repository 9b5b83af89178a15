#!/usr/bin/env bash
# Installs what is missing, builds, starts the print service the print tests use, and runs
# the whole test suite headless.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
exec bash "$here/scripts/run-suite.sh" "$here/build"
