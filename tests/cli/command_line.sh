#!/usr/bin/env bash
# The game's command line: help, bad options, an orderly headless run, a bad data folder.
set -u
game="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$game" --help >"$tmp/help" || fail "--help exited $?"
grep -q -- "--autoplay" "$tmp/help" || fail "--help does not list --autoplay"
"$game" --version | grep -q "dustline" || fail "--version"

"$game" --bogus >/dev/null 2>"$tmp/err"; rc=$?
[ $rc -eq 2 ] || fail "--bogus exited $rc, expected 2"
grep -q "Usage" "$tmp/err" || fail "--bogus did not print the usage"
"$game" --frames nope >/dev/null 2>&1; [ $? -eq 2 ] || fail "--frames nope"
"$game" --headless --data-dir "$tmp/d0" --autoplay nosuch >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown scenario"
"$game" --headless --data-dir "$tmp/d0" --scene nosuch >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown scene"
"$game" --headless --data-dir "$tmp/d0" --scene test1 --race-type Bogus >/dev/null 2>&1; [ $? -eq 2 ] || fail "unknown race type"

"$game" --headless --data-dir "$tmp/d1" --autoplay smoke >"$tmp/out" 2>&1 || fail "smoke exited $?: $(cat "$tmp/out")"
[ -f "$tmp/d1/log.txt" ] || fail "no log.txt"
[ -f "$tmp/d1/settings.json" ] || fail "no settings file"

# SIGTERM is an orderly quit: exit 0 with the settings written.
"$game" --headless --data-dir "$tmp/d2" >/dev/null 2>&1 &
pid=$!
sleep 1
kill -TERM $pid
wait $pid; rc=$?
[ $rc -eq 0 ] || fail "SIGTERM exited $rc, expected 0"
[ -f "$tmp/d2/settings.json" ] || fail "SIGTERM: no settings file"

# A damaged track started alone: a message naming the file, exit 1, not an empty scene forever.
assets="$(cd "$(dirname "$0")/../../assets" && pwd)"
cp -r "$assets" "$tmp/assets"
echo "{" >"$tmp/assets/tracks/test2.json"
DUSTLINE_ASSETS="$tmp/assets" "$game" --headless --data-dir "$tmp/d3" --scene test2 --frames 300 >/dev/null 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] || fail "damaged track exited $rc, expected 1"
grep -q "test2.json" "$tmp/err" || fail "damaged track: the message does not name the file"

touch "$tmp/afile"
"$game" --headless --data-dir "$tmp/afile/sub" --frames 1 >/dev/null 2>"$tmp/err"; rc=$?
[ $rc -eq 1 ] || fail "unusable data folder exited $rc, expected 1"
grep -q "data folder" "$tmp/err" || fail "unusable data folder: no clear message"
echo "ok"
