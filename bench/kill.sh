#!/usr/bin/env bash
# Crash safety: kills an autoplay career season with SIGKILL at random moments, N times
# (default 50) in one data folder, and after every kill checks that the next start reads
# the save and the settings: both files parse, nothing was set aside as damaged, and the
# career moves on from where it was (no loss beyond the event in progress).
#   bench/kill.sh [BUILD_DIR] [N]
set -u
build="${1:-build}"
n="${2:-50}"
game="$build/dustline"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
fail() { echo "FAIL after kill $k: $*"; exit 1; }
last_progress=-1
for k in $(seq 1 "$n"); do
    "$game" --headless --data-dir "$data" --seed "$k" --autoplay career-season >"$data/out" 2>&1 &
    pid=$!
    sleep "$(awk -v s="$RANDOM" 'BEGIN { srand(s); printf "%.2f", 0.3 + rand() * 8 }')"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    ls "$data" | grep -q "damaged" && fail "a file was set aside as damaged: $(ls "$data")"
    if [ -f "$data/plrData.dat" ]; then
        "$game" save dump "$data/plrData.dat" >"$data/dump.json" 2>"$data/dump.err" || fail "save unreadable: $(cat "$data/dump.err")"
        # Career progress as a number: two per stage, one more once qualified. It may only go
        # forward, except that a season finished and signed again starts over.
        progress=$(python3 -c "import json,sys
d = json.load(open(sys.argv[1])).get('svdLeague') or {}
print(2 * int(d.get('stage', 0)) + (0 if d.get('loadQ', True) else 1) if d else -1)" "$data/dump.json") ||
            fail "save dump is not JSON"
        if [ "$progress" -ge 0 ] && [ "$progress" -lt "$last_progress" ] && [ "$last_progress" -lt 11 ]; then
            fail "the career went back from $last_progress to $progress"
        fi
        last_progress=$progress
    fi
    if [ -f "$data/settings.json" ]; then
        python3 -c "import json,sys; json.load(open(sys.argv[1]))" "$data/settings.json" || fail "settings unreadable"
    fi
    # The next start reads both without complaint.
    "$game" --headless --data-dir "$data" --frames 3 >"$data/start" 2>&1 || fail "next start exited $?: $(tail -3 "$data/start")"
    grep -qiE "damaged|could not be read" "$data/start" && fail "next start: $(grep -iE "damaged|could not be read" "$data/start" | head -2)"
    events=$(grep -c '"event"' "$data/out")
    echo "kill $k: $events events finished in that run"
done
echo "ok: $n kills, save and settings read after each"
