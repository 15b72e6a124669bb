#!/usr/bin/env bash
# No-op start of the win64 launcher under Wine, whole: from the launcher's
# process start to the client's process start, for an installed client of
# 5,000 files / 1 GiB (bench_noopcheck's generator) in step with its release
# on nginx. Reference: the launcher before the digest cache, the conditional
# list fetch and the parallel work (commit 1cbc19b), built once from that
# commit into /var/cache/kiv-launcher/bench-winstart-<commit>/.
#
# Rows, each the best of KIV_BENCH_RUNS runs; one round runs every row once,
# so the machine's load falls on all of them alike:
#   Wine floor: the client executable started directly (same wineserver)
#   old launcher; new launcher on a first start (no digest cache, no list
#   validators), without the digest cache only, and with both (every later
#   start); with the client folder in the page cache, and again with its files
#   evicted from it (posix_fadvise DONTNEED: no root needed, no other process's
#   cache dropped).
# The client is e2e-client.exe: its first act is to write client-calls.log,
# whose modification time is taken as the client's start. Both launchers hold
# the splash window one second after the check; that second is in every row.
#
#   bench/winstart/winstart.sh [reference-launcher.exe]
# Environment (all optional):
#   KIV_BENCH_OLD_LAUNCHER  reference kiv-launcher.exe (else the argument, else built)
#   KIV_BENCH_OLD_COMMIT    commit the reference is built from (default 1cbc19b)
#   KIV_BENCH_RUNS          rounds (default 3; 0: build and prepare only). A round took about
#                           10 minutes on 2 busy cores: Wine's SHA-1 and its per-file volume
#                           query are slow.
#   KIV_BENCH_WORK          work folder; keeps the generated release (default build/bench-winstart)
# Builds: build/win64 and build/native (bench_noopcheck, kivpack, kivpublish)
# are made when missing. Servers, Wine prefix and display as in scripts/e2e.sh.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
case "${1:-}" in -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;; esac
source "$root/tests/e2e/e2elib.sh"

runs=${KIV_BENCH_RUNS:-3}
old_commit=${KIV_BENCH_OLD_COMMIT:-1cbc19b}
work=${KIV_BENCH_WORK:-$root/build/bench-winstart}
old_launcher=${KIV_BENCH_OLD_LAUNCHER:-${1:-$KIV_CACHE/bench-winstart-$old_commit/kiv-launcher.exe}}
die() { echo "winstart: $*" >&2; exit 1; }

# --- builds ----------------------------------------------------------------------
[ -f "$E2E_LAUNCHER" ] && [ -f "$E2E_BIN/e2e-client.exe" ] && [ -f "$E2E_BIN/e2e-driver.exe" ] ||
  "$root/scripts/build.sh" win64 >/dev/null || die "the win64 build failed"
noopcheck=$E2E_NATIVE/bench/noopcheck/bench_noopcheck
[ -x "$noopcheck" ] && [ -x "$E2E_NATIVE/tools/kivpack/kivpack" ] && [ -x "$E2E_NATIVE/tools/kivpublish/kivpublish" ] ||
  "$root/scripts/build.sh" native >/dev/null || die "the native build failed"

# The reference, built from its commit with that commit's own configuration of
# the win64 build (only the launcher target), against today's cross-built
# libcurl so that the launchers' own work is what differs.
build_reference() {
  local src out
  out=$(dirname "$old_launcher")
  git -C "$root" cat-file -e "$old_commit^{commit}" 2>/dev/null ||
    die "commit $old_commit is not in this clone; give a reference launcher (argument or KIV_BENCH_OLD_LAUNCHER)"
  src=$(mktemp -d /tmp/kiv-bench-old.XXXXXX)
  echo "winstart: building the reference launcher of $old_commit in $src..." >&2
  git -C "$root" archive "$old_commit" | tar -x -C "$src" || die "cannot extract $old_commit"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  (export CCACHE_DIR="${CCACHE_DIR:-$KIV_CACHE/ccache}" CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1
    cmake -S "$src" -B "$src/build/win64" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIV_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-win64.cmake" -DKIV_CURL_PREFIX="$KIV_CACHE/curl-r2-x86_64" \
      "${launcher[@]}" >/dev/null &&
      cmake --build "$src/build/win64" -j"$(nproc)" --target kiv-launcher >/dev/null) ||
    die "the reference build failed (its folder $src is kept)"
  mkdir -p "$out" && cp "$src/build/win64/src/app/kiv-launcher.exe" "$old_launcher.tmp" &&
    mv "$old_launcher.tmp" "$old_launcher" || die "cannot store the reference in $out"
  rm -rf "$src"
}
[ -f "$old_launcher" ] || build_reference

