#!/usr/bin/env bash
# File-system calls of a no-op check, counted per start: the check a
# synchronisation makes over a client folder already in step, with the
# user's digest cache warm (bench_noopcheck --check over its generated folder:
# 5,000 files, 1 GiB). Printed for a folder of the user's own (per-user
# installation) and for one opened to all users (per-machine installation),
# natively and for the win64 build under Wine:
#   natively (strace -f): stat calls per file (target: one), files opened
#     (target: none but those hashed), folders opened;
#   under Wine (WINEDEBUG=+file, the NtCreateFile trace of ntdll): files
#     opened (target: none but those hashed, or those asked for their change
#     stamp), folders opened; nothing else in that trace is per file.
# Beside each count, the seconds of one untraced check.
#
#   bench/fscalls/fscalls.sh [folder]     (default: /tmp/kiv-bench-noopcheck, shared with
#                                          bench_noopcheck; generated when missing)
# Environment: KIV_WINEPREFIX (default /tmp/wineprefix-fscalls, copied from the setup's
# prefix), KIV_BENCH_NO_WINE=1 skips the Wine half, KIV_BENCH_NO_NATIVE=1 the native one.
# Builds: build/native and build/win64-release are made when bench_noopcheck is missing.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/env.sh"
folder=${1:-/tmp/kiv-bench-noopcheck}
native=$root/build/native/bench/noopcheck/bench_noopcheck
# Optimised, as the shipped program is (the win64 test build is not).
windows=$root/build/win64-release/bench/noopcheck/bench_noopcheck.exe
work=$(mktemp -d /tmp/kiv-fscalls.XXXXXX)
trap 'rm -rf "$work"' EXIT
die() { echo "fscalls: $*" >&2; exit 1; }
command -v strace >/dev/null || die "strace is missing (scripts/setup.sh installs it)"
[ -x "$native" ] || "$root/scripts/build.sh" native >/dev/null || die "the native build failed"
"$native" --generate "$folder" || die "cannot generate $folder"
files=$(grep -c . "$folder/SHA1SUMS")
settle() { sleep 5; }  # changes younger than the cache's settling margin are not recorded
seconds() {
  local t0=$EPOCHREALTIME
  "$@" >/dev/null || return 1
  awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
}
row() { printf '  %-28s %8s %10s %12s %12s %10s\n' "$@"; }

# --- natively -------------------------------------------------------------------------
native_counts() {  # <log>: prints stats per file, files opened, folders opened
  local log=$1
  # The walk stats each entry relative to its open folder; a path below the folder counts too.
  local stats opened folders
  stats=$(grep -cE '(newfstatat|fstatat64|statx)\([0-9]+, "[^/"]' "$log")
  stats=$((stats + $(grep -E '(stat|lstat|newfstatat|statx)\(' "$log" | grep -c "\"$folder/")))
  # The file list itself aside: the bench reads it to know what to check.
  opened=$(grep -E 'open(at)?\(' "$log" | grep "\"$folder/" | grep -v "\"$folder/SHA1SUMS\"" | grep -v O_DIRECTORY |
    grep -vc ' = -1')
  folders=$(grep -E 'open(at)?\(' "$log" | grep -E "\"$folder(/|\")" | grep O_DIRECTORY | grep -vc ' = -1')
  awk -v s="$stats" -v n="$files" -v o="$opened" -v f="$folders" 'BEGIN { printf "%.2f %d %d", s / n, o, f }'
}
echo "fscalls: no-op check of $files files (1 GiB) with the digest cache warm; $folder"
row "" seconds "stat/file" "files opened" "dirs opened" "hashed"
for kind in own opened; do
  [ "${KIV_BENCH_NO_NATIVE:-}" = 1 ] && break
  chmod go-w "$folder"
  mode=--check
  [ $kind = opened ] && mode=--open
  "$native" $mode "$folder" >/dev/null || die "the folder is not in step"
  settle
  "$native" --check "$folder" >/dev/null  # records what the first run could not
  t=$(seconds "$native" --check "$folder") || die "the check failed"
  strace -f -qq -o "$work/strace.log" -e trace=%file,%desc "$native" --check "$folder" >"$work/out" ||
    die "the traced check failed"
  read -r perfile opened folders <<<"$(native_counts "$work/strace.log")"
  known=$(sed -n 's/.*files, \([0-9]*\) known.*/\1/p' "$work/out")
  row "native, $( [ $kind = own ] && echo "user's own folder" || echo "opened to all")" "$t" "$perfile" \
    "$opened" "$folders" "$((files - known))"
done
chmod go-w "$folder"

# --- under Wine --------------------------------------------------------------------------
[ "${KIV_BENCH_NO_WINE:-}" = 1 ] && exit 0
[ -f "$windows" ] || "$root/scripts/build.sh" win64-release bench_noopcheck >/dev/null ||
  die "the win64-release build failed"
export WINEPREFIX=${KIV_WINEPREFIX:-/tmp/wineprefix-fscalls} WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || cp -a "$KIV_CACHE/wineprefix" "$WINEPREFIX" || die "no Wine prefix"
winfolder="Z:${folder//\//\\}"
wine_counts() {  # <trace>: files opened, folders opened (NtCreateFile below the folder)
  python3 - "$1" "$winfolder" <<'PY'
import re, sys
files = dirs = 0
folder = sys.argv[2].lower().replace("\\", "\\\\")
for line in open(sys.argv[1], errors="replace"):
    if "NtCreateFile" not in line or folder not in line.lower() or 'SHA1SUMS"' in line:
        continue
    options = re.search(r"options=([0-9a-f]+)", line)
    if options and int(options.group(1), 16) & 0x40:  # FILE_NON_DIRECTORY_FILE
        files += 1
    else:
        dirs += 1
print(files, dirs)
PY
}
for kind in own opened; do
  chmod go-w "$folder"
  mode=--check
  [ $kind = opened ] && mode=--open
  "$WINE64" "$windows" $mode "$winfolder" >/dev/null 2>&1 || die "the check under Wine failed"
  settle
  "$WINE64" "$windows" --check "$winfolder" >/dev/null 2>&1
  t=$(seconds "$WINE64" "$windows" --check "$winfolder") || die "the check under Wine failed"
  WINEDEBUG=+file "$WINE64" "$windows" --check "$winfolder" >"$work/out" 2>"$work/wine.log" ||
    die "the traced check under Wine failed"
  read -r opened folders <<<"$(wine_counts "$work/wine.log")"
  known=$(sed -n 's/.*files, \([0-9]*\) known.*/\1/p' "$work/out" | tr -d '\r')
  shared=$(sed -n 's/.*may write the folder: \([a-z]*\).*/\1/p' "$work/out" | tr -d '\r')
  row "Wine, $( [ $kind = own ] && echo "user's own folder" || echo "opened to all")" "$t" "-" "$opened" \
    "$folders" "$((files - known))"
  echo "    (other users may write it, as the launcher sees it: $shared)"
done
chmod go-w "$folder"
"$WINESERVER" -k 2>/dev/null || true
