#!/usr/bin/env bash
# The given tracks, each with ten AI-driven cars for three laps: every car finishes, none
# leaves the world, none stands still for long (track-laps exits 1 otherwise).
#   track_laps.sh GAME SCENE...
set -u
game="$1"
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for scene in "$@"; do
    "$game" --headless --data-dir "$tmp/$scene" --seed 7 --scene "$scene" --autoplay track-laps >"$tmp/out" 2>&1
    rc=$?
    grep "track-laps $scene:" "$tmp/out"
    if [ $rc -ne 0 ] || ! grep -q "track-laps: all tracks passed" "$tmp/out"; then
        grep -E "track-laps|error" "$tmp/out" | grep -v wallForce | tail -40
        echo "FAIL: track-laps on $scene exited $rc"
        exit 1
    fi
done
