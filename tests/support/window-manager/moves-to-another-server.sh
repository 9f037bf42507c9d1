#!/bin/sh
# An openbox that fails every start on the first server the launcher finds, as one did on a
# number whose earlier server was still going away: the command runs on a server with another
# number, and its window is framed and shown there. Usage: moves-to-another-server.sh PROGRAM
set -u
program=$1
launcher="$(cd "$(dirname "$0")/.." && pwd)/on-private-display.sh"
real_openbox=$(command -v openbox) || { echo "no openbox"; exit 1; }
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT

# Fails on the first display it is started on, works on any other.
cat >"$stand_in/openbox" <<STAND_IN
#!/bin/sh
[ -e "$stand_in/first" ] || echo "\$DISPLAY" >"$stand_in/first"
if [ "\$DISPLAY" = "\$(cat "$stand_in/first")" ]; then
    echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable." >&2
    exit 1
fi
exec "$real_openbox" "\$@"
STAND_IN
chmod +x "$stand_in/openbox"

PATH="$stand_in:$PATH" "$launcher" "$program" 1000
