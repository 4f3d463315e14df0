#!/bin/sh
# Builds the Debian package, unpacks it into a throw-away root and runs the
# unpacked programs as a user of an installed system would: a read-only program
# folder and a fresh HOME.
#   unpacked-package.sh BUILD/CPackConfig.cmake
set -eu

config=$1
work=$(mktemp -d)
program_pid=""
cleanup() {
    if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null || true; fi
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits for a file or folder, polling, with a generous limit.
wait_for() {
    tries=0
    while [ ! -e "$1" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 600 ] || return 1
        if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
            return 1
        fi
        sleep 0.1
    done
}

cpack --config "$config" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
set -- "$work"/out/glucalog_*.deb
[ -f "$1" ] || fail "no package in $work/out"
deb=$1
dpkg-deb -x "$deb" "$work/root"
if command -v lintian >/dev/null 2>&1; then
    lintian --fail-on error "$deb" \
        || fail "lintian found errors"
fi

# libcurl is loaded at the first FTP connection, so shlibdeps cannot see it.
dpkg-deb -f "$deb" Depends | grep -Eq '(^|, )libcurl4( |,|$)' \
    || fail "the package does not depend on libcurl4: $(dpkg-deb -f "$deb" Depends)"

root=$work/root
program_dir=$root/usr/lib/glucalog
for f in "Orvex VEV" glucalog-cli idcodetool default.Ini resKR.rcc English.lng \
         ../../bin/glucalog ../../bin/glucalog-cli ../../bin/glucalog-idcodetool \
         ../udev/rules.d/70-glucalog-cable.rules \
         ../../share/applications/org.glucalog.Glucalog.desktop \
         ../../share/metainfo/org.glucalog.Glucalog.metainfo.xml \
         ../../share/icons/hicolor/256x256/apps/glucalog.png \
         ../../share/man/man1/glucalog-cli.1.gz; do
    [ -e "$program_dir/$f" ] || fail "not in the package: $f"
done

# As installed, the program folder is not the user's. Root may write anywhere,
# so it runs the programs without the capabilities that allow that.
chmod -R a-w "$program_dir"
(cd "$program_dir" && find . -exec stat -c '%n %s %Y' {} + | sort) >"$work/before"
as_user=""
if [ "$(id -u)" = 0 ]; then
    as_user="setpriv --bounding-set=-dac_override,-dac_read_search,-fowner --"
fi

home=$work/home
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
run() {
    # shellcheck disable=SC2086
    env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=offscreen $as_user "$@"
}

# First start, as the menu entry starts it: the program makes the user's files,
# the settings file last.
# env and setpriv exec what they run, so the background pid is the program's.
entry_exec=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/org.glucalog.Glucalog.desktop")
[ "$entry_exec" = glucalog ] || fail "the menu entry runs '$entry_exec'"
settings="$home/.config/glucalog/Orvex VEV.INI"
# shellcheck disable=SC2086
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" \
    PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen $as_user "$entry_exec" >"$work/program.log" 2>&1 &
program_pid=$!
wait_for "$settings" || { cat "$work/program.log"; fail "the program made no $settings"; }
kill "$program_pid" || { cat "$work/program.log"; fail "the program ended by itself"; }
wait "$program_pid" || true
program_pid=""

for f in "$home/.config/glucalog/default.Ini" \
         "$home/.local/share/glucalog/Data Files" "$home/.local/share/glucalog/User Files"; do
    [ -e "$f" ] || fail "not made: $f"
done
cmp -s "$home/.config/glucalog/default.Ini" "$program_dir/default.Ini" || fail "default.Ini not copied"


run "$root/usr/bin/glucalog-cli" --help >"$work/help" || fail "glucalog-cli --help"
grep -q "^Usage: glucalog-cli" "$work/help" || fail "glucalog-cli --help printed: $(cat "$work/help")"

# The limits come from the installation's default.Ini (HypoLimit 60), the save
# folder is the user's, and the identify code is the one in the program's
# settings file (as idcodetool writes it).
printf '[system]\r\nHID=Q7x\r\n' >"$settings"
run "$root/usr/bin/glucalog-cli" settings --json >"$work/settings.json" || fail "glucalog-cli settings --json"
grep -q '"hypo_limit": *60' "$work/settings.json" || fail "settings: $(cat "$work/settings.json")"
grep -q "\"save_folder\": *\"$home/.local/share/glucalog/Data Files\"" "$work/settings.json" \
    || fail "settings: $(cat "$work/settings.json")"
grep -q '"identify_code": *"Q7x"' "$work/settings.json" || fail "settings: $(cat "$work/settings.json")"

(cd "$program_dir" && find . -exec stat -c '%n %s %Y' {} + | sort) >"$work/after"
diff "$work/before" "$work/after" || fail "the program folder changed"
echo "unpacked package: all checks passed"
