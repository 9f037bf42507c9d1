#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs the whole test suite:
# once in Release, then once more with AddressSanitizer and UndefinedBehaviorSanitizer.
# TOLVANE_SKIP_SANITIZERS=1 skips the second run (quicker local iterations).
set -euo pipefail
cd "$(dirname "$0")"

tools/setup.sh

jobs=$(nproc)

# The editor-embedding tests need an X display with a window manager in it (JUCE 7.0.5 exits on
# an X error without one); everything else runs headless.
run_ctest() {
    local dir=$1
    local ctest_command="cd '$dir' && ctest --output-on-failure -j $jobs --timeout 600"
    xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
        tests/support/with-window-manager.sh sh -c "$ctest_command"
}

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
    cmake --build "$dir" -j "$jobs"
    run_ctest "$dir"
}

run_suite build/release

if [ "${TOLVANE_SKIP_SANITIZERS:-0}" != "1" ]; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_suite build/sanitize -DTOLVANE_SANITIZE=ON -DTOLVANE_BUILD_BENCHMARKS=OFF
fi
