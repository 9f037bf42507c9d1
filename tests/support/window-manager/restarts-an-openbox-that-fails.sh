#!/bin/sh
# An openbox that cannot open the display, as one started the moment the X server comes up
# sometimes cannot, is started again: the program still gets a screen whose window manager
# frames and shows its window. Usage: restarts-an-openbox-that-fails.sh PROGRAM
set -u
program=$1
launcher="$(cd "$(dirname "$0")/.." && pwd)/on-private-display.sh"
real_openbox=$(command -v openbox) || { echo "no openbox"; exit 1; }
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT

# Fails the first time, as openbox does when the display is not open to it yet.
cat >"$stand_in/openbox" <<STAND_IN
#!/bin/sh
if [ ! -e "$stand_in/started" ]; then
    : >"$stand_in/started"
    echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable." >&2
    exit 1
fi
exec "$real_openbox" "\$@"
STAND_IN
chmod +x "$stand_in/openbox"

PATH="$stand_in:$PATH" "$launcher" "$program" 1000
