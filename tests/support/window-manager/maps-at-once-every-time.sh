#!/bin/sh
# Starts a program that maps a window at once on a private X server with a window manager, again
# and again: the launcher must hand over a screen whose window manager already handles windows.
# Usage: maps-at-once-every-time.sh PROGRAM RUNS
set -u
program=$1
runs=$2
launcher="$(dirname "$0")/../on-private-display.sh"

run=1
while [ "$run" -le "$runs" ]; do
    if ! "$launcher" "$program" 1000; then
        echo "run $run of $runs: the window was not shown" >&2
        exit 1
    fi
    run=$((run + 1))
done

echo "the window was shown in each of $runs runs"
