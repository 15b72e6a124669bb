#!/usr/bin/env bash
# No-op start of the win64 launcher under Wine, whole: from the launcher's
# process start to the client's process start, for an installed client of
# 5,000 files / 1 GiB (bench_noopcheck's generator) in step with its release
# on nginx. References, in the same run: the client started alone (the Wine
# floor) and the launcher of an earlier commit (default 6617121: before the
# splash painted at a human rate and before file facts came from folder
# listings), built once from that commit into $TMPDIR/kiv-bench-winstart-<commit>-release/.
# Both launchers are built optimised, as the shipped program is (the win64
# test build is not): build/win64-release, and the reference likewise.
#
# Rows, each the best of KIV_BENCH_RUNS runs; one round runs every row once,
# so the machine's load falls on all of them alike:
#   Wine floor: the client executable started directly (same wineserver);
#   old launcher; this launcher with its digest cache warm (every later start)
#   in a client folder of the user's own (a per-user installation) and in one
#   opened to all users (a per-machine installation: a cached digest counts
#   there only with a change stamp no other user could forge, and Wine keeps
#   none, so every file is hashed); this launcher without its digest cache
#   (every file hashed: a first start);
#   each with the page cache warm, and cold: caches dropped before the start
#   (sync; echo 3 > /proc/sys/vm/drop_caches, as root; otherwise the client's
#   files are evicted with posix_fadvise DONTNEED and the row says so).
# Target for the warm start with the digest cache (per-user folder): at most
# 3 s, or 10x the floor when that is larger.
# Under Wine a folder keeps no access list of its own: Wine shows the Unix
# mode as one, an entry letting Everyone write where the mode has o+w. So the
# folder's mode is set before each start: o+w for the per-machine rows (what
# the installer's grant gives), without it for the per-user rows.
# The display has a window manager (openbox), as a user's desktop has: on a
# bare X server Wine waits up to two seconds, after hiding a window that a
# window manager would manage, for a withdrawal no one makes (the splash
# hides before the client starts), which no Windows desktop does.
# The client is e2e-client.exe: its first act is to write client-calls.log,
# whose modification time is taken as the client's start. Both launchers hold
# the splash window one second after the check; that second is in every row.
# The release is signed and publishes this launcher's own build
# (kivpublish --launcher) and the launchers carry the key: each start checks
# for a newer launcher, which must add no request (checked, and the requests
# of the last start printed). What that check costs: the same launcher packed
# without UpdatePublicKey (self-update off; it then neither fetches nor checks
# the list's signature, so the difference bounds the check from above) is
# one more row, warm and cold, in the per-user folder, and the summary gives
# the ratio of the two.
# With KIV_BENCH_TRACE=1 one more start of this launcher runs with Wine's file
# trace and the calls that name the client's files are counted (slow).
#
#   bench/winstart/winstart.sh [reference-launcher.exe]
# Environment (all optional):
#   KIV_BENCH_OLD_LAUNCHER  reference kiv-launcher.exe (else the argument, else built)
#   KIV_BENCH_OLD_COMMIT    commit the reference is built from (default 6617121)
#   KIV_BENCH_OLD           0: no rows of the reference launcher (nor its build)
#   KIV_BENCH_RUNS          rounds (default 1; 0: build and prepare only). The old
#                           launcher alone took over a minute a start on 2 busy cores.
#   KIV_BENCH_WORK          work folder; keeps the generated release (default build/bench-winstart)
#   KIV_BENCH_TRACE         1: count the file calls of one start (see above)
#   KIV_BENCH_SCREENSHOT    <path>: screenshots of the splash during this launcher's first
#                           (long) check, <path>-1.png, then <path>-2.png after the window
#                           was moved (KIV_BENCH_SCREENSHOT_AFTER seconds in, default 8)
# Builds: build/win64-release (kiv-launcher, e2e-client, e2e-driver) and
# build/native (bench_noopcheck, kivpack, kivpublish) are made when missing. Servers, Wine prefix and display as in scripts/e2e.sh.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
case "${1:-}" in -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;; esac
export KIV_E2E_BUILD=${KIV_E2E_BUILD:-$root/build/win64-release}
source "$root/tests/e2e/e2elib.sh"

