#!/usr/bin/env bash
# Track laps on test4 test5 test6. The six tracks are split over two scripts so that they run side by side.
exec bash "$(dirname "$0")/lib/track_laps.sh" "$1" test4 test5 test6
