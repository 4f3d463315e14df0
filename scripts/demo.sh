#!/bin/sh
# A whole download without a meter: metersim plays a meter with sample
# readings on a pseudo-terminal and the program is started on that port.
# Usage: scripts/demo.sh DIST_DIR
set -eu

dist=${1:?usage: scripts/demo.sh DIST_DIR}
ini="$dist/Orvex VEV.INI"

# The meter carries this installation's identify code, so its readings are
# filed under the meter's patient; without a code they go to the unknown patient.
code=$(sed -n 's/^[Hh][Ii][Dd]=\([A-Za-z0-9]*\).*/\1/p' "$ini" 2>/dev/null | head -n 1)
if [ -z "$code" ]; then
    code=GLC
    echo "This installation has no identify code yet: the demo meter's readings will be"
    echo "filed under 0000-0000-0000-0000 New User. Set the code GLC with"
    echo "\"$dist/idcodetool\" to see them filed under the meter's patient."
fi

log=$(mktemp)
"$dist/metersim" --generate 120 --code "$code" --id 1234567890123456 --repeat >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$log"' EXIT INT TERM

port=
for _ in 1 2 3 4 5 6 7 8 9 10; do
    port=$(head -n 1 "$log")
    [ -n "$port" ] && break
    sleep 0.2
done
if [ -z "$port" ]; then
    echo "metersim did not start:" >&2
    cat "$log" >&2
    exit 1
fi

echo "Meter simulator on $port. Press DOWNLOAD in the program; the meter sends"
echo "120 readings and starts over for the next download."
"$dist/Orvex VEV" --port "$port"