runs=${KIV_BENCH_RUNS:-1}
old_commit=${KIV_BENCH_OLD_COMMIT:-6617121}
work=${KIV_BENCH_WORK:-$root/build/bench-winstart}
old_launcher=${KIV_BENCH_OLD_LAUNCHER:-${1:-${TMPDIR:-/tmp}/kiv-bench-winstart-$old_commit-release/kiv-launcher.exe}}
die() { echo "winstart: $*" >&2; exit 1; }

# --- builds ----------------------------------------------------------------------
[ -f "$E2E_LAUNCHER" ] && [ -f "$E2E_BIN/e2e-client.exe" ] && [ -f "$E2E_BIN/e2e-driver.exe" ] ||
  "$root/scripts/build.sh" win64-release kiv-launcher e2e-client e2e-driver >/dev/null ||
  die "the win64-release build failed"
noopcheck=$E2E_NATIVE/bench/noopcheck/bench_noopcheck
[ -x "$noopcheck" ] && [ -x "$E2E_NATIVE/tools/kivpack/kivpack" ] && [ -x "$E2E_NATIVE/tools/kivpublish/kivpublish" ] ||
  "$root/scripts/build.sh" native >/dev/null || die "the native build failed"

# The reference, built from its commit with that commit's own build files,
# optimised (only the launcher target), against today's cross-built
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
    cmake -S "$src" -B "$src/build/win64" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIV_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-win64.cmake" -DKIV_CURL_PREFIX="$KIV_CACHE/curl-r2-x86_64" \
      "${launcher[@]}" >/dev/null &&
      cmake --build "$src/build/win64" -j"$(nproc)" --target kiv-launcher >/dev/null) ||
    die "the reference build failed (its folder $src is kept)"
  mkdir -p "$out" && cp "$src/build/win64/src/app/kiv-launcher.exe" "$old_launcher.tmp" &&
    mv "$old_launcher.tmp" "$old_launcher" || die "cannot store the reference in $out"
  rm -rf "$src"
}
with_old=${KIV_BENCH_OLD:-1}
[ "$with_old" = 0 ] || [ -f "$old_launcher" ] || build_reference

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
window_manager=""
finish() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  [ -z "$window_manager" ] || kill "$window_manager" 2>/dev/null || true
  rm -rf "$work/prefix" "${KIV_TEST_WWW:?}/$site"
  e2e_stop_display
  e2e_cleanup_files
  [ $started_servers = 0 ] || "$root/scripts/servers.sh" stop >/dev/null 2>&1 || true
}
trap finish EXIT
mkdir -p "$work"
e2e_prefix "$work/prefix"
e2e_display || die "no display"
if [ -n "${KIV_E2E_DISPLAY:-}" ]; then
  echo "winstart: on the given display $DISPLAY; without a window manager there, each start waits 2 s more" >&2
else
  command -v openbox >/dev/null || die "openbox is missing (scripts/setup.sh installs it)"
  openbox >/dev/null 2>&1 &
  window_manager=$!
fi
local_appdata=$(e2e_unix "$(drv folder 28 | tr -d '\r')")
[ -d "$local_appdata" ] || die "no local application data folder in the prefix ($local_appdata)"

# --- release, installed client, packages ------------------------------------------------
release=$work/release
# The marker stays outside the release: the signed publication below would list it.
rm -f "$release/.published"
if [ ! -f "$work/release.published" ]; then
  "$noopcheck" --generate "$release" || die "cannot generate the client"
  rm -f "$release/SHA1SUMS" "$release/.complete"
  cp "$E2E_BIN/e2e-client.exe" "$release/kiv-cliente.exe"
  e2e_publish "$release" || die "kivpublish failed"
  touch "$work/release.published"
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
mkdir -p "$a" && cp -al "$release/." "$a/" && rm -f "$a/VERSAOINFO" || die "cannot install the client"
e2e_conf "$work/launcher.conf" "$PROGRAM" "$PUBLISHER" "http://127.0.0.1:$KIV_HTTP_PORT/$site"
# Signed, with this launcher's own build published beside the list: every
# start checks for a newer launcher, and finding none must cost no request
# beyond the list and its signature (the build is named in the signature).
[ -f "$work/bench.key" ] ||
  KIVPUBLISH_KEY_PASSWORD='' e2e_tool kivpublish --keygen "$work/bench.key" >"$work/bench.pubconf" ||
  die "cannot make the signing key"
