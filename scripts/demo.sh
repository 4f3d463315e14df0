#!/bin/sh
# A whole download without a meter: metersim plays a meter with four weeks of
# sample readings, ending today, on a pseudo-terminal and the program is
# started on that port.
# Usage: scripts/demo.sh DIST_DIR
set -eu

dist=${1:?usage: scripts/demo.sh DIST_DIR}

# The installation's identify code, as the program reads it.
identify_code() {
    "$dist/glucalog-cli" settings | sed -n 's/^identify_code: "\(.*\)"$/\1/p'
}

# The meter carries the installation's identify code, so its readings are
# filed under the meter's patient. A fresh installation (no settings file yet)
# first gets the code idcodetool proposes.
code=$(identify_code)
if [ -z "$code" ] && [ -z "$(find "$dist" -maxdepth 1 -iname 'Orvex VEV.INI')" ]; then
    printf '[system]\r\nHID=GLC\r\n' >"$dist/Orvex VEV.INI"
    code=$(identify_code)
    echo "This installation had no settings yet: its identify code is now $code, the code"
    echo "idcodetool proposes (\"$dist/idcodetool\" changes it)."
fi
if [ -z "$code" ]; then
    code=GLC
    echo "This installation has no identify code: the demo meter's readings will be"
    echo "filed under 0000-0000-0000-0000 New User. Set the code $code with"
    echo "\"$dist/idcodetool\" to see them filed under the meter's patient."
fi

log=$(mktemp)
"$dist/metersim" --generate 120 --code "$code" --id 1234567890123456 --after-end restart >"$log" 2>&1 &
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
echo "120 readings of the last four weeks and starts over for the next download."
"$dist/Orvex VEV" --port "$port"
