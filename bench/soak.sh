#!/usr/bin/env bash
# Soak: three career seasons and twenty single races back to back in one process (the
# autoplay "soak"), resident memory and open files sampled after each; no growth beyond
# the current race's replay, no error in the log.
#   bench/soak.sh [BUILD_DIR] [SEASONS,RACES]
set -u
build="${1:-build}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
DUSTLINE_SOAK="${2:-3,20}" "$build/dustline" --headless --data-dir "$tmp/d" --seed 1 --autoplay soak >"$tmp/out" 2>&1
rc=$?
grep '"scenario":"soak"' "$tmp/out"
errors=$(grep -c "\[error\]" "$tmp/d/log.txt")
[ "$errors" -eq 0 ] || grep "\[error\]" "$tmp/d/log.txt" | sort | uniq -c | head
[ $rc -eq 0 ] && [ "$errors" -eq 0 ] && echo "ok" || { echo "FAILED (exit $rc, $errors errors in the log)"; exit 1; }