cat "$work/bench.pubconf" >>"$work/launcher.conf"
e2e_pictures "$work/pictures" >/dev/null 2>&1 || die "cannot draw the pictures"
e2e_pack "$work/new.exe" "$work/launcher.conf" "$work/pictures" >/dev/null || die "cannot pack the launcher"
e2e_publish --sign "$work/bench.key" --launcher "$work/new.exe" "$release" || die "kivpublish --launcher failed"
rm -rf "$a/kivlauncher" "$a/SHA1SUMS.launcher" "$a/SHA1SUMS.launcher.minisig"
# Self-update off: this launcher without the key.
grep -v '^UpdatePublicKey=' "$work/launcher.conf" >"$work/launcher-nokey.conf"
e2e_pack "$work/nokey.exe" "$work/launcher-nokey.conf" "$work/pictures" >/dev/null || die "cannot pack the keyless launcher"
[ "$with_old" = 0 ] || E2E_LAUNCHER=$old_launcher e2e_pack "$work/old.exe" "$work/launcher.conf" "$work/pictures" >/dev/null ||
  die "cannot pack the reference launcher"
drv reg-set 32 "HKLM\\Software\\$PUBLISHER\\$PROGRAM" LauncherInstallDir "$LDIR" >/dev/null &&
  drv reg-set 32 "HKLM\\Software\\$PUBLISHER\\$PROGRAM" AppInstallDir "$ADIR" >/dev/null || die "cannot write the registry"

[ "$runs" -gt 0 ] || { echo "winstart: prepared, no start timed (KIV_BENCH_RUNS=0)"; exit 0; }

# --- one start ---------------------------------------------------------------------------
# The cold page cache: every cache dropped when this runs as root; otherwise the
# client's files only.
if [ -w /proc/sys/vm/drop_caches ]; then
  cold_how="caches dropped (drop_caches)"
  evict() { sync && echo 3 >/proc/sys/vm/drop_caches; }
