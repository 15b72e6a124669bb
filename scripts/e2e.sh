#!/usr/bin/env bash
# End-to-end tests of the win64 build under Wine in Xvfb.
#
# A release of a test client is published with kivpublish and served by nginx
# on loopback; the launcher is packed with kivpack; each scenario runs the
# packed launcher under wine64 (in a copy of the project's Wine prefix, cleaned
# between scenarios), drives its windows with tests/e2e's driver and checks
# files, the registry (32-bit view), shortcut files and the client's log
# afterwards. Each scenario prints PASS or FAIL with the reasons; on a failure
# a screenshot and the window list go to
# build/e2e-artifacts/. Every wait has a time-out and every process a scenario
# starts is ended with it. Exit status: 0 when every scenario passed.
#
#   scripts/e2e.sh [scenario ...]     scenarios: tests/e2e/scenarios.txt
#   KIV_E2E_JOBS=N scripts/e2e.sh     N runs side by side (tests/e2e/shards.sh)
# Builds: uses build/win64 (runs scripts/build.sh win64 when the programs are
# missing) and the native kivpack/kivpublish of build/native when present.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case "${1:-}" in -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;; esac
source "$root/tests/e2e/e2elib.sh"

if [ -z "${KIV_E2E_BUILD:-}" ] &&
  { [ ! -f "$E2E_LAUNCHER" ] || [ ! -f "$E2E_BIN/e2e-driver.exe" ] || [ ! -f "$E2E_BIN/e2e-client.exe" ]; }; then
  "$root/scripts/build.sh" win64 || echo "e2e: the win64 build failed; running what there is"
fi
if [ ! -f "$E2E_BIN/e2e-driver.exe" ] || [ ! -f "$E2E_BIN/e2e-client.exe" ]; then
  echo "e2e: the test programs are not built in $E2E_BIN"
  exit 1
fi

if [ -z "${KIV_E2E_SHARD:-}" ] && [ "${KIV_E2E_JOBS:-1}" -gt 1 ]; then
  exec "$root/tests/e2e/shards.sh" "$@"
fi

# A shard of a side-by-side run keeps its folders apart from the others'.
work=$root/build/e2e${KIV_E2E_SHARD:+-shard-$KIV_E2E_SHARD}
# The prefix copy, where the installations go: below $KIV_E2E_PREFIX_BASE when
# set (scripts/test.sh puts it in memory), else in $work.
prefix=${KIV_E2E_PREFIX_BASE:-$work}/prefix${KIV_E2E_SHARD:+-$KIV_E2E_SHARD}
artifacts=$root/build/e2e-artifacts${KIV_E2E_SHARD:+/shard-$KIV_E2E_SHARD}
rm -rf "$work" "$artifacts"
mkdir -p "$work" "$artifacts"

# --- servers -------------------------------------------------------------------
started_servers=0
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
kiv_run=${KIV_RUN:-/tmp/kiv-servers}
if [ ! -f "$kiv_run/env" ] || ! port_open "${KIV_HTTP_PORT:-18080}" || ! port_open "${KIV_PROXY_PORT:-18888}"; then
  "$root/scripts/servers.sh" start >/dev/null || { echo "e2e: cannot start the test servers"; exit 1; }
  started_servers=1
fi
source "$kiv_run/env"
site=e2e-$$
www=$KIV_TEST_WWW/$site/current/win32
baseurl=http://127.0.0.1:$KIV_HTTP_PORT/$site/current/win32
access_log=$KIV_RUN/nginx/access.log
proxy_log=$KIV_RUN/tinyproxy/tinyproxy.log
stop_server_pid=""

nginx_up() { (exec 3<>"/dev/tcp/127.0.0.1/$KIV_HTTP_PORT") 2>/dev/null; }
nginx_start() { nginx_up || "$root/scripts/servers.sh" start-nginx >/dev/null; }
nginx_stop() { "$root/scripts/servers.sh" stop-nginx >/dev/null; }

finish() {
  e2e_kill "${E2E_PID:-}"
  [ -z "$stop_server_pid" ] || kill "$stop_server_pid" 2>/dev/null || true
  nginx_start || true
  "$WINESERVER" -k >/dev/null 2>&1 || true
  rm -rf "$prefix"   # 700 MB; the artifacts stay
  e2e_stop_display
  e2e_cleanup_files
  rm -rf "${KIV_TEST_WWW:?}/$site"
  [ $started_servers = 0 ] || "$root/scripts/servers.sh" stop >/dev/null 2>&1 || true
}
trap finish EXIT

# --- the product under test --------------------------------------------------------
PROGRAM=KIV-E2E
PUBLISHER=KivE2E
REGKEY="HKLM\\Software\\$PUBLISHER\\$PROGRAM"
WIZARD="KIV Desktop - Setup Wizard"
PROXYWIN="KIV Desktop - Configuração de Proxy"
SPLASH=UpdaterForm
LDIR='C:\KIV E2E\Launcher'          # launcher folder typed into the wizard
ADIR="C:\\ProgramData\\$PROGRAM"    # client folder: the default (common application data)
LEXE="$LDIR\\kiv-launcher.exe"
MSG_SERVER="Não foi possível estabelecer comunicação com o KIV Server. Deseja rever as configurações ?"

# Two releases of the test client: v2 changes two files (one small, one of 2 MB) and drops one.
make_release() {
  local dir=$1 version=$2
  mkdir -p "$dir/app/lib" "$dir/data"
  cp "$E2E_BIN/e2e-client.exe" "$dir/kiv-cliente.exe"
  [ -f "$work/core.jar" ] || head -c 300000 /dev/urandom >"$work/core.jar"
  [ -f "$work/util.jar" ] || head -c 120000 /dev/urandom >"$work/util.jar"
  cp "$work/core.jar" "$work/util.jar" "$dir/app/lib/"
  printf 'conteúdo da versão %s\n' "$version" >"$dir/data/changed.txt"
  head -c 2000000 /dev/zero | tr '\0' 'k' >"$dir/data/big.bin"
  printf 'arquivo estável\n' >"$dir/data/stable.txt"
  [ "$version" = 2 ] || printf 'será removido na versão 2\n' >"$dir/data/obsolete.txt"
  [ "$version" = 1 ] || printf 'v2\n' >>"$dir/data/big.bin"
  e2e_publish --archive app/lib/libs.kivzip='app/lib/*.jar' "$dir"
}

serve() {  # serve v1|v2
  [ -d "$work/published-$1" ] || return 0
  rm -rf "$www"
  mkdir -p "$(dirname "$www")"
  cp -a "$work/published-$1" "$www"
}

