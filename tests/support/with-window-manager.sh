#!/bin/sh
# Starts openbox on $DISPLAY and runs the command once openbox handles windows. JUCE reads the
# window manager's atoms when it first opens a window, and exits on the X error that follows when
# they are missing. Openbox announces itself on the root window before its event loop runs, and a
# window mapped in that gap can stay unmapped until some other event wakes openbox, so a window of
# our own has to be framed and shown first. A fixed pause is not enough on a busy machine: each
# wait here gives up after 20 s.
openbox >/dev/null 2>&1 &

have() { command -v "$1" >/dev/null 2>&1; }

# Runs the command every 50 ms until it succeeds; false after 20 s.
keep_trying() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -ge 400 ] && return 1
        sleep 0.05
    done
}

announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

probe_title=with-window-manager-probe

probe_shown() {
    xwininfo -name "$probe_title" 2>/dev/null | grep -q "IsViewable" && return 0
    # Openbox may hold the probe's map request unread in its queue while it sleeps: a property
    # change on the root window wakes it.
    xprop -root -f _WITH_WINDOW_MANAGER_WAKE 8s -set _WITH_WINDOW_MANAGER_WAKE wake 2>/dev/null
    return 1
}

probe_gone() { ! xwininfo -name "$probe_title" >/dev/null 2>&1; }

if have xprop; then
    if ! keep_trying announced; then
        echo "with-window-manager: openbox did not start on $DISPLAY" >&2
    elif have xmessage && have xwininfo; then
        xmessage -title "$probe_title" -geometry +0+0 "$probe_title" >/dev/null 2>&1 &
        probe=$!
        keep_trying probe_shown || echo "with-window-manager: openbox did not show a window on $DISPLAY" >&2
        kill "$probe" 2>/dev/null
        wait "$probe" 2>/dev/null
        keep_trying probe_gone
        xprop -root -remove _WITH_WINDOW_MANAGER_WAKE 2>/dev/null
    fi
else
    sleep 1
fi

exec "$@"
