#!/usr/bin/env bash
# One lap of test1 driven by key presses that go through the window's SDL event queue into
# the player's own input: the car must complete the lap (under Xvfb).
set -u
game="$1"
if ! command -v xvfb-run >/dev/null; then
    echo "skipped: xvfb-run is not installed"
    exit 0
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; cat "$tmp/out" 2>/dev/null; exit 1; }
xvfb-run -a "$game" --data-dir "$tmp/d" --seed 3 --window 640x360 --autoplay keyboard-lap >"$tmp/out" 2>"$tmp/err" ||
    fail "exit $?: $(tail -5 "$tmp/err")"
python3 - "$tmp/out" <<'PY' || fail "unexpected output"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
races = [l for l in lines if l.get("event") == "race"]
assert len(races) == 1, lines
r = races[0]
assert r["scenario"] == "keyboard-lap" and r["scene"] == "test1" and r["laps"] == 1, r
assert 1 <= r["position"] <= 10 and r["time"] > 0, r
assert r["input"] == "window" and r["keyEvents"] > 0, r
assert r["routeMetres"] >= 0.9 * r["lapMetres"] > 0, r
assert lines[-1]["done"] is True and lines[-1]["events"] == 1, lines[-1]
PY
[ -s "$tmp/d/keyboard-lap.png" ] || fail "no picture from mid-lap"
echo ok
