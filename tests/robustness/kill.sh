#!/usr/bin/env bash
# Short crash-safety check (bench/kill.sh does fifty): three SIGKILLs at random moments of
# an autoplay career season; after each the save and the settings read back untouched.
exec bash "$(dirname "$0")/../../bench/kill.sh" "$2" 3
