#!/usr/bin/env bash
# The installed game: binary, assets, menu entry and icon in the usual places; the game
# runs from the install tree, also after the tree is moved elsewhere, and a damaged track
# file there is reported with its path and field.
set -u
game="$1"
build="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 || fail "install: $(tail -5 "$tmp/install.log")"
for f in bin/dustline share/dustline/assets/tracks/test1.json share/dustline/assets/cars/TypeR_1.json \
         share/applications/dustline.desktop share/icons/hicolor/scalable/apps/dustline.svg \
         share/icons/hicolor/256x256/apps/dustline.png; do
    [ -e "$tmp/usr/$f" ] || fail "not installed: $f"
done
grep -q "^Exec=dustline" "$tmp/usr/share/applications/dustline.desktop" || fail "desktop entry has no Exec"
grep -q "^Icon=dustline" "$tmp/usr/share/applications/dustline.desktop" || fail "desktop entry has no Icon"

# Moved elsewhere, the binary finds the assets beside it in ../share/dustline.
mv "$tmp/usr" "$tmp/moved"
bin="$tmp/moved/bin/dustline"
"$bin" --version | grep -Eq "^dustline [0-9]+\.[0-9]+" || fail "--version: $("$bin" --version 2>&1)"
(cd / && env -u DUSTLINE_ASSETS "$bin" --headless --data-dir "$tmp/d1" --autoplay smoke >"$tmp/out" 2>&1) ||
    fail "installed smoke run: $(tail -5 "$tmp/out")"

# Proof that those are the assets read: damage one there and start its track.
track="$tmp/moved/share/dustline/assets/tracks/test2.json"
python3 - "$track" <<'PY' || fail "could not damage the track file"
import json, sys
p = sys.argv[1]
t = json.load(open(p))
t["race"]["laps"] = "three"
json.dump(t, open(p, "w"))
PY
env -u DUSTLINE_ASSETS "$bin" --headless --data-dir "$tmp/d2" --scene test2 --frames 30 >"$tmp/out" 2>&1; rc=$?
[ $rc -ne 0 ] || [ -n "$(grep -i "test2.json" "$tmp/out" "$tmp/d2/log.txt" 2>/dev/null)" ] || fail "damaged installed track went unnoticed"
grep -qi "moved/share/dustline/assets/tracks/test2.json" "$tmp/out" "$tmp/d2/log.txt" 2>/dev/null ||
    fail "the error does not name the installed file: $(tail -3 "$tmp/out")"
grep -qi "laps" "$tmp/out" "$tmp/d2/log.txt" 2>/dev/null || fail "the error does not name the field: $(tail -3 "$tmp/out")"
echo "ok"