# --- servers, prefix, display ----------------------------------------------------------
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
kiv_run=${KIV_RUN:-/tmp/kiv-servers}
started_servers=0
if [ ! -f "$kiv_run/env" ] || ! port_open "${KIV_HTTP_PORT:-18080}"; then
  "$root/scripts/servers.sh" start >/dev/null || die "cannot start the test servers"
  started_servers=1
fi
source "$kiv_run/env"
site=bench-winstart-$$
access_log=$KIV_RUN/nginx/access.log
finish() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$work/prefix" "${KIV_TEST_WWW:?}/$site"
  e2e_stop_display
  e2e_cleanup_files
  [ $started_servers = 0 ] || "$root/scripts/servers.sh" stop >/dev/null 2>&1 || true
}
trap finish EXIT
mkdir -p "$work"
e2e_prefix "$work/prefix"
e2e_display || die "no display"

# --- release, installed client, packages ------------------------------------------------
release=$work/release
if [ ! -f "$release/.published" ]; then
  "$noopcheck" --generate "$release" || die "cannot generate the client"
  rm -f "$release/SHA1SUMS" "$release/.complete"
  cp "$E2E_BIN/e2e-client.exe" "$release/kiv-cliente.exe"
  e2e_publish "$release" || die "kivpublish failed"
  touch "$release/.published"
fi
ln -s "$release" "$KIV_TEST_WWW/$site"

PROGRAM=KIV-BENCH
PUBLISHER=KivBench
LDIR='C:\KIV Bench\Launcher'
ADIR="C:\\ProgramData\\$PROGRAM"
LEXE="$LDIR\\kiv-launcher.exe"
l=$(e2e_unix "$LDIR")
a=$(e2e_unix "$ADIR")
mkdir -p "$l"
# The client folder as installed: hard links to the release (same content, no second GiB).
mkdir -p "$a" && cp -al "$release/." "$a/" && rm -f "$a/VERSAOINFO" "$a/.published" || die "cannot install the client"
e2e_conf "$work/launcher.conf" "$PROGRAM" "$PUBLISHER" "http://127.0.0.1:$KIV_HTTP_PORT/$site"
e2e_pictures "$work/pictures" >/dev/null 2>&1 || die "cannot draw the pictures"
e2e_pack "$work/new.exe" "$work/launcher.conf" "$work/pictures" >/dev/null || die "cannot pack the launcher"
E2E_LAUNCHER=$old_launcher e2e_pack "$work/old.exe" "$work/launcher.conf" "$work/pictures" >/dev/null ||
  die "cannot pack the reference launcher"
drv reg-set 32 "HKLM\\Software\\$PUBLISHER\\$PROGRAM" LauncherInstallDir "$LDIR" >/dev/null &&
  drv reg-set 32 "HKLM\\Software\\$PUBLISHER\\$PROGRAM" AppInstallDir "$ADIR" >/dev/null || die "cannot write the registry"

[ "$runs" -gt 0 ] || { echo "winstart: prepared, no start timed (KIV_BENCH_RUNS=0)"; exit 0; }

