# Scenarios for administrators (sourced by scripts/e2e.sh, which provides the
# framework: drv, must, check, fail, start_launcher, s_install, ...):
#   admin  (one scenario, so the wizard runs once) install through the
#          wizard; uninstall through the "Apps & features" command keeping the
#          user's data; a second uninstallation finds nothing; /S installs
#          exactly the state the wizard left; the quiet uninstall command
#          removes it; against a server that is down /S fails with its reason
#          and leaves nothing

UNINSTALL_KEY="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PUBLISHER $PROGRAM"

# The installed state as text: registry (32-bit view), shortcuts, files with
# their digests (both folders), proxy file. Two installations that leave the
# same text left the same state.
admin_state() {
  local v lnk
  for v in LauncherInstallDir AppInstallDir; do echo "record $v=$(drv reg-get 32 "$REGKEY" $v 2>&1)"; done
  for v in DisplayName Publisher DisplayVersion DisplayIcon InstallLocation UninstallString QuietUninstallString; do
    echo "entry $v=$(drv reg-get 32 "$UNINSTALL_KEY" $v 2>&1)"
  done
  for lnk in "$programs_dir\\$PROGRAM.lnk" "$desktop_dir\\$PROGRAM.lnk"; do
    echo "shortcut $lnk: $(drv lnk "$lnk" 2>&1 | tr -d '\r' | tr '\n' ' ')"
  done
  (cd "$(e2e_unix 'C:\KIV E2E')" 2>/dev/null && find . -type f -print0 | sort -z | xargs -0 -r sha1sum | sed 's/^/launcher /')
  # Not the digest cache: it holds the files' times, which differ from run to run.
  (cd "$(app_unix)" 2>/dev/null && find . -type f ! -path './log/*' ! -name .kivdigests -print0 | sort -z |
    xargs -0 -r sha1sum | sed 's/^/app /')
}

