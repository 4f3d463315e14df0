#!/bin/sh
# The man page against the program it describes: every command and option of
# glucalog-cli --help has its entry, every command heading renders on one line
# without breaking inside an option, and groff has nothing to warn about. The
# AppStream description names every export.
#   documentation.sh GLUCALOG-CLI MAN-PAGE METAINFO
set -eu

cli=$1
page=$2
metainfo=$3
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

help=$("$cli" --help)
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || true
[ -z "$warnings" ] || fail "groff warns: $warnings"
rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
# Headings of the COMMANDS and OPTIONS sections: seven blanks, then a character.
headings=$(printf '%s\n' "$rendered" | sed -n '/^COMMANDS$/,/^FILES$/p' | grep -E '^       [^ ]')

commands=$(printf '%s\n' "$help" | sed -n '/^Commands:$/,/^Options:$/p' | grep -E '^  [a-z]' | awk '{print $1}' | sort -u)
[ -n "$commands" ] || fail "no commands in --help"
for command in $commands; do
    printf '%s\n' "$headings" | grep -qE "^       $command( |\$)" || fail "no heading for the command $command"
done
options=$(printf '%s\n' "$help" | sed -n '/^Options:$/,$p' | grep -oE '^  --[a-z-]+')
for option in $options; do
    printf '%s\n' "$headings" | grep -qE "(^       |, )$option( |,|\$)" || fail "no entry for the option $option"
done

# An option cut in two leaves its bracket open at the end of the heading.
printf '%s\n' "$headings" | while IFS= read -r heading; do
    open=$(printf '%s' "$heading" | tr -cd '[(' | wc -c)
    close=$(printf '%s' "$heading" | tr -cd '])' | wc -c)
    [ "$open" -eq "$close" ] || { echo "FAIL: heading breaks inside an option: $heading" >&2; exit 1; }
done || failed=1

description=$(sed -n '/<description>/,/<\/description>/p' "$metainfo")
for export in CSV FHIR PDF JPEG; do
    printf '%s\n' "$description" | grep -q "$export" || fail "the AppStream description does not name $export"
done

exit $failed
