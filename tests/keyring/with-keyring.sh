#!/bin/sh
# Runs a command with a private D-Bus session and an unlocked gnome-keyring, in a
# throw-away HOME and runtime folder so no user's own keyring is ever touched.
set -u
home=$(mktemp -d) || exit 1
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
HOME=$home
XDG_RUNTIME_DIR=$home/run
export HOME XDG_RUNTIME_DIR
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME

dbus-run-session -- sh -c '
    echo -n pw | gnome-keyring-daemon --unlock --foreground --components=secrets >/dev/null 2>&1 &
    daemon=$!
    # Ready once it owns the Secret Service name on the bus (60 s at most).
    tries=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
            grep -q "boolean true"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 600 ] || ! kill -0 "$daemon" 2>/dev/null; then
            echo "with-keyring.sh: the keyring did not come up on the bus" >&2
            kill "$daemon" 2>/dev/null
            exit 1
        fi
        sleep 0.1
    done
    "$@"
    status=$?
    kill "$daemon" 2>/dev/null
    exit $status' sh "$@"
status=$?
exit $status