else
  cold_how="client's files evicted (not root: posix_fadvise)"
  evict() {
    python3 - "$a" <<'PY'
import os, sys
for folder, _, files in os.walk(sys.argv[1]):
    for name in files:
        fd = os.open(os.path.join(folder, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
PY
  }
fi

# start <old|new|client> <caches: keep|nodigests|none> <page: warm|cold> [<folder: user|machine>]:
# prints the seconds from the process start to the client's first act; fails when the
# client did not start or when the launcher downloaded anything but the lists.
start() {
  local which=$1 caches=$2 page=$3 scope=${4:-user} t0 t1 mark calls=$a/client-calls.log f
  # The digest cache of this launcher lies in the user's state folder of the bench's own prefix.
  local state=$local_appdata/KIV/state
  # Each launcher keeps its own caches from one start to its next (their
  # formats may differ, and one must not make the other hash everything),
  # and so does each kind of folder: a start in a folder opened to all
  # confirms no digest without a stamp, so it keeps none.
  local saved=$work/caches-$which-$scope
  rm -rf "$a/.kivdigests" "$a/.kivlistvalidators" "$state"
  if [ "$which" != client ]; then
    for f in .kivdigests .kivlistvalidators; do
      [ ! -f "$saved/$f" ] || cp "$saved/$f" "$a/$f"
    done
    [ ! -d "$saved/state" ] || { mkdir -p "$(dirname "$state")" && cp -a "$saved/state" "$state"; }
  fi
  case $caches in
    none) rm -rf "$state" "$a/.kivdigests" "$a/.kivlistvalidators" ;;
    nodigests) rm -rf "$state" "$a/.kivdigests" ;;
  esac
  if [ "$scope" = machine ]; then chmod o+w "$a"; else chmod go-w "$a"; fi
  [ "$which" = client ] || cp "$work/$which.exe" "$l/kiv-launcher.exe"
  rm -f "$calls" "$a/client-control.log"
  [ "$page" = warm ] || evict
  mark=$(wc -l <"$access_log")
  local dir=$l exe=$LEXE pid
  [ "$which" != client ] || { dir=$a; exe="$ADIR\\kiv-cliente.exe"; }
  (cd "$dir" && echo "$EPOCHREALTIME" >"$work/t0" && exec "$WINE64" "$exe" </dev/null >>"$work/wine.log" 2>&1) &
  pid=$!
  if [ -n "${shoot:-}" ]; then
    # The splash during the check: moved on the screen half-way, painted at its new place.
    # Its label is read twice through the window (it answers only while its
    # thread processes messages) into <path>-texts.txt.
    (sleep "${KIV_BENCH_SCREENSHOT_AFTER:-8}" && e2e_screenshot "$shoot-1.png" &&
      { date +%T.%N; drv texts UpdaterForm; } >"$shoot-texts.txt" 2>&1 &&
      xdotool search --name '^UpdaterForm$' windowmove 100 100 >/dev/null 2>&1; sleep 2 &&
      e2e_screenshot "$shoot-2.png" && { date +%T.%N; drv texts UpdaterForm; } >>"$shoot-texts.txt" 2>&1) &
  fi
  if ! e2e_wait_exit "$pid" 900 || [ ! -f "$calls" ]; then
    echo "winstart: $which ($caches, $page): the client did not start (see $work/failure*)" >&2
    e2e_screenshot "$work/failure.png"
    drv windows --all >"$work/failure-windows.txt" 2>&1
    cp "$a/log/kiv-launcher.log" "$work/failure-launcher.log" 2>/dev/null
    e2e_kill "$pid"
    return 1
  fi
  t0=$(cat "$work/t0")
  if tail -n +"$((mark + 1))" "$access_log" | grep -F "/$site/" | grep -v -e '/SHA1SUMS' -e '/VERSAOINFO' | grep -q .; then
    echo "winstart: $which ($caches, $page): files were downloaded: the client was not in step" >&2
    return 1
  fi
  if tail -n +"$((mark + 1))" "$access_log" | grep -F "/$site/" | grep -q -e '/SHA1SUMS.launcher' -e '/kivlauncher/'; then
    echo "winstart: $which ($caches, $page): the launcher's own build was fetched though none is newer" >&2
    return 1
  fi
  tail -n +"$((mark + 1))" "$access_log" | grep -F "/$site/" | wc -l >"$work/requests-$which"
  t1=$(date -r "$calls" +%s.%N)
  if [ "$which" != client ]; then
    rm -rf "$saved" && mkdir -p "$saved"
    for f in .kivdigests .kivlistvalidators; do
      [ ! -f "$a/$f" ] || cp "$a/$f" "$saved/$f"
    done
    [ ! -d "$state" ] || cp -a "$state" "$saved/state"
  fi
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}

rows=("client keep warm" "old keep warm machine" "new keep warm user" "nokey keep warm user" "new keep warm machine"
  "new nodigests warm user" "client keep cold" "old keep cold machine" "new keep cold user" "nokey keep cold user"
  "new keep cold machine")
[ "$with_old" != 0 ] || rows=("${rows[@]//old keep */}")
declare -A best=()
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "winstart: warming up (Wine's session processes, the digest cache)..." >&2
rm -rf "$work"/caches-*
start client keep warm >/dev/null && shoot=${KIV_BENCH_SCREENSHOT:-} start new none warm user >/dev/null &&
  start new none warm machine >/dev/null && start nokey none warm user >/dev/null &&
  { [ "$with_old" = 0 ] || start old none warm machine >/dev/null; } ||
  die "the warm-up start failed (see $work/wine.log)"
