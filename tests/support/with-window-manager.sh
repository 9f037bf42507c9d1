#!/bin/sh
# Starts openbox on $DISPLAY and runs the command once openbox handles windows. JUCE reads the
# window manager's atoms when it first opens a window, and exits on the X error that follows when
# they are missing. Openbox announces itself on the root window before its event loop runs, and a
# window mapped in that gap can stay unmapped until some other event wakes openbox, so a window of
# our own has to be framed and shown first. A fixed pause is not enough on a busy machine: the
# waits here are measured in seconds of the clock, not in tries, and an openbox that dies or
# never announces itself is started again. When none can be made to handle windows, the command
# does not run: the launcher says so and ends with exit code 69 (the service is unavailable), so
# the failure names its cause instead of showing as a test's own.

have() { command -v "$1" >/dev/null 2>&1; }

# Runs the command every 50 ms until it succeeds; false once the given seconds have passed.
keep_trying_for() {
    deadline=$(($(date +%s) + $1))
    shift

    until "$@"; do
        [ "$(date +%s)" -ge "$deadline" ] && return 1
        sleep 0.05
    done
}

openbox_log=$(mktemp)

start_openbox() {
    openbox >"$openbox_log" 2>&1 &
    openbox_pid=$!
}

running() { kill -0 "$openbox_pid" 2>/dev/null; }

# The check window stays named on the root after an openbox that set it died.
announced() { running && xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

announced_or_gone() { ! running || announced; }

probe_title=with-window-manager-probe

probe_shown() {
    xwininfo -name "$probe_title" 2>/dev/null | grep -q "IsViewable" && return 0
    # Openbox may hold the probe's map request unread in its queue while it sleeps: a property
    # change on the root window wakes it.
    xprop -root -f _WITH_WINDOW_MANAGER_WAKE 8s -set _WITH_WINDOW_MANAGER_WAKE wake 2>/dev/null
    return 1
}

probe_gone() { ! xwininfo -name "$probe_title" >/dev/null 2>&1; }

answers() { xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; }

# xvfb-run hands over the display as the server comes up, when it may still refuse a client for
# a moment: openbox then cannot open it, and one started again at once met the same refusal three
# times in a row. The display is asked until it answers, and a restart waits a moment.
have xprop && keep_trying_for 10 answers
start_openbox

if have xprop; then
    attempt=1

    until keep_trying_for 10 announced_or_gone && announced; do
        echo "with-window-manager: openbox did not start on $DISPLAY (attempt $attempt); it said:" >&2
        cat "$openbox_log" >&2
        kill "$openbox_pid" 2>/dev/null
        wait "$openbox_pid" 2>/dev/null
        [ "$attempt" -ge 3 ] && break
        attempt=$((attempt + 1))
        sleep 1
        start_openbox
    done

    if ! announced; then
        echo "with-window-manager: no window manager runs on $DISPLAY after $attempt attempts; not running: $*" >&2
        rm -f "$openbox_log"
        exit 69
    fi

    if have xmessage && have xwininfo; then
        xmessage -title "$probe_title" -geometry +0+0 "$probe_title" >/dev/null 2>&1 &
        probe=$!
        keep_trying_for 20 probe_shown
        shown=$?
        kill "$probe" 2>/dev/null
        wait "$probe" 2>/dev/null

        if [ "$shown" -ne 0 ]; then
            echo "with-window-manager: openbox did not show a window on $DISPLAY; not running: $*" >&2
            kill "$openbox_pid" 2>/dev/null
            rm -f "$openbox_log"
            exit 69
        fi

        keep_trying_for 20 probe_gone
        xprop -root -remove _WITH_WINDOW_MANAGER_WAKE 2>/dev/null
    fi
else
    sleep 1
fi

rm -f "$openbox_log"
exec "$@"
