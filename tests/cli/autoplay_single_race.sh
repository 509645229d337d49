#!/usr/bin/env bash
# The game plays a single race by itself: qualifying then race, one JSON line each and a summary.
set -u
game="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; cat "$tmp/out" 2>/dev/null; exit 1; }
"$game" --headless --data-dir "$tmp/d" --seed 5 --autoplay single-race >"$tmp/out" 2>"$tmp/err" || fail "exit $?: $(tail -5 "$tmp/err")"
python3 - "$tmp/out" <<'PY' || fail "unexpected output"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
events = [l for l in lines if "event" in l]
assert [e["event"] for e in events] == ["qualifying", "race"], events
assert events[0]["laps"] == 2 and events[1]["laps"] == 5, events
for e in events:
    assert e["scene"] == "test1" and 1 <= e["position"] <= 10 and e["time"] > 0, e
    assert e["teamMoney"] is None and e["points"] is None and e["stage"] is None, e
assert events[1]["coins"] > events[0]["coins"] > 0, events
assert lines[-1]["done"] is True and lines[-1]["events"] == 2, lines[-1]
PY
grep -q "^\[error\]" "$tmp/err" && fail "errors in the log: $(grep '^\[error\]' "$tmp/err" | head -3)"
echo ok
