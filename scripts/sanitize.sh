#!/usr/bin/env bash
# Builds the project with AddressSanitizer, LeakSanitizer and UBSan into build-asan/ and runs the
# whole test suite under them, as scripts/test.sh runs it; the first fault ends its test with the
# report. Run it before a change to a reader of outside files is called done. JOBS=n limits the
# build and the tests to n at a time (default: every core).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
"$here/scripts/setup.sh" --packages

# Leaks that system libraries keep on purpose are suppressed in the programs themselves
# (fuzz/LeakSuppressions.cpp), nothing of ours.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=print_suppressions=0

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYFERN_SANITIZE=ON "${launcher[@]}"
cmake --build "$here/build-asan" -j"$jobs"

exec bash "$here/scripts/run-suite.sh" "$here/build-asan" "$jobs"