for round in $(seq "$runs"); do
  line="round $round:"
  for row in "${rows[@]}"; do
    [ -n "$row" ] || continue
    # shellcheck disable=SC2086
    seconds=$(start $row) || die "a start failed (see $work/wine.log)"
    echo "winstart: $row: $seconds s" >&2
    line+=" $seconds"
    if [ -z "${best[$row]:-}" ] || awk -v s="$seconds" -v b="${best[$row]}" 'BEGIN { exit !(s < b) }'; then
      best[$row]=$seconds
    fi
  done
  echo "$line" >&2
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- the file calls of one start (Wine's trace) ------------------------------------------
# One warm start of this launcher with WINEDEBUG=+file: the file opens
# (NtCreateFile / NtOpenFile) that name one of the client's files, and the
# folder-listing calls (NtQueryDirectoryFile).
trace_counts=""
if [ "${KIV_BENCH_TRACE:-0}" = 1 ]; then
  echo "winstart: one start with Wine's file trace..." >&2
  : >"$work/wine.log"
  if WINEDEBUG=+file start new keep warm user >/dev/null; then
    trace_counts=$(python3 - "$work/wine.log" <<'PY'
import re, sys
opens = listings = 0
with open(sys.argv[1], errors="replace") as log:
    for line in log:
        if re.search(r"Nt(Create|Open)File", line) and re.search(r"KIV-BENCH\\+app\\", line):
            opens += 1
        elif "NtQueryDirectoryFile" in line:
            listings += 1
print(f"{opens} opens naming the client's files, {listings} folder-listing calls")
PY
    )
  else
    trace_counts="the traced start failed"
  fi
fi

label() {
  case $1 in
    "client keep "*) echo "Wine floor: the client alone" ;;
    "old keep "*) echo "old launcher ($old_commit), folder opened to all" ;;
    "new nodigests "*) echo "this launcher, files hashed (no digest cache)" ;;
    "nokey keep "*) echo "this launcher, self-update off (no key), user's own" ;;
    "new keep "*user) echo "this launcher, digest cache, user's own folder" ;;
    "new keep "*machine) echo "this launcher, digest cache, opened to all" ;;
  esac
}
ratio() { awk -v s="$1" -v r="$2" 'BEGIN { printf "%.3f", s / r }'; }
printf 'winstart: no-op start of the win64 launcher under Wine, %s files / 1 GiB in step, best of %s;\n' 5000 "$runs"
printf "  launcher process started -> client process started (the splash's one-second hold included)\n"
printf '  load average before %s, after %s; cold: %s\n' "$load_before" "$load_after" "$cold_how"
for page in warm cold; do
  floor=${best["client keep $page"]}
  old=${best["old keep $page machine"]:-}
  printf '  %-5s page cache%-38s %8s %8s %8s\n' "$page" "" seconds /floor /old
  for row in "${rows[@]}"; do
    [[ " $row " == *" $page "* ]] || continue
    printf '    %-50s %8.3f %8s %8s\n' "$(label "$row")" "${best[$row]}" "$(ratio "${best[$row]}" "$floor")" \
      "$([ -z "$old" ] && echo - || ratio "${best[$row]}" "$old")"
  done
  printf '    self-update on / off (digest cache, user'"'"'s own folder): %s\n' \
    "$(ratio "${best["new keep $page user"]}" "${best["nokey keep $page user"]}")"
done
warm=${best["new keep warm user"]}
target=$(awk -v f="${best["client keep warm"]}" 'BEGIN { t = 10 * f; printf "%.3f", (t > 3 ? t : 3) }')
printf '  requests of a no-op start of this launcher: %s (the list and its signature: its own build is\n' \
  "$(cat "$work/requests-new" 2>/dev/null)"
printf '    published, and the signature names it, so the launcher description is never fetched);\n'
printf '    self-update off: %s\n' "$(cat "$work/requests-nokey" 2>/dev/null)"
printf '  target (warm, digest cache, per-user folder): <= %s s (3 s, or 10x the floor when larger): %s\n' "$target" \
  "$(awk -v s="$warm" -v t="$target" 'BEGIN { print (s <= t) ? "met" : "not met" }')"
[ -z "$trace_counts" ] || printf '  file calls of one warm start (Wine trace): %s\n' "$trace_counts"
