#!/bin/sh
# Runs a test on an X server of its own, with a window manager: tests that move the pointer,
# type keys and take the focus would otherwise close other tests' menus and catch their input.
# With --no-window-manager first, the server has none, as in a bare X session or a headless
# validation run. Without xvfb-run or openbox it runs the test as it is (those tests skip
# without a display).
if [ "$1" = "--no-window-manager" ]; then
    shift
    command -v xvfb-run >/dev/null 2>&1 && exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
    exec "$@"
fi

if command -v xvfb-run >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1; then
    exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$(dirname "$0")/with-window-manager.sh" "$@"
fi
exec "$@"
