#!/usr/bin/env bash
# Runs a Windows program of the win64 build under wine64 in the project's prefix
# (the test runner's emulator). Its output goes to a file, which a follower
# copies to ours while it runs, never straight into the caller's pipe: a Wine
# program may start helpers that outlive it (explorer.exe for the desktop, the
# session's services) and inherit its standard handles, and a helper holding
# ctest's pipe keeps ctest waiting for the end of a test that ended long ago.
source "$(dirname "$0")/env.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine-run.XXXXXX")
: >"$out/output"
"$WINE64" "$@" </dev/null >"$out/output" 2>&1 &
child=$!
# Ends once the program has ended and its last output is copied.
tail -n +1 -f --pid="$child" "$out/output" &
follower=$!
trap 'kill "$child" 2>/dev/null; wait "$child" "$follower" 2>/dev/null; rm -rf "$out"; exit 143' TERM INT
rc=0
wait "$child" || rc=$?
wait "$follower" 2>/dev/null
rm -rf "$out"
exit $rc
