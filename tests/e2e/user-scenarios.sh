# Scenarios of an installation for the current user only (sourced by
# scripts/e2e.sh after admin-scenarios.sh, which provide the framework and the
# administrators' helpers). The package lets the user choose (InstallScope=ask);
# Wine runs everything as administrator, so the wizard offers "all users" first.
#   install-user    the wizard, "Somente para mim": the user's own programs
#                   folder, the record and the "Apps & features" entry under
#                   HKCU, the user's Start menu and desktop, nothing of the
#                   machine's, the client folder not opened to other users
#   firststart-user a seeded installation for the current user updates and
#                   runs as the machine's does, its folder still not opened
#   admin-user      install-user, its uninstallation through the HKCU entry,
#                   /S /CURRENTUSER leaving the wizard's state, its quiet
#                   uninstallation; the machine's installation stays untouched
#
# Opened to other users: under Wine a folder keeps no access list of its own;
# Wine maps an access entry that lets Everyone write onto the Unix mode (o+w),
# so "not opened" is read from the mode here, and shown to be meaningful by the
# machine's installation, whose folder does get o+w.

local_appdata=$(drv folder 28)
user_programs_dir=$(drv folder 2)
user_desktop_dir=$(drv folder 16)
ULDIR="$local_appdata\\Programs\\$PROGRAM"
UADIR="$ULDIR\\app"
UREGKEY="HKCU\\Software\\$PUBLISHER\\$PROGRAM"
U_UNINSTALL_KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PUBLISHER $PROGRAM"

# Removes what an installation for the current user leaves (reset_state calls it).
user_reset_state() {
  rm -rf "$(e2e_unix "$ULDIR")"
  rm -f "$(e2e_unix "$user_programs_dir\\$PROGRAM.lnk")" "$(e2e_unix "$user_desktop_dir\\$PROGRAM.lnk")"
  drv reg-delete 32 "HKCU\\Software\\$PUBLISHER" >/dev/null 2>&1
  drv reg-delete 32 "$U_UNINSTALL_KEY" >/dev/null 2>&1
}

# Whether others may write the folder (see above).
world_writable() { [ $(($(stat -c '0%a' "$1") & 2)) -ne 0 ]; }

# The installed state of the current user's installation as text (see admin_state).
user_state() {
  local v lnk
  for v in LauncherInstallDir AppInstallDir; do echo "record $v=$(drv reg-get 32 "$UREGKEY" $v 2>&1)"; done
  for v in DisplayName Publisher DisplayVersion DisplayIcon InstallLocation UninstallString QuietUninstallString; do
    echo "entry $v=$(drv reg-get 32 "$U_UNINSTALL_KEY" $v 2>&1)"
  done
  for lnk in "$user_programs_dir\\$PROGRAM.lnk" "$user_desktop_dir\\$PROGRAM.lnk"; do
    echo "shortcut $lnk: $(drv lnk "$lnk" 2>&1 | tr -d '\r' | tr '\n' ' ')"
  done
  # Not the digest cache: it holds the files' times, which differ from run to run.
  (cd "$(e2e_unix "$ULDIR")" 2>/dev/null && find . -type f ! -path './app/log/*' ! -name .kivdigests -print0 |
    sort -z | xargs -0 -r sha1sum)
}

# Nothing of the current user's installation is left, nor anything of the machine's made.
user_check_removed() {
  drv reg-get 32 "$UREGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "the user's installation record is still there"
  drv reg-get 32 "$U_UNINSTALL_KEY" UninstallString >/dev/null 2>&1 && fail "the user's uninstall entry is still there"
  [ ! -e "$(e2e_unix "$user_programs_dir\\$PROGRAM.lnk")" ] || fail "the user's Start-menu shortcut is still there"
  [ ! -e "$(e2e_unix "$user_desktop_dir\\$PROGRAM.lnk")" ] || fail "the user's desktop shortcut is still there"
  local end=$((SECONDS + 20)) u
  u=$(e2e_unix "$ULDIR")
  while [ -e "$u" ] && [ $SECONDS -lt $end ]; do sleep 0.3; done
  [ ! -e "$u" ] || fail "the user's launcher folder was not removed: $(cd "$u" && find . | tr '\n' ' ')"
}

# The machine's side holds nothing of this program.
user_check_nothing_of_the_machine() {
  drv reg-get 32 "$REGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "a record was written under HKLM"
  drv reg-get 32 "$UNINSTALL_KEY" UninstallString >/dev/null 2>&1 && fail "an uninstall entry was written under HKLM"
  [ ! -e "$(e2e_unix "$programs_dir\\$PROGRAM.lnk")" ] || fail "a shortcut in the common Start menu"
  [ ! -e "$(e2e_unix "$desktop_dir\\$PROGRAM.lnk")" ] || fail "a shortcut on the common desktop"
  [ ! -e "$(app_unix)" ] || fail "the machine's client folder $ADIR was made"
  [ ! -e "$(e2e_unix "C:\\Program Files\\$PROGRAM")" ] || fail "a folder in Program Files was made"
}

