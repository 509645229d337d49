#!/usr/bin/env bash
# Physics sanity over many headless races: the autoplay "track-laps" (ten AI cars, three
# laps on each of the six tracks) with seeds 1..N (default 17, i.e. 102 races). Every car
# must finish, none may leave the world or stand stuck, no position or time may be NaN.
#   bench/physics_sanity.sh [BUILD_DIR] [N]
set -u
build="${1:-build}"
n="${2:-17}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
for seed in $(seq 1 "$n"); do
    "$build/dustline" --headless --data-dir "$tmp/d$seed" --seed "$seed" --autoplay track-laps >"$tmp/out$seed" 2>&1
    rc=$?
    summary=$(grep -E "track-laps test[0-9]: (passed|FAILED)" "$tmp/d$seed/log.txt" | sed 's/.*track-laps //' | tr '\n' ' ')
    bad=$(grep -ciE "LEFT THE WORLD|STUCK|NOT FINISHED|\bnan\b" "$tmp/d$seed/log.txt")
    echo "seed $seed: exit $rc; $summary"
    if [ $rc -ne 0 ] || [ "$bad" -ne 0 ]; then
        failed=1
        grep -iE "LEFT THE WORLD|STUCK|NOT FINISHED|\bnan\b" "$tmp/d$seed/log.txt" | head -5
    fi
done
[ $failed -eq 0 ] && echo "ok: $((n * 6)) races" || { echo "FAILED"; exit 1; }