# --- scenario framework ---------------------------------------------------------------
declare -a results=()
scenario=""
# Failures go to a file: "fail" also runs inside "$(...)", whose variables die with it.
fail_file=$work/failures

fail() { printf '%s\n' "$*" >>"$fail_file"; }
failed() { [ -s "$fail_file" ]; }
# check <reason> <command...>: records a failure when the command fails.
check() {
  local reason=$1
  shift
  "$@" >/dev/null 2>&1 || fail "$reason"
}
# must <reason> <command...>: like check, but the scenario cannot go on without it.
must() {
  local reason=$1 out
  shift
  if ! out=$("$@" 2>&1); then
    fail "$reason${out:+ ($(printf '%s' "$out" | tail -n 3 | tr '\n' ' '))}"
    return 1
  fi
  printf '%s' "$out"
}
contains() { [[ $1 == *"$2"* ]]; }
file_has() { [ -f "$1" ] && grep -qF -- "$2" "$1"; }
lines_since() { tail -n +"$(($2 + 1))" "$1" 2>/dev/null; }
count_lines() { wc -l <"$1" 2>/dev/null || echo 0; }

app_unix() { e2e_unix "$ADIR"; }
launcher_unix() { e2e_unix "$LDIR"; }
control() { printf '%s\n' "$*" >"$(app_unix)/client-control.log"; }
client_runs() { grep -c '^run pid=' "$(app_unix)/client-calls.log" 2>/dev/null || echo 0; }

# Starts the launcher by a Windows path from a Unix folder (its working folder).
start_launcher() {
  local winpath=$1 cwd=${2:-$work}
  e2e_start "$artifacts/$scenario-launcher.log" "$cwd" "$winpath"
  LAUNCHER_PID=$E2E_PID
}

# Waits for the launcher to end; any of the named windows appearing meanwhile is a failure.
wait_launcher_exit() {
  local seconds=$1 title
  shift
  local end=$((SECONDS + seconds))
  while kill -0 "$LAUNCHER_PID" 2>/dev/null; do
    for title in "$@"; do
      if drv exists "$title"; then
        fail "unexpected window \"$title\": $(drv texts "$title" | tr '\n' ' ')"
        return 1
      fi
    done
    if [ $SECONDS -ge $end ]; then
      fail "the launcher did not end within ${seconds}s"
      return 1
    fi
    sleep 0.3
  done
  wait "$LAUNCHER_PID" 2>/dev/null || true
  return 0
}

# Ends whatever a scenario left running and removes what an installation leaves.
reset_state() {
  e2e_kill "${LAUNCHER_PID:-}"
  LAUNCHER_PID=""
  drv kill kiv-launcher.exe >/dev/null 2>&1
  drv kill kiv-cliente.exe >/dev/null 2>&1
  [ -z "$stop_server_pid" ] || { kill "$stop_server_pid" 2>/dev/null; wait "$stop_server_pid" 2>/dev/null; }
  stop_server_pid=""
  nginx_start
  rm -rf "$(e2e_unix 'C:\KIV E2E')" "$(app_unix)" "$(e2e_unix "C:\\Program Files\\$PROGRAM")"
  rm -f "$(e2e_unix "$programs_dir\\$PROGRAM.lnk")" "$(e2e_unix "$desktop_dir\\$PROGRAM.lnk")"
  drv reg-delete 32 "HKLM\\Software\\$PUBLISHER" >/dev/null 2>&1
  drv reg-delete 64 "HKLM\\Software\\$PUBLISHER" >/dev/null 2>&1
  drv reg-delete 32 "$UNINSTALL_KEY" >/dev/null 2>&1
  user_reset_state
  serve v1
}

# The installed state as the installer leaves it, made without the wizard, so
# that the update-and-run scenarios do not depend on the installation scenario.
seed_install() {
  local l a
  l=$(launcher_unix)
  a=$(app_unix)
  mkdir -p "$l" "$a"
  cp "$work/kiv-launcher.exe" "$l/kiv-launcher.exe"
  (cd "$work/published-v1" && find . -type f ! -name VERSAOINFO ! -name '*.kivzip' -print0 |
    xargs -0 -I{} cp --parents {} "$a/")
  drv reg-set 32 "$REGKEY" LauncherInstallDir "$LDIR" && drv reg-set 32 "$REGKEY" AppInstallDir "$ADIR"
}

run_scenario() {
  local name=$1 fn=$2 title=$3 started=$SECONDS
  scenario=$name
  : >"$fail_file"
  reset_state
  printf '%s\n' "---- $name: $title"
  "$fn"
  if failed; then
    e2e_screenshot "$artifacts/$name.png"
    drv windows --all >"$artifacts/$name-windows.txt" 2>&1
    for t in "$WIZARD" "$PROXYWIN" "$SPLASH" "$PROGRAM" "Confirmação" "Erro" "Atenção"; do
      drv exists "$t" && { echo "== $t"; drv read "$t"; } >>"$artifacts/$name-windows.txt" 2>&1
    done
    [ -f "$(app_unix)/client-calls.log" ] && cp "$(app_unix)/client-calls.log" "$artifacts/$name-client-calls.log"
  fi
  reset_state >/dev/null 2>&1
  if ! failed; then
    printf 'PASS %s (%ss)\n' "$name" $((SECONDS - started))
    results+=("PASS $name")
  else
    printf 'FAIL %s (%ss)\n' "$name" $((SECONDS - started))
    sed 's/^/     - /' "$fail_file"
    grep -F " $name rc=" "$artifacts/silent-exits.log" 2>/dev/null | sed 's/^/     ! a Wine program ended saying nothing: /'
    results+=("FAIL $name")
  fi
}

