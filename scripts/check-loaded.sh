#!/bin/sh
# The download tests (glucalog-cli against metersim, and the download screen)
# several rounds over while stress-ng keeps every core busy twice over: they
# must hold on a machine that is building something else.
#
# Usage: scripts/check-loaded.sh [BUILD_DIR [ROUNDS]]   (defaults: build, 5)
# CHECK_LOADED_JOBS sets how many tests run side by side (default 4).
set -eu

build=${1:-build}
rounds=${2:-5}
jobs=${CHECK_LOADED_JOBS:-4}
tests='^(Cli/|MeterDownload\.|DownloadScreen\.)'

command -v stress-ng >/dev/null 2>&1 || { echo "check-loaded: stress-ng is missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$build/CTestTestfile.cmake" ] || { echo "check-loaded: no test build in $build" >&2; exit 1; }

cores=$(nproc)
workers=$((2 * cores))
log=$(mktemp -d)
# The timeout only guards against a stress-ng left behind; it is stopped below.
stress-ng --cpu "$workers" --timeout 2h --quiet &
stress=$!
cleanup() {
    kill "$stress" 2>/dev/null
    wait "$stress" 2>/dev/null
    rm -rf "$log"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

echo "check-loaded: $rounds rounds of the download tests under stress-ng --cpu $workers ($cores cores), $jobs at a time"
failed_rounds=0
total_tests=0
total_failures=0
started=$(date +%s)
round=1
while [ "$round" -le "$rounds" ]; do
    begin=$(date +%s)
    status=0
    ctest --test-dir "$build" -R "$tests" -j "$jobs" --output-on-failure >"$log/round-$round" 2>&1 || status=$?
    secs=$(($(date +%s) - begin))
    summary=$(grep -E '^[0-9]+% tests passed' "$log/round-$round" || echo "no ctest summary")
    count=$(echo "$summary" | sed -n 's/.* out of \([0-9]*\).*/\1/p')
    failures=$(echo "$summary" | sed -n 's/.*, \([0-9]*\) tests* failed.*/\1/p')
    total_tests=$((total_tests + ${count:-0}))
    total_failures=$((total_failures + ${failures:-0}))
    echo "round $round: $summary in $secs s"
    if [ "$status" -ne 0 ] || [ -z "$count" ] || [ "$count" -eq 0 ]; then
        failed_rounds=$((failed_rounds + 1))
        sed -n '/The following tests FAILED/,$p' "$log/round-$round"
        cp "$log/round-$round" "$build/check-loaded-round-$round.log"
        echo "  the whole output: $build/check-loaded-round-$round.log"
    fi
    round=$((round + 1))
done
echo "check-loaded: $rounds rounds, $total_tests tests run, $total_failures failed, $(($(date +%s) - started)) s"
[ "$failed_rounds" -eq 0 ]
