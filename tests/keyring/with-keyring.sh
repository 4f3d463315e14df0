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
    sleep 1.5
    "$@"
    status=$?
    kill "$daemon" 2>/dev/null
    exit $status' sh "$@"
status=$?
exit $status
