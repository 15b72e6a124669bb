#!/usr/bin/env bash
# How soon the setup wizard shows under Wine when the proxy detection hangs:
# the time from starting a launcher package (kiv-setup.exe, win64) to its
# wizard's window being on the screen. Rows, one start of each per round:
#   floor: the e2e test window (a program of one window, no detection): what
#     Wine itself takes to start a process and show a window;
#   direct: the wizard, the prefix's Internet settings with no automatic
#     configuration (nothing to detect);
#   silent: the wizard, the settings' "automatic configuration script" naming
#     a local server (tests/e2e/silentserver.py) that accepts the connection
#     and never answers. Wine's WinHTTP waits for it with no time-out, so the
#     detection never ends.
# Target: the wizard within 1 s of the start in both wizard rows. Windows are
# looked for on the X server (xdotool, every 20 ms), so every time includes
# Wine starting the process (the floor). For each silent start the script
# checks that the detection really hangs: the server logged a connection, and
# the proxy page, reached after the window showed, still says "Detectando o
# proxy...". Then every start is cancelled (close box, "Sim") and the time
# from the answer until the process ended is shown ("never": not within
# 30 s): a closed wizard must not wait for the detection.
#
#   bench/wizardstart/wizardstart.sh
# Environment (all optional):
#   KIV_BENCH_RUNS        starts per row (default 3), after one start to warm Wine up
#   KIV_BENCH_WORK        work folder (default build/bench-wizardstart)
#   KIV_BENCH_SILENT_PORT the silent server's port (default $KIV_HTTP_PORT + 9, 18089)
#   KIV_BENCH_SCREENSHOT  <file.png>: the proxy page of the first silent start (the window
#                         without its frame) while the detection hangs
#   KIV_E2E_BUILD         the win64 build (default build/win64-release, made when missing;
#                         build/win64 is the unoptimised test build)
# Wine prefix and display as in scripts/e2e.sh (KIV_E2E_DISPLAY for a display of your own;
# a display the script starts gets openbox as its window manager).
# No servers are needed: the wizard contacts the update server only after its proxy page.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
case "${1:-}" in -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;; esac
export KIV_E2E_BUILD=${KIV_E2E_BUILD:-$root/build/win64-release}
source "$root/tests/e2e/e2elib.sh"

runs=${KIV_BENCH_RUNS:-3}
work=${KIV_BENCH_WORK:-$root/build/bench-wizardstart}
port=${KIV_BENCH_SILENT_PORT:-$((${KIV_HTTP_PORT:-18080} + 9))}
screenshot=${KIV_BENCH_SCREENSHOT:-}
WIZARD="KIV Desktop - Setup Wizard"
die() { echo "wizardstart: $*" >&2; exit 1; }
for tool in xdotool import convert python3; do command -v "$tool" >/dev/null || die "$tool is missing"; done

[ -f "$E2E_LAUNCHER" ] && [ -f "$E2E_BIN/e2e-driver.exe" ] && [ -f "$E2E_BIN/e2e-testwindow.exe" ] ||
  "$root/scripts/build.sh" "$(basename "$KIV_E2E_BUILD")" kiv-launcher e2e-driver e2e-testwindow >/dev/null ||
  die "the build of $KIV_E2E_BUILD failed"
e2e_have_tool kivpack || "$root/scripts/build.sh" native kivpack >/dev/null || die "no kivpack"

