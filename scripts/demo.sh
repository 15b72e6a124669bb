#!/usr/bin/env bash
# The demo, in one command on a fresh Debian 12 machine:
#   1. sets the machine up (scripts/setup.sh) and builds the native and win64 builds;
#   2. publishes a small demo client release with kivpublish and serves it with
#      nginx on loopback;
#   3. packs a demo launcher (launcher.conf and its three pictures) with kivpack;
#   4. runs the installation under Wine, driving the setup wizard page by page;
#   5. publishes version 2 of the client and runs the installed launcher: the
#      splash updates the client folder, the client starts and its output lands
#      in the log file.
# It prints what happens and saves screenshots of the wizard, the splash and
# the final state in build/demo/. A real display is used when $DISPLAY works,
# Xvfb otherwise. Everything runs in a Wine prefix of its own (build/demo/prefix).
#
#   scripts/demo.sh [--no-setup] [--no-build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

do_setup=1
do_build=1
for arg in "$@"; do
  case $arg in
    --no-setup) do_setup=0 ;;
    --no-build) do_build=0 ;;
    -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    *) echo "demo: unknown option $arg" >&2; exit 2 ;;
  esac
done

say() { printf '\n\033[1m==> %s\033[0m\n' "$*"; }
info() { printf '    %s\n' "$*"; }

if [ $do_setup = 1 ]; then say "Setting the machine up (scripts/setup.sh)"; "$root/scripts/setup.sh"; fi
if [ $do_build = 1 ]; then
  say "Building: native (tools) and win64 (the launcher, the demo programs)"
  "$root/scripts/build.sh" native
  "$root/scripts/build.sh" win64
fi

# Use a working display when there is one.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then export KIV_E2E_DISPLAY=$DISPLAY; fi
source "$root/tests/e2e/e2elib.sh"
for f in "$E2E_LAUNCHER" "$E2E_BIN/e2e-driver.exe" "$E2E_BIN/e2e-democlient.exe"; do
  [ -f "$f" ] || { echo "demo: $f is missing; build with scripts/build.sh win64" >&2; exit 1; }
done

out=$root/build/demo
rm -rf "$out"
mkdir -p "$out"

started_servers=0
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
kiv_run=${KIV_RUN:-/tmp/kiv-servers}
if [ ! -f "$kiv_run/env" ] || ! port_open "${KIV_HTTP_PORT:-18080}" || ! port_open "${KIV_PROXY_PORT:-18888}"; then
  "$root/scripts/servers.sh" start >/dev/null
  started_servers=1
fi
source "$kiv_run/env"
site=demo
www=$KIV_TEST_WWW/$site/current/win32
baseurl=http://127.0.0.1:$KIV_HTTP_PORT/$site/current/win32

launcher_pid=""
finish() {
  [ -z "$launcher_pid" ] || kill -9 "$launcher_pid" 2>/dev/null || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  e2e_stop_display
  e2e_cleanup_files
  [ $started_servers = 0 ] || "$root/scripts/servers.sh" stop >/dev/null 2>&1 || true
}
trap finish EXIT

PROGRAM=KIV-Demo
WIZARD="KIV Desktop - Setup Wizard"
LDIR="C:\\Program Files\\$PROGRAM"     # the default the wizard proposes
ADIR="C:\\ProgramData\\$PROGRAM"

# --- the client release -----------------------------------------------------------
make_release() {
  local dir=$1 version=$2
  mkdir -p "$dir/app/lib" "$dir/docs"
  cp "$E2E_BIN/e2e-democlient.exe" "$dir/kiv-cliente.exe"
  printf 'biblioteca principal, versão %s\n' "$version" >"$dir/app/lib/core.jar"
  printf 'utilitários\n' >"$dir/app/lib/util.jar"
  printf 'Cliente de demonstração do KIV, versão %s.\n' "$version" >"$dir/docs/LEIA-ME.txt"
  [ "$version" = 1 ] || printf 'Novidades da versão 2.\n' >"$dir/docs/NOVIDADES.txt"
  # Some weight, so that the splash window shows its progress for a moment.
  head -c $((version * 24000000)) /dev/zero | tr '\0' "$version" >"$dir/docs/manual.pdf"
  e2e_tool kivpublish --archive app/lib/libs.kivzip='app/lib/*.jar' "$dir"
}

say "Publishing version 1 of the demo client with kivpublish"
make_release "$out/release-v1" 1 | sed 's/^/    /'
rm -rf "$www" && mkdir -p "$(dirname "$www")" && cp -a "$out/release-v1" "$www"
info "served by nginx at $baseurl"
info "SHA1SUMS:"
sed 's/^/      /' "$www/SHA1SUMS"

say "Packing the demo launcher with kivpack"
e2e_pictures "$out/pictures" KIV
e2e_conf "$out/launcher.conf" "$PROGRAM" "" "$baseurl"
sed 's/^/      /' "$out/launcher.conf"
e2e_pack "$out/kiv-launcher.exe" "$out/launcher.conf" "$out/pictures" | sed 's/^/    /'
info "package: $out/kiv-launcher.exe ($(stat -c %s "$out/kiv-launcher.exe") bytes)"

