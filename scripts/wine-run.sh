#!/usr/bin/env bash
# Runs a Windows program of the win64 build under wine64 in the project's prefix
# (the test runner's emulator). Its output goes through a file, printed when it
# ends, never straight into the caller's pipe: a Wine program may start helpers
# that outlive it (explorer.exe for the desktop, the session's services) and
# inherit its standard handles, and a helper holding ctest's pipe keeps ctest
# waiting for the end of a test that ended long ago.
source "$(dirname "$0")/env.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/kiv-wine-run.XXXXXX")
"$WINE64" "$@" </dev/null >"$out/output" 2>&1 &
child=$!
finish() { cat "$out/output"; rm -rf "$out"; }
trap 'kill "$child" 2>/dev/null; wait "$child" 2>/dev/null; finish; exit 143' TERM INT
rc=0
wait "$child" || rc=$?
finish
exit $rc
