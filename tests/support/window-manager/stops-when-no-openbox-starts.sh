#!/bin/sh
# An openbox that never starts: the launcher gives up after its attempts, says why, ends with its
# own exit code, and does not run the command. Usage: stops-when-no-openbox-starts.sh
set -u
launcher="$(cd "$(dirname "$0")/.." && pwd)/on-private-display.sh"
stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT

cat >"$stand_in/openbox" <<'STAND_IN'
#!/bin/sh
echo "Openbox-Message: Failed to open the display from the DISPLAY environment variable." >&2
exit 1
STAND_IN
chmod +x "$stand_in/openbox"

PATH="$stand_in:$PATH" "$launcher" touch "$stand_in/ran" 2>"$stand_in/said"
status=$?
cat "$stand_in/said"

[ "$status" -eq 69 ] || { echo "FAIL: exit code $status, not 69"; exit 1; }
[ ! -e "$stand_in/ran" ] || { echo "FAIL: the command ran"; exit 1; }
grep -q "no window manager runs on" "$stand_in/said" || { echo "FAIL: the launcher did not say why"; exit 1; }
echo "PASS"