s_install_user() {
  local out summary expected
  start_launcher "$(e2e_win "$work/kiv-launcher-ask.exe")"
  must "the wizard did not appear" drv wait-window "$WIZARD" 60 >/dev/null || return
  must "page 0 → 1" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  must "proxy page not shown" drv wait-text "$WIZARD" "Acesso à Internet" 10 >/dev/null || return
  must "page 1 → 2" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  must "install folder page not shown" drv wait-text "$WIZARD" "Parâmetros de Instalação" 30 >/dev/null || return
  # As administrator (always, under Wine) the choice starts at "all users" and its folder:
  # the default one, or the machine's installation's (admin-user), which the wizard offers to upgrade.
  [ "$(drv checked "$WIZARD" "Todos os usuários deste computador")" = 1 ] ||
    fail "\"Todos os usuários deste computador\" is not chosen at first as administrator"
  out=$(drv text "$WIZARD" "Instalar em:" 2>&1)
  expected="C:\\Program Files\\$PROGRAM"
  [ -z "${machine_present:-}" ] || expected=$LDIR
  [ "$out" = "$expected" ] || fail "the folder for all users reads \"$out\" (want $expected)"
  must "\"Somente para mim\"" drv click "$WIZARD" "Somente para mim (sem direitos de administrador)" 10 >/dev/null ||
    return
  sleep 0.3
  [ "$(drv checked "$WIZARD" "Somente para mim (sem direitos de administrador)")" = 1 ] || fail "the choice did not switch"
  out=$(drv text "$WIZARD" "Instalar em:" 2>&1)
  [ "$out" = "$ULDIR" ] || { fail "the folder for the current user reads \"$out\" (want $ULDIR)"; return; }
  e2e_screenshot "$artifacts/install-user-2-folder.png"
  must "page 2 → 3" drv click "$WIZARD" "Próximo" 10 >/dev/null || return
  out=$(must "no question about the missing folder" drv answer "Confirmação" "Sim" 10) || return
  must "summary page not shown" drv wait-text "$WIZARD" "Sumário da instalação" 10 >/dev/null || return
  summary=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  expected=$(printf '%s\n' "Baixar aplicação de: " $'\t'"$baseurl" "" "Instalar lançador na pasta: " \
    $'\t'"$ULDIR" "" "Instalar aplicação na pasta: " $'\t'"$UADIR" "" "Instalar somente para o usuário atual; " \
    "" "Criar entradas no menu do sistema; " "" "Criar ícone na área de trabalho; " "" "Sem proxy")
  [ "${summary%$'\n'}" = "$expected" ] || fail "summary differs: $(diff <(echo "$expected") <(echo "${summary%$'\n'}") | tr '\n' '|')"
  e2e_screenshot "$artifacts/install-user-3-summary.png"
  must "Instalar" drv click "$WIZARD" "Instalar" 10 >/dev/null || return
  local end=$((SECONDS + 120))
  until drv wait-text "$WIZARD" "Clique em \"Finalizar\" para encerrar o instalador." 1 2>/dev/null; do
    drv exists Erro && { fail "error during the installation: $(drv texts Erro | tr '\n' ' ')"; return; }
    [ $SECONDS -lt $end ] || { fail "no report page within 120s"; return; }
  done
  local report read_end=$((SECONDS + 10))
  report=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  while ! contains "$report" "Aplicação instalada com sucesso!" && [ $SECONDS -lt $read_end ]; do
    sleep 0.5
    report=$(drv text "$WIZARD" memo#0 | tr -d '\r')
  done
  contains "$report" "Aplicação instalada com sucesso!" || fail "report: $(printf '%s' "$report" | tail -n 3 | tr '\n' '|')"
  must "Finalizar" drv click "$WIZARD" "Finalizar" 10 >/dev/null || return
  wait_launcher_exit 30 "Confirmação" "Erro"

  local l a
  l=$(e2e_unix "$ULDIR")
  a=$(e2e_unix "$UADIR")
  cmp -s "$work/kiv-launcher-ask.exe" "$l/kiv-launcher.exe" || fail "launcher copy is not byte-identical"
  out=$(e2e_compare_folder "$work/published-v1" "$a") || fail "client folder: $(echo "$out" | tr '\n' ' ')"
  [ "$(drv reg-get 32 "$UREGKEY" LauncherInstallDir 2>&1)" = "$ULDIR" ] ||
    fail "HKCU LauncherInstallDir: $(drv reg-get 32 "$UREGKEY" LauncherInstallDir 2>&1)"
  [ "$(drv reg-get 32 "$UREGKEY" AppInstallDir 2>&1)" = "$UADIR" ] ||
    fail "HKCU AppInstallDir: $(drv reg-get 32 "$UREGKEY" AppInstallDir 2>&1)"
  # Quoted only when the path has a blank (the user's name may have one).
  local want="$ULDIR\\kiv-launcher.exe /uninstall"
  [[ $ULDIR == *" "* ]] && want="\"$ULDIR\\kiv-launcher.exe\" /uninstall"
  [ "$(drv reg-get 32 "$U_UNINSTALL_KEY" UninstallString 2>&1)" = "$want" ] ||
    fail "HKCU UninstallString: $(drv reg-get 32 "$U_UNINSTALL_KEY" UninstallString 2>&1)"
  local lnk
  for lnk in "$user_programs_dir\\$PROGRAM.lnk" "$user_desktop_dir\\$PROGRAM.lnk"; do
    out=$(drv lnk "$lnk" 2>&1) || { fail "shortcut $lnk: $out"; continue; }
    contains "$out" "target=$ULDIR\\kiv-launcher.exe"$'\n' || fail "shortcut $lnk target: $(echo "$out" | grep target=)"
    contains "$out" "icon=$ULDIR\\$PROGRAM.ico"$'\n' || fail "shortcut $lnk icon: $(echo "$out" | grep icon=)"
  done
  [ -n "${machine_present:-}" ] || user_check_nothing_of_the_machine
  ! world_writable "$a" || fail "the client folder was opened to other users (mode $(stat -c %a "$a"))"
}

s_firststart_user() {
  # The scenario of the machine's first start, on an installation seeded in the
  # current user's places.
  local LDIR=$ULDIR ADIR=$UADIR REGKEY=$UREGKEY LEXE="$ULDIR\\kiv-launcher.exe"
  s_firststart
  failed && return
  ! world_writable "$(app_unix)" || fail "the update opened the client folder to other users"
  drv reg-get 32 "HKLM\\Software\\$PUBLISHER\\$PROGRAM" LauncherInstallDir >/dev/null 2>&1 &&
    fail "a record was written under HKLM"
}

s_admin_user() {
  local out line wizard silent log
  # The machine's installation of the same program, made first: the user's
  # installation and uninstallation leave it as it is.
  admin_silent /S /ALLUSERS /NODESKTOP "/D=$LDIR"
  [ "$SILENT_RC" = 0 ] || { fail "/S /ALLUSERS ended with $SILENT_RC"; return; }
  world_writable "$(app_unix)" || fail "the machine's client folder was not opened to all users"
  local machine machine_present=1
  machine=$(admin_state)

  s_install_user
  failed && return
  wizard=$(user_state)
  [ "$(admin_state)" = "$machine" ] || fail "the user's installation changed the machine's"
  mkdir -p "$(e2e_unix "$UADIR")/app/conf" && printf 'dados\n' >"$(e2e_unix "$UADIR")/app/conf/user.properties"
  line=$(must "no UninstallString under HKCU" drv reg-get 32 "$U_UNINSTALL_KEY" UninstallString) || return
  admin_run_command "$line"
  out=$(must "no confirmation question" drv answer "$PROGRAM" "Sim" 60) || return
  contains "$out" "Deseja realmente remover o $PROGRAM" || fail "confirmation reads: $out"
  out=$(must "no question about the user's data" drv answer "$PROGRAM" "Não" 30) || return
  out=$(must "no final message" drv answer "$PROGRAM" "OK" 60) || return
  contains "$out" "foi removido deste computador" || fail "final message reads: $out"
  wait_launcher_exit 30 "Erro"
  user_check_removed
  [ "$(admin_state)" = "$machine" ] || fail "the user's uninstallation changed the machine's installation"
  failed && return

  # /S /CURRENTUSER leaves what the wizard left; its quiet command removes it.
  log='C:\kiv-silent-user.log'
  SILENT_PACKAGE=$work/kiv-launcher-ask.exe admin_silent /S /CURRENTUSER "/LOG=$log"
  [ "$SILENT_RC" = 0 ] || fail "/S /CURRENTUSER ended with $SILENT_RC: $(tail -n 3 "$(e2e_unix "$log")")"
  silent=$(user_state)
  [ "$silent" = "$wizard" ] || fail "silent state differs from the wizard's: $(diff <(echo "$wizard") <(echo "$silent") | tr '\n' '|')"
  file_has "$(e2e_unix "$log")" "Instalação somente para o usuário atual" || fail "the log does not name the scope"
  ! world_writable "$(e2e_unix "$UADIR")" || fail "/S /CURRENTUSER opened the client folder to other users"
  out=$(must "no QuietUninstallString under HKCU" drv reg-get 32 "$U_UNINSTALL_KEY" QuietUninstallString) || return
  admin_run_command "$out"
  wait_launcher_exit 60 "$PROGRAM" "Erro"
  user_check_removed
  [ "$(admin_state)" = "$machine" ] || fail "the quiet uninstallation changed the machine's installation"
  rm -f "$(e2e_unix "$log")"
}
