#!/usr/bin/env bash
# Track laps on test1 test2 test3. The six tracks are split over two scripts so that they run side by side.
exec bash "$(dirname "$0")/lib/track_laps.sh" "$1" test1 test2 test3