say "Starting Wine (prefix $out/prefix)"
e2e_display
e2e_prefix "$out/prefix"
# A Wine virtual desktop: Wine draws the window frames itself, so the
# screenshots show title bars also without a window manager.
drv reg-set 64 'HKCU\Software\Wine\Explorer' Desktop Default
drv reg-set 64 'HKCU\Software\Wine\Explorer\Desktops' Default 1024x768
# The desktop process reads it when it starts: restart Wine.
"$WINESERVER" -k
"$WINESERVER" -p </dev/null >/dev/null 2>&1
info "display $DISPLAY"

shot() {
  local file=$out/$1.png
  if [ -n "${KIV_E2E_DISPLAY:-}" ]; then
    import -display "$DISPLAY" -window "Default - Wine desktop" "$file" 2>/dev/null || e2e_screenshot "$file"
  else
    e2e_screenshot "$file"
    mogrify -crop 1024x768+0+0 +repage "$file" 2>/dev/null || true
  fi
  info "screenshot: build/demo/$1.png"
}
fail() { echo "demo: $*" >&2; shot failure; exit 1; }

# --- installation ------------------------------------------------------------------
say "Installing: the packed launcher runs from the download folder and shows the setup wizard"
e2e_start "$out/launcher-install.log" "$out" "$(e2e_win "$out/kiv-launcher.exe")"
launcher_pid=$E2E_PID
drv wait-window "$WIZARD" 60 || fail "the wizard did not appear"
drv wait-text "$WIZARD" "Bem vindo" 10 || true
info "page 0: welcome"
shot wizard-0-welcome
drv click "$WIZARD" "Próximo" 10
drv wait-text "$WIZARD" "Acesso à Internet" 10 || fail "no proxy page"
info "page 1: Internet access — no proxy"
shot wizard-1-proxy
drv click "$WIZARD" "Próximo" 10
drv wait-text "$WIZARD" "Parâmetros de Instalação" 30 || fail "no install folder page (launcher version check)"
info "page 2: install folder $(drv text "$WIZARD" '#0'), desktop icon on"
shot wizard-2-folder
drv click "$WIZARD" "Próximo" 10
if drv wait-window "Confirmação" 3 2>/dev/null; then
  info "question: $(drv answer "Confirmação" "Sim" 5 | tr '\n' ' ')→ Sim"
fi
drv wait-text "$WIZARD" "Sumário da instalação" 10 || fail "no summary page"
info "page 3: summary"
drv text "$WIZARD" memo#0 | tr -d '\r' | sed 's/^/      | /'
shot wizard-3-summary
drv click "$WIZARD" "Instalar" 10
info "page 4: installing..."
drv wait-text "$WIZARD" "Instalando a aplicação." 10 && shot wizard-4-progress || true
drv wait-text "$WIZARD" "Clique em \"Finalizar\"" 120 || fail "the installation did not finish"
info "page 5: report"
drv text "$WIZARD" memo#0 | tr -d '\r' | sed 's/^/      | /'
shot wizard-5-report
drv click "$WIZARD" "Finalizar" 10
e2e_wait_exit "$launcher_pid" 30 || fail "the installer did not end"
launcher_pid=""

say "What the installation left"
info "registry (32-bit view) HKLM\\Software\\$PROGRAM:"
info "  LauncherInstallDir = $(drv reg-get 32 "HKLM\\Software\\$PROGRAM" LauncherInstallDir 2>&1)"
info "  AppInstallDir      = $(drv reg-get 32 "HKLM\\Software\\$PROGRAM" AppInstallDir 2>&1)"
for folder in 23 25; do
  lnk="$(drv folder $folder)\\$PROGRAM.lnk"
  info "shortcut $lnk:"
  drv lnk "$lnk" 2>&1 | sed 's/^/        /'
done
info "client folder $ADIR:"
(cd "$(e2e_unix "$ADIR")" && find . -type f | sort | sed 's/^/        /')

# --- first start -------------------------------------------------------------------
say "Publishing version 2 (one file changed, one new) and starting the installed launcher"
make_release "$out/release-v2" 2 >/dev/null 2>&1
rm -rf "$www" && cp -a "$out/release-v2" "$www"
export KIV_DEMO_SECONDS=6
e2e_start "$out/launcher-run.log" "$(e2e_unix "$LDIR")" "$LDIR\\kiv-launcher.exe"
launcher_pid=$E2E_PID
if drv wait-window UpdaterForm 60; then
  shot splash
  info "splash window: $(drv texts UpdaterForm | tr '\n' ' ')"
fi
drv wait-window "KIV Demo Client" 60 || fail "the demo client did not start"
info "the client runs"
shot final-client
e2e_wait_exit "$launcher_pid" 60 || fail "the launcher did not end after the client"
launcher_pid=""
shot final-desktop

say "Result"
info "client folder after the update:"
(cd "$(e2e_unix "$ADIR")" && find . -type f | sort | sed 's/^/        /')
info "log file $ADIR\\log\\kiv-launcher.log (the client's output):"
sed 's/^/      | /' "$(e2e_unix "$ADIR")/log/kiv-launcher.log" 2>/dev/null || info "(no log file)"
info "screenshots in build/demo/:"
(cd "$out" && ls -1 ./*.png | sed 's|^\./|        |')
say "Demo finished"
