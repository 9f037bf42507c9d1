#!/bin/sh
# Runs a test on an X server of its own, with a window manager: tests that move the pointer,
# type keys and take the focus would otherwise close other tests' menus and catch their input.
# With --no-window-manager first, the server runs none, as in a bare X session or a headless
# validation run. Without xvfb-run or openbox it runs the test as it is (those tests skip
# without a display).
server_options="-screen 0 1280x800x24 -nolisten tcp"

if [ "$1" = "--no-window-manager" ]; then
    shift
    command -v xvfb-run >/dev/null 2>&1 && exec xvfb-run -a -s "$server_options" "$@"
    exec "$@"
fi

if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v openbox >/dev/null 2>&1; then
    exec "$@"
fi

# xvfb-run takes the first number without a lock file, which can be one whose server is still
# going away: openbox has then failed to open that display again and again. The launcher ends
# with 69 without running the command when no window manager starts, and the command gets a
# server with another number instead.
for first_number in 99 200 300; do
    [ "$first_number" -ne 99 ] && echo "on-private-display: no window manager started; trying a server numbered from $first_number" >&2
    xvfb-run -n "$first_number" -a -s "$server_options" "$(dirname "$0")/with-window-manager.sh" "$@"
    status=$?
    [ "$status" -ne 69 ] && exit "$status"
done

exit 69