server_pid=""
launcher_pid=""
finish() {
  [ -z "$launcher_pid" ] || e2e_kill "$launcher_pid"
  [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  [ -z "${window_manager:-}" ] || kill "$window_manager" 2>/dev/null || true
  rm -rf "$work/prefix"
  e2e_stop_display
  e2e_cleanup_files
}
trap finish EXIT
mkdir -p "$work"
e2e_prefix "$work/prefix"
e2e_display || die "no display"
# A display of the script's own gets a window manager, as a user's desktop
# has (see bench/winstart); a given display is taken as it is.
window_manager=""
if [ -z "${KIV_E2E_DISPLAY:-}" ] && command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  window_manager=$!
fi

e2e_pictures "$work/pictures" KIV
e2e_conf "$work/launcher.conf" KIV-WIZARDSTART KivBench "http://127.0.0.1:${KIV_HTTP_PORT:-18080}/wizardstart/win32"
e2e_pack "$work/kiv-setup.exe" "$work/launcher.conf" "$work/pictures" >"$work/kivpack.log" 2>&1 ||
  die "kivpack failed: $(tail -n 3 "$work/kivpack.log")"

server_log=$work/silentserver.log
: >"$server_log"
python3 "$root/tests/e2e/silentserver.py" "$port" "$server_log" &
server_pid=$!
for _ in $(seq 50); do grep -q '^listening' "$server_log" && break; sleep 0.1; done
grep -q '^listening' "$server_log" || die "the silent server did not listen on $port"

now_ns() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.2f", ns / 1e9 }'; }

# One start: sets shown_ns (start to window), closed_ns (cancel to process end,
# or "" when it did not end), stalled (1 when the detection still hung).
start_once() {
  local row=$1 shot=${2:-} t0 t1 end connections program=$work/kiv-setup.exe window=$WIZARD
  [ "$row" != floor ] || program=$E2E_BIN/e2e-testwindow.exe window="E2E Test Window"
  connections=$(grep -c '^[0-9]' "$server_log")
  shown_ns="" closed_ns="" stalled=0
  t0=$(now_ns)
  (cd "$work" && exec "$WINE64" "$program" >>"$work/launcher.log" 2>&1) &
  launcher_pid=$!
  end=$((SECONDS + 60))
  until xdotool search --onlyvisible --name "^$window\$" >/dev/null 2>&1; do
    if ! kill -0 "$launcher_pid" 2>/dev/null || [ $SECONDS -ge $end ]; then
      echo "wizardstart: $row: no wizard" >&2
      e2e_kill "$launcher_pid"
      launcher_pid=""
      return 1
    fi
    sleep 0.02
  done
  t1=$(now_ns)
  shown_ns=$((t1 - t0))
  [ "$row" = floor ] || { drv click "$WIZARD" "Próximo" 10 >/dev/null && drv wait-text "$WIZARD" "Acesso à Internet" 10 >/dev/null; }
  if [ "$row" = silent ]; then
    # The server may take the connection a moment after the window showed.
    for _ in $(seq 50); do [ "$(grep -c '^[0-9]' "$server_log")" -gt "$connections" ] && break; sleep 0.1; done
    [ "$(grep -c '^[0-9]' "$server_log")" -gt "$connections" ] &&
      drv texts "$WIZARD" | grep -q "^Detectando o proxy" && stalled=1
    if [ -n "$shot" ] && [ $stalled = 1 ]; then
      local id geometry
      id=$(xdotool search --onlyvisible --name "^$WIZARD\$" | head -n1)
      geometry=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { printf "%dx%d+%d+%d", w, h, x, y }')
      mkdir -p "$(dirname "$shot")"
      import -window root -crop "$geometry" +repage "$work/shot.png" &&
        convert "$work/shot.png" -strip -define png:exclude-chunks=date,time PNG24:"$shot" &&
        echo "wizardstart: screenshot $shot (window $geometry)" >&2
    fi
  fi
  drv close "$window" >/dev/null
  drv answer "Confirmação" "Sim" 10 >/dev/null
  t0=$(now_ns)
  if e2e_wait_exit "$launcher_pid" 30; then closed_ns=$(($(now_ns) - t0)); fi
  e2e_kill "$launcher_pid"
  launcher_pid=""
  if [ -z "$closed_ns" ]; then  # the Windows process outlives its wine64 starter: end the prefix's
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -p >/dev/null 2>&1
  fi
}

declare -A shown closed hung
e2e_internet_settings direct
start_once warm-up >/dev/null 2>&1
for ((i = 1; i <= runs; i++)); do
  for row in floor direct silent; do
    if [ $row = silent ]; then e2e_internet_settings pac "http://127.0.0.1:$port/wpad.dat"; else e2e_internet_settings direct; fi
    if [ $row = silent ] && [ $i = 1 ]; then start_once $row "$screenshot"; else start_once $row; fi || continue
    shown[$row]+="$(seconds "$shown_ns") "
    if [ -n "$closed_ns" ]; then closed[$row]+="$(seconds "$closed_ns") "; else closed[$row]+="never "; fi
    [ $row != silent ] || hung[$row]+="$stalled "
  done
done

# best median | every value
summary() { tr ' ' '\n' | grep -E '^[0-9.]+$' | sort -n | awk '{ v[NR] = $1 } END {
  if (NR) printf "%5.2f %6.2f", v[1], (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
echo "wizardstart: $(basename "$KIV_E2E_BUILD"), $runs starts a row, seconds (best, median | every start)"
for row in floor direct silent; do
  printf '%-7s start to window shown: %s | %s\n' "$row" "$(summary <<<"${shown[$row]:-}")" "${shown[$row]:-}"
  printf '%-7s cancel to process end: %s | %s\n' "" "$(summary <<<"${closed[$row]:-}")" "${closed[$row]:-}"
done
echo "silent: detection still hanging when the proxy page was read: ${hung[silent]:-} ($(grep -c '^[0-9]' "$server_log") connections to the silent server)"
