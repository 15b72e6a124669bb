#!/usr/bin/env bash
# The full test run: sets the machine up, builds every build and runs every test.
#   native unit tests (once, under the sanitizers), win64 unit tests under wine64, the win32
#   build checked, the fuzzers for a bounded time, the end-to-end tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source "$root/scripts/env.sh"

# Each step's duration and how busy the processors were meanwhile (the
# machine's share, all cores: a step far below 100% waits on something, and
# could run beside another), printed as a table at the end (also after a
# failure, so a slow or red run shows where its time went).
step_names=()
step_seconds=()
step_busy=()
step_started=$SECONDS
run_started=$SECONDS
# "busy total" jiffies of all processors since boot.
cpu_ticks() { awk '/^cpu / { idle = $5 + $6; t = 0; for (i = 2; i <= NF; i++) t += $i; print t - idle, t; exit }' /proc/stat; }
read -r step_cpu_busy step_cpu_total < <(cpu_ticks)
close_step() {
  [ ${#step_names[@]} -gt 0 ] || return 0
  local busy total
  read -r busy total < <(cpu_ticks)
  step_seconds[${#step_names[@]}-1]=$((SECONDS - step_started))
  step_busy[${#step_names[@]}-1]=$(( (busy - step_cpu_busy) * 100 / (total - step_cpu_total > 0 ? total - step_cpu_total : 1) ))
}
step() {
  close_step
  step_names+=("$*")
  step_seconds+=(0)
  step_busy+=(0)
  step_started=$SECONDS
  read -r step_cpu_busy step_cpu_total < <(cpu_ticks)
  printf '\n==== %s\n' "$*"
}
step_table() {
  local i total=$((SECONDS - run_started))
  close_step
  printf '\n==== time per step (%d processors)\n' "$(nproc)"
  printf '%-40s %7s %5s\n' "step" "time" "busy"
  for i in "${!step_names[@]}"; do
    printf '%-40s %4d:%02d %4d%%\n' "${step_names[$i]}" $((step_seconds[i] / 60)) $((step_seconds[i] % 60)) "${step_busy[$i]}"
  done
  printf '%-40s %4d:%02d\n' "total" $((total / 60)) $((total % 60))
}

cleanup() {
  local rc=$?
  # A run that failed while the libraries were still being built waits for
  # them: a build cut off would only be made again by the next run.
  [ -z "${libraries_pid:-}" ] || wait "$libraries_pid" 2>/dev/null || true
  step_table
  "$root/scripts/servers.sh" stop || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  [ -z "${xvfb_pid:-}" ] || kill "$xvfb_pid" 2>/dev/null || true
  if [ -n "${run_tmp:-}" ]; then
    chattr -R -i "$run_tmp" 2>/dev/null || true   # a test cut short may leave an immutable file
    rm -rf "$run_tmp"
  fi
  return $rc
}
trap cleanup EXIT

step "setup: packages"; "$root/scripts/setup.sh" packages
source "$root/scripts/env.sh"

# What the tests write goes to a folder in memory. The launcher makes what it
# writes durable (a flush of each file and folder it changes), and on a disk
# every flush waits for the device: that waiting was most of the unit tests'
# and the Windows tests' time. The calls made and what the tests check are the
# same on either (immutable files included).
mem_base=/dev/shm
{ [ -d "$mem_base" ] && [ -w "$mem_base" ]; } || mem_base=${TMPDIR:-/tmp}
run_tmp=$(mktemp -d "$mem_base/kiv-test.XXXXXX")
mkdir -p "$run_tmp/tmp"
# As /tmp is: a test runs a program as another user from there.
chmod 755 "$run_tmp"
chmod 1777 "$run_tmp/tmp"

# The cross-built libraries and the Wine prefix (minutes on a fresh machine, a
# moment with the cache) are made while the native builds compile and their
# tests run, which need neither: most of the libraries' time is configure
# steps on one processor each, and the tests often wait.
"$root/scripts/setup.sh" libraries >"$run_tmp/setup-libraries.log" 2>&1 &
libraries_pid=$!

# One native build, with the sanitizers: the unit tests, the publisher's tools
# (which the fuzzers' seeds and the end-to-end tests use, so that every run of
# them is checked too) and the benchmarks (built only; they are timed in the
# optimised native build). An optimised native build of the same sources was
# the longest compile of a fresh machine's run, and ran nothing that these do
# not.
step "build asan";    "$root/scripts/build.sh" asan
export KIV_NATIVE_BUILD=$root/build/asan KIV_E2E_NATIVE=$root/build/asan
# The native tests and the fuzzers need neither the cross-built libraries nor
# Wine either: they too run while the libraries are made.
step "servers"
"$root/scripts/servers.sh" start
source "${KIV_RUN:-/tmp/kiv-servers}/env"

# A display for Wine and for the windows the tests open.
if [ -z "${DISPLAY:-}" ] || [ "${CI:-}" = "true" ]; then
  export DISPLAY=${KIV_XVFB_DISPLAY:-:97}
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
fi

# The native unit tests run once, in the sanitizer build: the same tests with
# every memory and undefined-behaviour check on.
step "native unit tests (sanitizers)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TMPDIR=$run_tmp/tmp \
  ctest --test-dir build/asan --output-on-failure -j"$(nproc)"

if [ -x "$root/scripts/fuzz.sh" ]; then step "fuzzers"; "$root/scripts/fuzz.sh"; fi

step "setup: libraries and Wine prefix (the rest)"
libraries_status=0
wait "$libraries_pid" || libraries_status=$?
libraries_pid=""
cat "$run_tmp/setup-libraries.log"
[ "$libraries_status" = 0 ] || exit "$libraries_status"
step "build win64";   "$root/scripts/build.sh" win64
step "build win32";   "$root/scripts/build.sh" win32
step "check Windows executables"
"$root/scripts/check-pe.sh" pe32 gui build/win32/src/app/kiv-launcher.exe
"$root/scripts/check-size.sh" build/win32/src/app/kiv-launcher.exe
"$root/scripts/check-pe.sh" pe32+ gui build/win64/src/app/kiv-launcher.exe
for tool in build/win32/tools/*/*.exe; do [ -f "$tool" ] && "$root/scripts/check-pe.sh" pe32 console "$tool"; done
for tool in build/win64/tools/*/*.exe; do [ -f "$tool" ] && "$root/scripts/check-pe.sh" pe32+ console "$tool"; done

step "win64 unit tests under wine64"
# A copy of the project's prefix in memory (its temporary folder holds what the
# tests write), without what runs cut short left in that folder.
cp -a "$WINEPREFIX" "$run_tmp/wineprefix"
rm -rf "$run_tmp"/wineprefix/drive_c/users/*/Temp/* "$run_tmp"/wineprefix/drive_c/users/*/AppData/Local/Temp/*
export KIV_WINEPREFIX=$run_tmp/wineprefix WINEPREFIX=$run_tmp/wineprefix
# One persistent server for the run: each test process starts fast. A server
# still running for this prefix (e.g. one just told to exit) is not an error.
"$WINESERVER" -p || true
# Wine's session processes (services.exe and friends) stay alive for the whole
# run and keep the standard handles of the process that started them; started
# here with no output, they never hold a test's output pipe open (ctest would
# wait for it to close).
"$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir build/win64 --output-on-failure -j"$(nproc)"
"$WINESERVER" -k || true

if [ -x "$root/scripts/e2e.sh" ] && [ -z "${KIV_SKIP_E2E:-}" ]; then step "end-to-end tests under Wine"; KIV_E2E_JOBS=${KIV_E2E_JOBS:-3} KIV_E2E_PREFIX_BASE=$run_tmp "$root/scripts/e2e.sh"; fi
step "all tests passed"
