#!/usr/bin/env bash
# Every track with ten AI-driven cars for three laps: every car finishes, none leaves the
# world, none stands still for long (the track-laps autoplay scenario exits 1 otherwise).
set -u
game="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$game" --headless --data-dir "$tmp/d" --seed 7 --autoplay track-laps >"$tmp/out" 2>&1
rc=$?
grep "track-laps test[0-9]:" "$tmp/out"
if [ $rc -ne 0 ]; then
    grep -E "track-laps|error" "$tmp/out" | grep -v wallForce | tail -40
    echo "FAIL: track-laps exited $rc"
    exit 1
fi
grep -q "track-laps: all tracks passed" "$tmp/out" || { echo "FAIL: no verdict"; exit 1; }