# Nothing of the installation is left (the user's data aside, when named).
admin_check_removed() {
  local kept=${1:-} left
  drv reg-get 32 "$REGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "the installation record is still there"
  drv reg-get 32 "$UNINSTALL_KEY" UninstallString >/dev/null 2>&1 && fail "the uninstall entry is still there"
  [ ! -e "$(e2e_unix "$programs_dir\\$PROGRAM.lnk")" ] || fail "the Start-menu shortcut is still there"
  [ ! -e "$(e2e_unix "$desktop_dir\\$PROGRAM.lnk")" ] || fail "the desktop shortcut is still there"
  [ ! -e "$(launcher_unix)/$PROGRAM.ico" ] || fail "the icon file is still there"
  left=$(cd "$(app_unix)" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
  [ "$left" = "${kept:+./$kept }" ] || fail "client folder holds \"$left\" (want \"${kept:+./$kept }\")"
  # The launcher file goes after the uninstaller has ended, through its copy in %TEMP%.
  local end=$((SECONDS + 20))
  while [ -e "$(launcher_unix)/kiv-launcher.exe" ] && [ $SECONDS -lt $end ]; do sleep 0.3; done
  [ ! -e "$(launcher_unix)/kiv-launcher.exe" ] || fail "the launcher copy was not removed"
  [ ! -d "$(launcher_unix)" ] || fail "the launcher folder was not removed: $(ls -A "$(launcher_unix)" | tr '\n' ' ')"
}

# Starts the launcher with arguments (start_launcher takes none).
admin_start() {
  e2e_start "$artifacts/$scenario-launcher.log" "$work" "$@"
  LAUNCHER_PID=$E2E_PID
}

# Starts a command line as the registry holds it ("<exe>" args, or <exe> args
# when the path has no blank).
admin_run_command() {
  local line=$1 exe args
  if [ "${line:0:1}" = '"' ]; then
    exe=${line#\"}
    exe=${exe%%\"*}
    args=${line:$((${#exe} + 2))}
  else
    exe=${line%% *}
    args=${line:${#exe}}
  fi
  # shellcheck disable=SC2086
  admin_start "$exe" $args
}

s_admin() {
  local out line wizard silent log
  s_install
  failed && return
  wizard=$(admin_state)
  [ "$(drv reg-get 32 "$UNINSTALL_KEY" DisplayName 2>&1)" = "$PROGRAM" ] ||
    { fail "no uninstall entry after the wizard: $(drv reg-get 32 "$UNINSTALL_KEY" DisplayName 2>&1)"; return; }
  [ "$(drv reg-get 32 "$UNINSTALL_KEY" InstallLocation 2>&1)" = "$LDIR" ] || fail "entry InstallLocation"
  [ "$(drv reg-get 32 "$UNINSTALL_KEY" DisplayIcon 2>&1)" = "$LDIR\\$PROGRAM.ico" ] || fail "entry DisplayIcon"
  [ "$(drv reg-get 32 "$UNINSTALL_KEY" QuietUninstallString 2>&1)" = "\"$LEXE\" /uninstall /S" ] ||
    fail "entry QuietUninstallString: $(drv reg-get 32 "$UNINSTALL_KEY" QuietUninstallString 2>&1)"
  out=$(e2e_wine reg query "$UNINSTALL_KEY" /reg:32 2>&1 | tr -d '\r')
  for v in EstimatedSize NoModify NoRepair; do
    grep -q "$v[[:space:]]*REG_DWORD" <<<"$out" || fail "entry $v is not a DWORD: $(grep "$v" <<<"$out")"
  done
  mkdir -p "$(app_unix)/app/conf" && printf 'dados\n' >"$(app_unix)/app/conf/user.properties"
  line=$(must "no UninstallString" drv reg-get 32 "$UNINSTALL_KEY" UninstallString) || return
  [ "$line" = "\"$LEXE\" /uninstall" ] || fail "entry UninstallString: $line"
  admin_run_command "$line"
  out=$(must "no confirmation question" drv answer "$PROGRAM" "Sim" 60) || return
  contains "$out" "Deseja realmente remover o $PROGRAM" || fail "confirmation reads: $out"
  out=$(must "no question about the user's data" drv answer "$PROGRAM" "Sim" 30) || return
  contains "$out" "Deseja manter os dados do usuário" || fail "user-data question reads: $out"
  out=$(must "no final message" drv answer "$PROGRAM" "OK" 60) || return
  contains "$out" "foi removido deste computador" || fail "final message reads: $out"
  wait_launcher_exit 30 "Erro"
  admin_check_removed app/conf/user.properties

  # From the package again: nothing left to remove.
  admin_start "$(e2e_win "$work/kiv-launcher.exe")" /uninstall
  out=$(must "no answer from a second uninstallation" drv answer "$PROGRAM" "OK" 60) || return
  contains "$out" "Não há nada a remover" || fail "second uninstallation says: $out"
  wait_launcher_exit 30 "Erro"
  failed && return
  admin_silent_part "$wizard"
}

# Runs the package (SILENT_PACKAGE, default the machine's) silently with the
# given options; sets SILENT_RC.
admin_silent() {
  local end
  admin_start "$(e2e_win "${SILENT_PACKAGE:-$work/kiv-launcher.exe}")" "$@"
  end=$((SECONDS + 120))
  while kill -0 "$LAUNCHER_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do
    drv exists "$WIZARD" && { fail "the wizard appeared in a silent installation"; break; }
    sleep 0.5
  done
  SILENT_RC=0
  wait "$LAUNCHER_PID" 2>/dev/null || SILENT_RC=$?
  kill -0 "$LAUNCHER_PID" 2>/dev/null && fail "the silent installation did not end within 120s"
}

admin_silent_part() {
  local wizard=$1 silent log out
  rm -rf "$(app_unix)"  # the user's data the uninstallation kept
  log='C:\kiv-silent.log'
  admin_silent /S "/LOG=$log" "/D=$LDIR"
  [ "$SILENT_RC" = 0 ] || fail "/S ended with $SILENT_RC: $(tail -n 3 "$artifacts/$scenario-launcher.log")"
  silent=$(admin_state)
  [ "$silent" = "$wizard" ] || fail "silent state differs from the wizard's: $(diff <(echo "$wizard") <(echo "$silent") | tr '\n' '|')"
  file_has "$(e2e_unix "$log")" "Resultado: aplicação instalada com sucesso" || fail "the log does not report success"

  # The quiet command of the entry removes it without a window.
  out=$(must "no QuietUninstallString" drv reg-get 32 "$UNINSTALL_KEY" QuietUninstallString) || return
  admin_run_command "$out"
  wait_launcher_exit 60 "$PROGRAM" "Erro"
  admin_check_removed

  # The server is down: non-zero, the reason in the log and on stderr, nothing installed.
  nginx_stop
  : >"$artifacts/$scenario-launcher.log"
  admin_silent /S "/PROXYUSER=u" "/PROXY=127.0.0.1:$KIV_HTTP_PORT" "/PROXYPASS=s3gr3do-e2e" "/LOG=$log" "/D=$LDIR"
  nginx_start
  [ "$SILENT_RC" != 0 ] || fail "/S against a server that is down ended with 0"
  file_has "$(e2e_unix "$log")" "ERRO: EDownloadFailed" || fail "the log has no reason: $(tail -n 2 "$(e2e_unix "$log")")"
  file_has "$artifacts/$scenario-launcher.log" "EDownloadFailed" || fail "no reason on stderr"
  grep -q "s3gr3do-e2e" "$(e2e_unix "$log")" "$artifacts/$scenario-launcher.log" && fail "the proxy password was written"
  [ ! -e "$(e2e_unix 'C:\KIV E2E')/Launcher" ] || fail "a failed silent installation left $LDIR"
  [ ! -e "$(app_unix)" ] || fail "a failed silent installation left $ADIR"
  drv reg-get 32 "$REGKEY" LauncherInstallDir >/dev/null 2>&1 && fail "a failed silent installation left the record"
  rm -f "$(e2e_unix "$log")"
}
