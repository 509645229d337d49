#!/usr/bin/env bash
# The game drives a whole career season by itself; the save it leaves agrees with what it printed.
set -u
game="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; cat "$tmp/out" 2>/dev/null; exit 1; }
"$game" --headless --data-dir "$tmp/d" --seed 11 --autoplay career-season >"$tmp/out" 2>"$tmp/err" || fail "exit $?: $(tail -5 "$tmp/err")"
"$game" save dump "$tmp/d/plrData.dat" >"$tmp/save.json" || fail "the save does not read back"
python3 - "$tmp/out" "$tmp/save.json" <<'PY' || fail "save and events disagree"
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
save = json.load(open(sys.argv[2]))
events = [l for l in lines if "event" in l]
assert len(events) == 12, len(events)
assert [e["event"] for e in events] == ["qualifying", "race"] * 6
assert len({e["scene"] for e in events}) == 6
assert [e["stage"] for e in events if e["event"] == "race"] == [1, 2, 3, 4, 5, 6]
league = save["svdLeague"]
assert league["stage"] == 6, league["stage"]
total = sum(t["points"] for t in league["grid"])
assert total == 45 * 6, total
player = [t for t in league["grid"] if not t["isAI"]]
assert len(player) == 1
last = events[-1]
assert player[0]["points"] == last["points"], (player[0]["points"], last["points"])
assert save["svdCoins"] == last["coins"] and save["svdTeamMoney"] == last["teamMoney"]
assert lines[-1]["done"] is True and lines[-1]["events"] == 12
PY
grep -q "^\[error\]" "$tmp/err" && fail "errors in the log: $(grep '^\[error\]' "$tmp/err" | head -3)"
echo ok