# --- scenario 0: the driver on a window of its own -----------------------------------------
s_selftest() {
  local w="E2E Test Window" out
  e2e_start "$artifacts/selftest.log" "$work" "$E2E_BIN/e2e-testwindow.exe"
  LAUNCHER_PID=$E2E_PID
  must "test window did not show" drv wait-window "$w" 30 >/dev/null || return
  check "click on the default button not seen" eval 'drv click "$w" "Próximo" && drv wait-text "$w" "Cliques: 1" 5'
  check "a hidden button must not be clickable" eval '! drv click "$w" "Instalar" 0.5'
  check "a disabled button must not be clickable" eval '! drv click "$w" "Desativado" 0.5'
  out=$(drv type "$w" Servidor 127.0.0.1)
  [ "$out" = 127.0.0.1 ] || fail "typing into the edit beside \"Servidor\" gave \"$out\""
  out=$(drv type "$w" Porta 80a.81234)
  [ "$out" = 80812 ] || fail "typing into the digits-only edit gave \"$out\" (want 80812)"
  out=$(drv type "$w" "Instalar em:" 'C:\KIV E2E\Lançador')
  [ "$out" = 'C:\KIV E2E\Lançador' ] || fail "typing into the edit below \"Instalar em:\" gave \"$out\""
  drv click "$w" "Configuração manual de proxy" >/dev/null && sleep 0.3
  [ "$(drv checked "$w" "Configuração manual de proxy")/$(drv checked "$w" "Sem proxy")" = 1/0 ] ||
    fail "radio group did not switch"
  drv click "$w" "Perguntar" >/dev/null
  out=$(drv answer "Confirmação" "Não" 10)
  contains "$out" "Deseja continuar?" || fail "dialog text not read: $out"
  check "dialog answer not seen" drv wait-text "$w" "answer Não" 5
  check "memo not read" eval 'drv text "$w" memo#0 | tr -d "\\r" | grep -qx "clicked Próximo"'
  check "progress position not read" eval 'drv read "$w" | grep -q "pos=42"'
  drv close "$w" >/dev/null
  check "close question not answered" drv answer "Confirmação" "Sim" 10
  e2e_wait_exit "$LAUNCHER_PID" 15 || fail "test window did not end after its close box"
  drv lnk-write 'C:\e2e-selftest.lnk' "$LEXE" "$LDIR\\" "$LDIR\\$PROGRAM.ico" >/dev/null
  out=$(drv lnk 'C:\e2e-selftest.lnk')
  contains "$out" "target=$LEXE" && contains "$out" "icon=$LDIR\\$PROGRAM.ico" || fail "shortcut reader: $out"
  rm -f "$(e2e_unix 'C:\e2e-selftest.lnk')"
  drv reg-set 32 "$REGKEY" Probe 'valor ç' >/dev/null
  [ "$(drv reg-get 32 "$REGKEY" Probe)" = 'valor ç' ] || fail "registry 32-bit view not read back"
  drv reg-get 64 "$REGKEY" Probe >/dev/null 2>&1 && fail "the 32-bit view leaked into the 64-bit view"
}

# --- scenario 1: fresh installation through the six pages ---------------------------------
s_install() {
  local out summary report expected
  start_launcher "$(e2e_win "$work/kiv-launcher.exe")"
  must "the wizard did not appear" drv wait-window "$WIZARD" 60 >/dev/null || return
  check "welcome page text missing" drv wait-text "$WIZARD" "Bem vindo ao assistente de instalação do KIV." 10
  check "version label missing" drv wait-text "$WIZARD" "v1.0" 5
  e2e_screenshot "$artifacts/install-0-welcome.png"
  must "page 0 → 1" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  must "proxy page not shown" drv wait-text "$WIZARD" "Acesso à Internet" 10 >/dev/null || return
  [ "$(drv checked "$WIZARD" "Sem proxy")" = 1 ] || fail "\"Sem proxy\" is not selected on the proxy page"
  e2e_screenshot "$artifacts/install-1-proxy.png"
  must "page 1 → 2" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  out=$(drv wait-any 30 "Erro" "Confirmação" 2>/dev/null)
  if [ -n "$out" ]; then
    fail "dialog after the proxy page: $out: $(drv texts "$out" | tr '\n' ' ')"
    return
  fi
  must "install folder page not shown" drv wait-text "$WIZARD" "Parâmetros de Instalação" 30 >/dev/null || return
  out=$(drv type "$WIZARD" "Instalar em:" "$LDIR" 2>/dev/null || drv type "$WIZARD" "#0" "$LDIR")
  [ "$out" = "$LDIR" ] || { fail "install folder edit holds \"$out\""; return; }
  [ "$(drv checked "$WIZARD" "Criar um ícone na área de trabalho.")" = 1 ] ||
    fail "the desktop icon option is not checked by default"
  e2e_screenshot "$artifacts/install-2-folder.png"
  must "page 2 → 3" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  out=$(must "no question about the missing folder" drv answer "Confirmação" "Sim" 10) || return
  contains "$out" "Pasta \"$LDIR\" não existe. Deseja criá-la?" || fail "folder question reads: $out"
  must "summary page not shown" drv wait-text "$WIZARD" "Sumário da instalação" 10 >/dev/null || return
  summary=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  expected=$(printf '%s\n' "Baixar aplicação de: " $'\t'"$baseurl" "" "Instalar lançador na pasta: " \
    $'\t'"$LDIR" "" "Instalar aplicação na pasta: " $'\t'"$ADIR" "" "Criar entradas no menu do sistema; " \
    "" "Criar ícone na área de trabalho; " "" "Sem proxy")
  [ "${summary%$'\n'}" = "$expected" ] || fail "summary differs: $(diff <(echo "$expected") <(echo "${summary%$'\n'}") | tr '\n' '|')"
  e2e_screenshot "$artifacts/install-3-summary.png"
  must "Instalar" drv click "$WIZARD" "Instalar" 10 >/dev/null || return
  local end=$((SECONDS + 120)) seen=""
  while [ $SECONDS -lt $end ]; do
    if drv wait-text "$WIZARD" "Clique em \"Finalizar\" para encerrar o instalador." 1 2>/dev/null; then seen=report; break; fi
    for t in Erro Confirmação; do drv exists "$t" && { seen=$t; break 2; }; done
  done
  case "$seen" in
    report) ;;
    "") fail "no report page within 120s"; return ;;
    *) fail "dialog \"$seen\" during the installation: $(drv texts "$seen" | tr '\n' ' ')"; return ;;
  esac
  # The report page fills its memo as it is shown: read it until the whole
  # ending is there (a read between the page's clear and its last line would
  # see a part), then judge the text read last.
  local ending read_end=$((SECONDS + 10))
  ending="$(printf -- '-%.0s' $(seq 62))"$'\n'"Aplicação instalada com sucesso!"$'\n\n'"Clique em \"Finalizar\" para encerrar o instalador."
  report=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  while ! contains "$report" "$ending" && [ $SECONDS -lt $read_end ]; do
    sleep 0.5
    report=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  done
  e2e_screenshot "$artifacts/install-5-report.png"
  contains "$report" "$ending" ||
    fail "report does not end with the success lines: $(printf '%s' "$report" | tail -n 4 | tr '\n' '|')"
  must "Finalizar" drv click "$WIZARD" "Finalizar" 10 >/dev/null || return
  wait_launcher_exit 30 "Confirmação" "Erro"

  # What the installation left.
  cmp -s "$work/kiv-launcher.exe" "$(launcher_unix)/kiv-launcher.exe" || fail "launcher copy is not byte-identical"
  e2e_authenticode_verify "$(launcher_unix)/kiv-launcher.exe" "$work/codesign" >/dev/null 2>&1 ||
    fail "the installed launcher copy does not verify with osslsigncode"
  out=$(e2e_compare_folder "$work/published-v1" "$(app_unix)") || fail "client folder: $(echo "$out" | tr '\n' ' ')"
  [ "$(drv reg-get 32 "$REGKEY" LauncherInstallDir 2>&1)" = "$LDIR" ] ||
    fail "registry LauncherInstallDir (32-bit view): $(drv reg-get 32 "$REGKEY" LauncherInstallDir 2>&1)"
  [ "$(drv reg-get 32 "$REGKEY" AppInstallDir 2>&1)" = "$ADIR" ] ||
    fail "registry AppInstallDir (32-bit view): $(drv reg-get 32 "$REGKEY" AppInstallDir 2>&1)"
  local ico="$LDIR\\$PROGRAM.ico"
  [ "$(head -c 4 "$(e2e_unix "$ico")" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 00000100 ] ||
    fail "no icon file $ico"
  local lnk
  for lnk in "$programs_dir\\$PROGRAM.lnk" "$desktop_dir\\$PROGRAM.lnk"; do
    out=$(drv lnk "$lnk" 2>&1) || { fail "shortcut $lnk: $out"; continue; }
    contains "$out" "target=$LEXE"$'\n' || fail "shortcut $lnk target: $(echo "$out" | grep target=)"
    contains "$out" "workdir=$LDIR"$'\n' || contains "$out" "workdir=$LDIR\\"$'\n' ||
      fail "shortcut $lnk working folder: $(echo "$out" | grep workdir=)"
    contains "$out" "icon=$ico"$'\n' || fail "shortcut $lnk icon: $(echo "$out" | grep icon=)"
  done
  [ ! -e "$(app_unix)/app/conf/proxy.properties" ] || fail "a proxy file was written without a proxy"
  [ ! -e "$(app_unix)/client-calls.log" ] || fail "the installer started the client"
}

