#!/bin/sh
# Starts openbox on $DISPLAY and runs the command once openbox manages the screen. JUCE reads the
# window manager's atoms when it first opens a window, and exits on the X error that follows when
# they are missing; a window mapped before openbox takes the screen is never framed. A fixed pause
# is not enough on a busy machine, so this waits (up to 20 s) until openbox has announced itself
# on the root window.
openbox >/dev/null 2>&1 &

if command -v xprop >/dev/null 2>&1; then
    tries=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 400 ]; then
            echo "with-window-manager: openbox did not start on $DISPLAY" >&2
            break
        fi
        sleep 0.05
    done
else
    sleep 1
fi

exec "$@"