# --- one start ---------------------------------------------------------------------------
evict() {
  python3 - "$a" <<'EOF'
import os, sys
for folder, _, files in os.walk(sys.argv[1]):
    for name in files:
        fd = os.open(os.path.join(folder, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
EOF
}

# start <old|new|client> <caches: keep|nodigests|none> <page: warm|cold>: prints the seconds
# from the process start to the client's first act; fails when the client did not start
# or when the launcher downloaded anything but the lists.
start() {
  local which=$1 caches=$2 page=$3 t0 t1 mark calls=$a/client-calls.log
  # The digest cache lies in the user's state folder of the bench's own prefix.
  local digests=("$work"/prefix/drive_c/users/*/AppData/Local/KIV/state)
  case $caches in
    none) rm -rf "${digests[@]}" "$a/.kivlistvalidators" ;;
    nodigests) rm -rf "${digests[@]}" ;;
  esac
  [ "$which" = client ] || cp "$work/$which.exe" "$l/kiv-launcher.exe"
  rm -f "$calls" "$a/client-control.log"
  [ "$page" = warm ] || evict
  mark=$(wc -l <"$access_log")
  local dir=$l exe=$LEXE pid
  [ "$which" != client ] || { dir=$a; exe="$ADIR\\kiv-cliente.exe"; }
  (cd "$dir" && echo "$EPOCHREALTIME" >"$work/t0" && exec "$WINE64" "$exe" </dev/null >>"$work/wine.log" 2>&1) &
  pid=$!
  if ! e2e_wait_exit "$pid" 900 || [ ! -f "$calls" ]; then
    echo "winstart: $which ($caches, $page): the client did not start (see $work/failure*)" >&2
    e2e_screenshot "$work/failure.png"
    drv windows --all >"$work/failure-windows.txt" 2>&1
    cp "$a/log/kiv-launcher.log" "$work/failure-launcher.log" 2>/dev/null
    e2e_kill "$pid"
    return 1
  fi
  t0=$(cat "$work/t0")
  if tail -n +"$((mark + 1))" "$access_log" | grep -v -e '/SHA1SUMS' -e '/VERSAOINFO' | grep -q .; then
    echo "winstart: $which ($caches, $page): files were downloaded: the client was not in step" >&2
    return 1
  fi
  t1=$(date -r "$calls" +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

rows=("client keep warm" "old keep warm" "new none warm" "new nodigests warm" "new keep warm"
  "old keep cold" "new none cold" "new keep cold")
declare -A best=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "winstart: warming up (Wine's session processes)..." >&2
start client keep warm >/dev/null ||
  die "the warm-up start failed (see $work/wine.log)"
for round in $(seq "$runs"); do
  line="round $round:"
  for row in "${rows[@]}"; do
    # shellcheck disable=SC2086
    seconds=$(start $row) || die "a start failed (see $work/wine.log)"
    line+=" $seconds"
    if [ -z "${best[$row]:-}" ] || awk -v s="$seconds" -v b="${best[$row]}" 'BEGIN { exit !(s < b) }'; then
      best[$row]=$seconds
    fi
  done
  echo "$line" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

label() {
  case $1 in
    "client keep warm") echo "Wine floor: the client alone" ;;
    "old keep "*) echo "old launcher ($old_commit)" ;;
    "new none "*) echo "new, first start (no caches)" ;;
    "new nodigests "*) echo "new, no digest cache" ;;
    "new keep "*) echo "new, digest cache warm" ;;
  esac
}
printf 'winstart: no-op start of the win64 launcher under Wine, %s files / 1 GiB in step, best of %s;\n' 5000 "$runs"
printf '  launcher process started -> client process started; reference: old launcher (%s)\n' "$old_commit"
printf '  load average before %s, after %s\n' "$load_before" "$load_after"
for page in warm cold; do
  reference=${best["old keep $page"]}
  printf '  %-5s page cache%-22s %8s %8s\n' "$page" "" seconds new/old
  for row in "${rows[@]}"; do
    [[ $row == *" $page" ]] || continue
    printf '    %-36s %8.3f %8.3f\n' "$(label "$row")" "${best[$row]}" \
      "$(awk -v s="${best[$row]}" -v r="$reference" 'BEGIN { printf "%.3f", s / r }')"
  done
done