# --- scenario 2: first start: update, run, exit codes 2, 0 and 1 ---------------------------
s_firststart() {
  local a out mark
  seed_install || { fail "cannot seed the installed state"; return; }
  a=$(app_unix)
  mkdir -p "$a/app/conf" "$a/app/bd" "$a/log"
  echo user >"$a/app/conf/user.properties"
  echo base >"$a/app/bd/base.dat"
  echo old >"$a/log/old.txt"
  echo notes >"$a/notas.log"
  serve v2
  control 2 0
  mark=$(count_lines "$access_log")
  start_launcher "$LEXE" "$(launcher_unix)"
  if drv wait-window "$SPLASH" 30 >/dev/null 2>&1; then
    e2e_screenshot "$artifacts/firststart-splash.png"
  else
    fail "the splash window did not show"
  fi
  wait_launcher_exit 90 "$PROGRAM" "Erro" "Confirmação" "$WIZARD" || return
  cmp -s "$work/published-v2/data/changed.txt" "$a/data/changed.txt" || fail "the changed file was not replaced"
  [ ! -e "$a/data/obsolete.txt" ] || fail "the obsolete file was not deleted"
  for f in app/conf/user.properties app/bd/base.dat log/old.txt notas.log; do
    [ -f "$a/$f" ] || fail "ignored file $f was deleted"
  done
  out=$(e2e_compare_folder "$work/published-v2" "$a" app/conf/user.properties app/bd/base.dat log/old.txt notas.log \
    client-calls.log client-control.log log/kiv-launcher.log log/kiv-launcher-updates.log) ||
    fail "client folder: $(echo "$out" | tr '\n' ' ')"
  [ -s "$a/log/kiv-launcher-updates.log" ] || fail "the launcher wrote no update log"
  [ "$(client_runs)" = 2 ] || fail "client started $(client_runs) times, want 2 (exit code 2, then 0)"
  local calls=$a/client-calls.log
  [ "$(grep -c '^argc=3$' "$calls")" = 2 ] || fail "client did not get three arguments: $(grep -E '^(argc|arg)=' "$calls" | tr '\n' ' ')"
  [ "$(grep -c "^arg=treinamento$" "$calls")" = 2 ] &&
    [ "$(grep -c "^arg=https://127.0.0.1:$KIV_HTTP_PORT/kiv-servico$" "$calls")" = 2 ] &&
    [ "$(grep -c "^arg=http://127.0.0.1:$KIV_HTTP_PORT/cliente/mapakiv$" "$calls")" = 2 ] ||
    fail "client arguments differ: $(grep '^arg=' "$calls" | tr '\n' ' ')"
  grep -qxF "exe=$ADIR\\kiv-cliente.exe" "$calls" || fail "client path: $(grep '^exe=' "$calls" | head -1)"
  grep -qxF "cwd=$LDIR" "$calls" || fail "client working folder: $(grep '^cwd=' "$calls" | head -1) (want the launcher's)"
  local log=$a/log/kiv-launcher.log
  for want in "stdout: pid .* action 2" "stderr: pid .* action 2" "stdout: pid .* action 0" "stderr: pid .* action 0"; do
    grep -q "e2e client $want" "$log" 2>/dev/null || fail "log file lacks \"$want\""
  done
  local sums
  sums=$(lines_since "$access_log" "$mark" | grep -c "GET /$site/current/win32/SHA1SUMS[? ]")
  [ "$sums" = 2 ] || fail "SHA1SUMS fetched $sums times, want 2 (one update per pass)"

  # Exit code 1: the start-failure dialog.
  control 1
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no start-failure dialog" drv answer "$PROGRAM" "OK" 90) || return
  contains "$out" "Não foi possivel iniciar a aplicação. Erro: AppExitCode 1" || fail "start-failure dialog reads: $out"
  wait_launcher_exit 20 "$PROGRAM" "Erro"
  [ "$(client_runs)" = 3 ] || fail "client runs after exit code 1: $(client_runs), want 3"
}

# --- scenario 3: server unreachable, the proxy window, then "Não" ----------------------------
s_proxy() {
  local out mark a
  seed_install || { fail "cannot seed the installed state"; return; }
  a=$(app_unix)
  control 0 0
  nginx_stop
  mark=$(count_lines "$proxy_log")
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no question about the server" drv answer "Confirmação" "Sim" 60) || return
  contains "$out" "$MSG_SERVER" || fail "server question reads: $out"
  must "the proxy window did not open" drv wait-window "$PROXYWIN" 20 >/dev/null || return
  e2e_screenshot "$artifacts/proxy-window.png"
  nginx_start || fail "nginx did not start again"
  must "manual proxy option" drv click "$PROXYWIN" "Configuração manual de proxy" 10 >/dev/null || return
  sleep 0.3
  drv type "$PROXYWIN" Servidor 127.0.0.1 >/dev/null
  drv type "$PROXYWIN" Porta "$KIV_PROXY_PORT" >/dev/null
  drv type "$PROXYWIN" "Usuário" "$KIV_PROXY_USER" >/dev/null
  drv type "$PROXYWIN" Senha "$KIV_PROXY_PASSWORD" >/dev/null
  drv read "$PROXYWIN" | grep -q $'^Edit\t.*\tpassword\t' || fail "the password edit does not hide what is typed"
  must "Confirmar" drv click "$PROXYWIN" "Confirmar" 10 >/dev/null || return
  wait_launcher_exit 90 "Erro" "Confirmação" "$PROGRAM" "Atenção" || return
  lines_since "$proxy_log" "$mark" | grep -q "/$site/current/win32/SHA1SUMS" ||
    fail "the proxy's log shows no request for SHA1SUMS"
  local want
  want=$(printf 'servidor=127.0.0.1\r\nporta=%s\r\nusuario=%s\r\nsenha=%s\r\n' "$KIV_PROXY_PORT" "$KIV_PROXY_USER" \
    "$(printf '%s' "$KIV_PROXY_PASSWORD" | base64 -w0)")
  [ "$(cat "$a/app/conf/proxy.properties" 2>/dev/null)" = "$want" ] ||
    fail "proxy.properties: $(od -c "$a/app/conf/proxy.properties" 2>&1 | head -5 | tr '\n' ' ')"
  [ "$(client_runs)" = 1 ] || fail "client started $(client_runs) times after the proxy round trip, want 1"

  # Second run: "Não" starts the client from its local copy.
  nginx_stop
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no question about the server (second run)" drv answer "Confirmação" "Não" 60) || return
  wait_launcher_exit 60 "Erro" "Confirmação" "$PROXYWIN" "$PROGRAM" || return
  [ "$(client_runs)" = 2 ] || fail "\"Não\" did not start the client from its local copy"
  [ -f "$a/app/conf/proxy.properties" ] || fail "the proxy file was removed although the proxy is still set"
  nginx_start
}

# --- scenario 4: the server names another launcher version -----------------------------------
s_version() {
  local out
  printf 'launcherVersion2.0\n' >"$www/VERSAOINFO"
  start_launcher "$(e2e_win "$work/kiv-launcher.exe")"
  must "the wizard did not appear" drv wait-window "$WIZARD" 60 >/dev/null || return
  must "page 0 → 1" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  must "proxy page not shown" drv wait-text "$WIZARD" "Acesso à Internet" 10 >/dev/null || return
  must "page 1 → 2" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  out=$(must "no question about the outdated launcher" drv answer "Confirmação" "Não" 30) || return
  contains "$out" "O programa de instalação do Talvor KIV está desatualizado." &&
    contains "$out" "É recomendado o download do instalador mais recente." &&
    contains "$out" "Deseja continuar com a versão desatualizada ?" || fail "outdated-launcher question reads: $out"
  wait_launcher_exit 20 "Confirmação" "Erro"
  drv reg-get 32 "$REGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "something was registered"
  [ ! -e "$(e2e_unix "C:\\Program Files\\$PROGRAM")" ] || fail "something was installed"
}

# --- scenario 5: UniqueInstance with the client already running --------------------------
s_unique() {
  local out mark client_pid a
  seed_install || { fail "cannot seed the installed state"; return; }
  a=$(app_unix)
  control stay:120 0
  e2e_start "$artifacts/unique-client.log" "$a" "$ADIR\\kiv-cliente.exe"
  client_pid=$E2E_PID
  must "the running copy did not start" drv wait-proc kiv-cliente.exe 30 >/dev/null || { e2e_kill $client_pid; return; }
  mark=$(count_lines "$access_log")
  start_launcher "$LEXE" "$(launcher_unix)"
  if ! drv wait-window "$PROGRAM" 60 >/dev/null 2>&1; then
    fail "no question about the running client"
    e2e_kill $client_pid
    return
  fi
  local early
  early=$(lines_since "$access_log" "$mark" | grep -c "SHA1SUMS[? ]")
  [ "$early" = 0 ] || fail "the update ran before the question ($early SHA1SUMS requests)"
  out=$(drv answer "$PROGRAM" "Sim" 5)
  contains "$out" "Já existe uma instância do $PROGRAM sendo executada. Deseja encerrá-la?" ||
    fail "running-instance question reads: $out"
  e2e_wait_exit "$client_pid" 20 || fail "the running copy was not ended"
  e2e_kill "$client_pid"
  wait_launcher_exit 90 "Erro" "Confirmação" "$PROGRAM" || return
  [ "$(client_runs)" = 2 ] || fail "client runs: $(client_runs), want 2 (the running copy and the new start)"
  lines_since "$access_log" "$mark" | grep -q "SHA1SUMS[? ]" || fail "no update after the question"
}

# --- scenario 6: a download fails mid-update ---------------------------------------------------
s_abort() {
  local out a before after
  seed_install || { fail "cannot seed the installed state"; return; }
  a=$(app_unix)
  control 0
  serve v2
  before=$(cd "$a" && find . -type f ! -name SHA1SUMS ! -name ".kiv*" ! -name "kiv-launcher-updates*.log" | sort)
  nginx_stop
  python3 "$root/tests/e2e/stopserver.py" --port "$KIV_HTTP_PORT" --root "$KIV_TEST_WWW" --cut data/big.bin \
    --log "$artifacts/abort-server.log" --lifetime 120 &
  stop_server_pid=$!
  for _ in $(seq 50); do nginx_up && break; sleep 0.1; done
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no update error dialog" drv answer "Erro" "Desistir" 90) || return
  contains "$out" "Não foi possivel completar a atualização do sistema.  Erro: EDownloadFailed" ||
    fail "update error dialog reads: $out"
  wait_launcher_exit 30 "Erro" "Confirmação" "$PROGRAM" || return
  grep -q "^cut " "$artifacts/abort-server.log" || fail "the download was not cut off (server log)"
  [ "$(client_runs)" = 0 ] || fail "the client was started after \"Desistir\""
  grep -q "EDownloadFailed" "$a/log/kiv-launcher-updates.log" 2>/dev/null ||
    fail "the update log does not name the failed download"
  cmp -s "$work/published-v1/data/big.bin" "$a/data/big.bin" || fail "data/big.bin is not the old file"
  after=$(cd "$a" && find . -type f ! -name SHA1SUMS ! -name ".kiv*" ! -name "kiv-launcher-updates*.log" \
    ! -name client-control.log | sort)
  [ "$after" = "$(printf '%s\n' "$before" | grep -v '^./client-control.log$')" ] ||
    fail "files appeared or vanished: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | tr '\n' ' ')"
  local digest path ok
  while read -r digest path; do
    [ -f "$a/$path" ] || continue
    ok=$(sha1sum "$a/$path" | cut -c1-40)
    grep -q "^$ok $path\$" <(e2e_sums "$work/published-v1/SHA1SUMS"; e2e_sums "$work/published-v2/SHA1SUMS") ||
      fail "half-written file: $path"
  done < <(e2e_sums "$work/published-v2/SHA1SUMS")
}

# --- scenario 7: started from a copy elsewhere or by another letter case ---------------------
s_copy() {
  seed_install || { fail "cannot seed the installed state"; return; }
  local copy='C:\KIV E2E\Copia'
  mkdir -p "$(e2e_unix "$copy")"
  cp "$work/kiv-launcher.exe" "$(e2e_unix "$copy")/kiv-launcher.exe"
  local how path
  for how in copy case; do
    if [ $how = copy ]; then path="$copy\\kiv-launcher.exe"; else path=$(printf '%s' "$LEXE" | tr 'A-Z' 'a-z'); fi
    start_launcher "$path" "$(launcher_unix)"
    if ! drv wait-window "$WIZARD" 60 >/dev/null 2>&1; then
      fail "started as $path: no wizard"
      e2e_kill "$LAUNCHER_PID"
      continue
    fi
    drv close "$WIZARD" >/dev/null
    out=$(drv answer "Confirmação" "Sim" 10) || fail "closing the wizard asked nothing"
    contains "$out" "Deseja realmente cancelar a instalação?" || fail "cancel question reads: $out"
    wait_launcher_exit 20 "Erro" || e2e_kill "$LAUNCHER_PID"
  done
  [ "$(client_runs)" = 0 ] || fail "the client was started"
}

# --- scenario 8: a file list signed with the launcher's key, then a tampered one -----------------
s_signedlist() {
  local a out
  seed_install || { fail "cannot seed the installed state"; return; }
  cp "$work/kiv-launcher-key.exe" "$(launcher_unix)/kiv-launcher.exe"
  a=$(app_unix)
  control 0 0
  serve signed-v2
  start_launcher "$LEXE" "$(launcher_unix)"
  wait_launcher_exit 90 "$PROGRAM" "Erro" "Confirmação" "$WIZARD" || return
  cmp -s "$work/published-v2/data/changed.txt" "$a/data/changed.txt" || fail "the signed release did not update"
  [ "$(cat "$a/SHA1SUMS.release" 2>/dev/null)" = "release:2" ] || fail "release number not kept: $(cat "$a/SHA1SUMS.release" 2>&1)"
  [ "$(client_runs)" = 1 ] || fail "client runs after the signed update: $(client_runs), want 1"

  # The same release with one more file slipped into its list: refused, the retry offered, nothing changed.
  local before
  before=$(cd "$a" && find . -type f ! -path './log/*' ! -name 'client-*.log' -exec sha1sum {} + | sort)
  printf 'hello\n' >"$www/data/evil.txt"
  printf '%s  data/evil.txt\n' "$(sha1sum <"$www/data/evil.txt" | cut -c1-40)" >>"$www/SHA1SUMS"
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no question after the tampered list" drv answer "Confirmação" "Sim" 60) || return
  contains "$out" "$MSG_SERVER" || fail "question reads: $out"
  must "the proxy window did not open" drv wait-window "$PROXYWIN" 20 >/dev/null || return
  must "Confirmar" drv click "$PROXYWIN" "Confirmar" 10 >/dev/null || return
  out=$(must "the retry did not refuse the list again" drv answer "Confirmação" "Não" 60) || return
  wait_launcher_exit 60 "Erro" "Confirmação" "$PROXYWIN" "$PROGRAM" || return
  [ "$(client_runs)" = 2 ] || fail "\"Não\" did not start the client from its local copy"
  [ "$(cd "$a" && find . -type f ! -path './log/*' ! -name 'client-*.log' -exec sha1sum {} + | sort)" = "$before" ] ||
    fail "the tampered list changed the client folder"
  [ ! -e "$a/data/evil.txt" ] || fail "a file of the tampered list was written"
}

# --- scenario 10: the user's language ------------------------------------------------------------
# Spanish Windows: the wizard speaks Spanish. German Windows, for which the
# launcher has no catalogue: the package's DefaultLanguage (English), through
# a whole installation.
s_language() {
  local out es="KIV Desktop - Asistente para la instalación"
  E2E_UI_LOCALE=es_MX.UTF-8
  start_launcher "$(e2e_win "$work/kiv-launcher.exe")"
  if must "the Spanish wizard did not appear" drv wait-window "$es" 60 >/dev/null; then
    check "Spanish welcome text missing" drv wait-text "$es" "Bienvenido al Asistente para la instalación de KIV." 10
    e2e_screenshot "$artifacts/language-es.png"
    check "Cancelar" drv click "$es" "Cancelar" 10
    out=$(drv answer "Confirmación" "Sí" 10) || fail "no Spanish question on Cancelar"
    contains "$out" "¿Está seguro de que desea cancelar la instalación?" || fail "the question reads: $out"
    wait_launcher_exit 30
  fi
  E2E_UI_LOCALE=de_DE.UTF-8
  start_launcher "$(e2e_win "$work/kiv-launcher-en.exe")"
  must "the wizard did not appear" drv wait-window "$WIZARD" 60 >/dev/null || { E2E_UI_LOCALE=pt_BR.UTF-8; return; }
  local ok=1
  {
    must "English welcome text missing" drv wait-text "$WIZARD" "Welcome to the KIV Setup Wizard." 10 >/dev/null &&
      must "page 0 → 1" drv click "$WIZARD" "Next" 10 >/dev/null &&
      must "proxy page not shown" drv wait-text "$WIZARD" "Internet Access" 10 >/dev/null &&
      must "page 1 → 2" drv click "$WIZARD" "Next" 10 >/dev/null &&
      must "folder page not shown" drv wait-text "$WIZARD" "Installation Settings" 30 >/dev/null &&
      out=$(drv type "$WIZARD" "Install in:" "$LDIR") && [ "$out" = "$LDIR" ] &&
      must "page 2 → 3" drv click "$WIZARD" "Next" 10 >/dev/null &&
      out=$(must "no question about the missing folder" drv answer "Confirmation" "Yes" 10) &&
      { contains "$out" "The folder \"$LDIR\" does not exist. Do you want to create it?" || fail "folder question reads: $out"; } &&
      must "summary page not shown" drv wait-text "$WIZARD" "Installation summary" 10 >/dev/null &&
      must "Install" drv click "$WIZARD" "Install" 10 >/dev/null &&
      must "no English report" drv wait-text "$WIZARD" "Click \"Finish\" to close the setup program." 120 >/dev/null &&
      must "Finish" drv click "$WIZARD" "Finish" 10 >/dev/null
  } || ok=0
  E2E_UI_LOCALE=pt_BR.UTF-8
  [ $ok = 1 ] || { failed || fail "the English installation stopped"; return; }
  wait_launcher_exit 30 "Confirmation" "Error"
  out=$(e2e_compare_folder "$work/published-v1" "$(app_unix)") || fail "client folder: $(echo "$out" | tr '\n' ' ')"
}

# --- scenario 9: the proxy detection hangs -------------------------------------------------------
# The user's Internet settings name a PAC address whose server accepts and
# never answers; Wine's WinHTTP waits for it with no time-out. The wizard
# shows all the same (the detection runs away from its window), "Próximo" on
# the proxy page waits with its note, and cancelling ends the launcher. An
# installed launcher whose server cannot be reached shows its proxy window
# likewise, and "Confirmar" goes on without waiting for the detection.
s_wpadstall() {
  local port=$((KIV_HTTP_PORT + 9)) server_log=$artifacts/wpadstall-server.log server_pid
  : >"$server_log"
  python3 "$root/tests/e2e/silentserver.py" "$port" "$server_log" &
  server_pid=$!
  for _ in $(seq 50); do grep -q '^listening' "$server_log" && break; sleep 0.1; done
  if e2e_internet_settings pac "http://127.0.0.1:$port/wpad.dat"; then
    wpadstall_wizard "$server_log"
    wpadstall_proxy_window
  else
    fail "cannot write the Internet settings"
  fi
  e2e_internet_settings default
  kill "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
}

wpadstall_wizard() {
  local server_log=$1 out
  start_launcher "$(e2e_win "$work/kiv-launcher.exe")"
  must "the wizard did not appear while the detection hangs" drv wait-window "$WIZARD" 60 >/dev/null || return
  must "page 0 → 1" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  must "proxy page not shown" drv wait-text "$WIZARD" "Acesso à Internet" 10 >/dev/null || return
  grep -q '^[0-9].* connection from ' "$server_log" || fail "the PAC address was never asked for (server log)"
  drv texts "$WIZARD" | tr -d '\r' | grep -qx "Detectando o proxy nas configurações do Windows..." ||
    fail "the proxy page does not say it is detecting: $(drv texts "$WIZARD" | tr '\n' '|')"
  e2e_screenshot "$artifacts/wpadstall-proxy.png"
  must "Próximo on the proxy page" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  check "no note while \"Próximo\" waits for the detection" \
    drv wait-text "$WIZARD" "Aguardando a detecção do proxy para continuar..." 10
  drv texts "$WIZARD" | grep -q "^Parâmetros de Instalação" && fail "the folder page came before the detection ended"
  out=$(drv wait-any 3 "Erro" "Confirmação" 2>/dev/null)
  [ -z "$out" ] || fail "dialog while the detection hangs: $out: $(drv texts "$out" | tr '\n' ' ')"
  drv close "$WIZARD" >/dev/null
  out=$(must "closing the wizard asked nothing" drv answer "Confirmação" "Sim" 10) || return
  contains "$out" "Deseja realmente cancelar a instalação?" || fail "cancel question reads: $out"
  wait_launcher_exit 30 "Erro" "Confirmação" || return
  drv reg-get 32 "$REGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "something was registered"
}

wpadstall_proxy_window() {
  local out
  seed_install || { fail "cannot seed the installed state"; return; }
  control 0
  nginx_stop
  start_launcher "$LEXE" "$(launcher_unix)"
  out=$(must "no question about the server" drv answer "Confirmação" "Sim" 60) || { nginx_start; return; }
  if must "the proxy window did not open while the detection hangs" drv wait-window "$PROXYWIN" 20 >/dev/null; then
    drv texts "$PROXYWIN" | tr -d '\r' | grep -qx "Detectando o proxy nas configurações do Windows..." ||
      fail "the proxy window does not say it is detecting: $(drv texts "$PROXYWIN" | tr '\n' '|')"
    e2e_screenshot "$artifacts/wpadstall-proxy-window.png"
    if must "Confirmar" drv click "$PROXYWIN" "Confirmar" 10 >/dev/null; then
      out=$(must "no second question after \"Confirmar\" (the launcher waited for the detection)" \
        drv answer "Confirmação" "Não" 60) &&
        wait_launcher_exit 60 "Erro" "Confirmação" "$PROXYWIN" "$PROGRAM" &&
        { [ "$(client_runs)" = 1 ] || fail "\"Não\" did not start the client from its local copy"; }
    fi
  fi
  nginx_start
}

# --- run ---------------------------------------------------------------------------------------
e2e_display || exit 1
e2e_prefix "$prefix"
programs_dir=$(drv folder 23)
desktop_dir=$(drv folder 25)
if [ -z "$programs_dir" ] || [ -z "$desktop_dir" ]; then
  echo "e2e: the driver does not run under Wine"
  exit 1
fi

source "$root/tests/e2e/admin-scenarios.sh"
source "$root/tests/e2e/user-scenarios.sh"
source "$root/tests/e2e/selfupdate-scenarios.sh"
source "$root/tests/e2e/upgrade-scenarios.sh"
source "$root/tests/e2e/background-scenarios.sh"

ready=1
echo "e2e: preparing releases and the launcher package"
[ -f "$E2E_LAUNCHER" ] || { echo "e2e: no launcher at $E2E_LAUNCHER"; ready=0; }
for v in 1 2; do
  make_release "$work/published-v$v" $v >"$artifacts/publish-v$v.log" 2>&1 ||
    { echo "e2e: kivpublish failed for v$v: $(tail -n 3 "$artifacts/publish-v$v.log")"; ready=0; }
done
e2e_pictures "$work/pictures" E2E
e2e_conf "$work/launcher.conf" "$PROGRAM" "$PUBLISHER" "$baseurl"
if [ $ready = 1 ]; then
  e2e_pack "$work/kiv-launcher.exe" "$work/launcher.conf" "$work/pictures" >"$artifacts/kivpack.log" 2>&1 ||
    { echo "e2e: kivpack failed: $(tail -n 3 "$artifacts/kivpack.log")"; ready=0; }
fi
# The package is signed as a publisher would sign it (pack first, then sign), so
# every scenario runs a signed launcher; the installer's copy must stay signed.
if [ $ready = 1 ]; then
  e2e_authenticode "$work/kiv-launcher.exe" "$work/codesign" >"$artifacts/osslsigncode.log" 2>&1 ||
    { echo "e2e: signing the package failed: $(tail -n 3 "$artifacts/osslsigncode.log")"; ready=0; }
fi
# The package that lets the user choose whom the installation is for.
if [ $ready = 1 ]; then
  { cat "$work/launcher.conf" && echo "InstallScope=ask"; } >"$work/launcher-ask.conf"
  e2e_pack "$work/kiv-launcher-ask.exe" "$work/launcher-ask.conf" "$work/pictures" >"$artifacts/kivpack-ask.log" 2>&1 ||
    { echo "e2e: kivpack failed for InstallScope=ask: $(tail -n 3 "$artifacts/kivpack-ask.log")"; ready=0; }
fi
# The package whose default language is English, for a Windows language
# the launcher has no catalogue for.
if [ $ready = 1 ]; then
  { cat "$work/launcher.conf" && echo "DefaultLanguage=en"; } >"$work/launcher-en.conf"
  e2e_pack "$work/kiv-launcher-en.exe" "$work/launcher-en.conf" "$work/pictures" >"$artifacts/kivpack-en.log" 2>&1 ||
    { echo "e2e: kivpack failed for DefaultLanguage=en: $(tail -n 3 "$artifacts/kivpack-en.log")"; ready=0; }
fi
# Signed lists: a key pair, both releases signed, and a package that holds the key.
if [ $ready = 1 ]; then
  {
    KIVPUBLISH_KEY_PASSWORD='' e2e_tool kivpublish --keygen "$work/list.key" >"$work/list.pubconf" &&
      for v in 1 2; do
        cp -a "$work/published-v$v" "$work/published-signed-v$v" &&
          e2e_publish --archive app/lib/libs.kivzip='app/lib/*.jar' --sign "$work/list.key" --release $v \
            "$work/published-signed-v$v" || exit 1
      done &&
      cat "$work/launcher.conf" "$work/list.pubconf" >"$work/launcher-key.conf" &&
      e2e_pack "$work/kiv-launcher-key.exe" "$work/launcher-key.conf" "$work/pictures"
  } >"$artifacts/signedlist.log" 2>&1 || { echo "e2e: signed lists: $(tail -n 3 "$artifacts/signedlist.log")"; ready=0; }
fi

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || mapfile -t wanted < <(awk '!/^#/ && NF { print $1 }' "$root/tests/e2e/scenarios.txt")
for name in "${wanted[@]}"; do
  case $name in
    selftest) run_scenario selftest s_selftest "the driver on a window of its own" ;;
    *)
      if [ $ready = 0 ]; then
        echo "FAIL $name: no release or no launcher package (see above)"
        results+=("FAIL $name")
        continue
      fi
      case $name in
        install) run_scenario install s_install "fresh installation through the six wizard pages" ;;
        firststart) run_scenario firststart s_firststart "first start: update, client exit codes 2, 0, 1" ;;
        proxy) run_scenario proxy s_proxy "server unreachable: proxy window through tinyproxy, then \"Não\"" ;;
        version) run_scenario version s_version "server names another launcher version" ;;
        unique) run_scenario unique s_unique "UniqueInstance with the client already running" ;;
        abort) run_scenario abort s_abort "download fails mid-update, \"Desistir\"" ;;
        copy) run_scenario copy s_copy "started from a copy elsewhere and by another letter case" ;;
        signedlist) run_scenario signedlist s_signedlist "signed file list updates; a tampered one is refused" ;;
        wpadstall) run_scenario wpadstall s_wpadstall "the proxy detection hangs: wizard at once, \"Próximo\" waits, cancel ends" ;;
        admin) run_scenario admin s_admin "wizard, uninstall entry, /S as the wizard, quiet uninstall, /S server down" ;;
        install-user) run_scenario install-user s_install_user "the wizard installs for the current user only" ;;
        firststart-user) run_scenario firststart-user s_firststart_user "first start of the current user's installation" ;;
        language) run_scenario language s_language "the wizard in Spanish; German Windows: DefaultLanguage=en, installed in English" ;;
        admin-user) run_scenario admin-user s_admin_user "the current user's: wizard, uninstall, /S /CURRENTUSER, quiet uninstall" ;;
        selfupdate) run_scenario selfupdate s_selfupdate "build N takes N+1, which starts the client; the next start removes N" ;;
        selfupdate-kill) run_scenario selfupdate-kill s_selfupdate_kill "the swap cut at each point: the next start runs N or N+1" ;;
        selfupdate-fail) run_scenario selfupdate-fail s_selfupdate_fail "N+1 fails at once: N put back, not tried again; a damaged package refused" ;;
        selfupdate-key) run_scenario selfupdate-key s_selfupdate_key "key rotation A to B; a launcher that missed it names the key" ;;
        upgrade) run_scenario upgrade s_upgrade "/S over an older installation of either scope upgrades it in place" ;;
        background) run_scenario background s_background "release 2 staged while the client runs, which sees no file change; placed when it ends" ;;
        upgrade-running) run_scenario upgrade-running s_upgrade_running "/S while the installed launcher runs its client: moved aside, removed at the next start" ;;
        *) echo "e2e: unknown scenario $name"; results+=("FAIL $name") ;;
      esac
      ;;
  esac
done

echo "==== end-to-end summary"
printf '%s\n' "${results[@]}"
if printf '%s\n' "${results[@]}" | grep -q '^FAIL'; then
  echo "e2e: failures; screenshots and window lists in $artifacts"
  exit 1
fi
echo "e2e: all scenarios passed"
