# Setup over an existing installation (sourced by scripts/e2e.sh after
# admin-scenarios.sh and user-scenarios.sh, which provide the framework and
# the helpers of both scopes):
#   upgrade  for all users and for the current user: an older package installs
#            with /S into a folder of its own, the user adds files and a proxy,
#            then the new package's /S with no folder, scope or proxy named
#            upgrades it where it is: the launcher is the new package, the
#            client the new release, every file of the user's as it was (file
#            by file), shortcuts and record as they were, the "Apps &
#            features" entry written again, nothing made for the other scope.
#   upgrade-running  the same /S while the installed launcher runs beside its
#            client: the running executable is moved aside and the new one
#            takes its name at once, the client and the old launcher keep
#            running, the user's files stay; the next start removes the old
#            executable.

# The files of a client folder that are the user's (the patterns of
# IgnoreFiles): "<sha1>  <path>" lines.
upgrade_user_files() {
  (cd "$1" && find . -type f \( -path './app/conf/*' -o -path './app/auth/*' -o -path './app/bd/*' -o \
    -path './log/*' -o -name '*.log' \) -print0 | sort -z | xargs -0 -r sha1sum)
}

# The Start-menu and desktop shortcuts (folders $1 and $2) as the driver reads them; fails without both.
upgrade_shortcuts() {
  local lnk
  for lnk in "$1\\$PROGRAM.lnk" "$2\\$PROGRAM.lnk"; do drv lnk "$lnk" 2>&1 || return 1; done
}

# upgrade_case <scope option> <older package> <new package> <launcher folder>
#              <record key> <entry key> <Start-menu folder> <desktop folder> <other scope's record key>
upgrade_case() {
  local option=$1 old=$2 new=$3 ldir=$4 regkey=$5 entry=$6 programs=$7 desktop=$8 other=$9
  local log='C:\kiv-upgrade.log' adir a l version users shortcuts record out
  SILENT_PACKAGE=$old admin_silent /S "$option" "/D=$ldir"
  [ "$SILENT_RC" = 0 ] || { fail "$option: the older package's /S ended with $SILENT_RC"; return; }
  adir=$(must "$option: no AppInstallDir" drv reg-get 32 "$regkey" AppInstallDir) || return
  a=$(e2e_unix "$adir")
  l=$(e2e_unix "$ldir")
  # What the user adds: data in the ignored folders, the proxy settings (as
  # the proxy window writes them), a log of the client's.
  mkdir -p "$a/app/conf" "$a/app/bd" "$a/log"
  printf 'dados do usuário\n' >"$a/app/conf/user.properties"
  printf 'servidor=127.0.0.1\r\nporta=%s\r\nusuario=%s\r\nsenha=%s\r\n' "$KIV_PROXY_PORT" "$KIV_PROXY_USER" \
    "$(printf '%s' "$KIV_PROXY_PASSWORD" | base64 -w0)" >"$a/app/conf/proxy.properties"
  head -c 100000 /dev/urandom >"$a/app/bd/local.db"
  printf 'saída do cliente\n' >"$a/log/cliente.log"
  users=$(upgrade_user_files "$a")
  shortcuts=$(upgrade_shortcuts "$programs" "$desktop") || { fail "$option: shortcuts: $shortcuts"; return; }
  record="$(drv reg-get 32 "$regkey" LauncherInstallDir) $adir"
  version=$(must "$option: no DisplayVersion" drv reg-get 32 "$entry" DisplayVersion) || return
  drv reg-set 32 "$entry" DisplayVersion 0.9 >/dev/null

  serve v2
  SILENT_PACKAGE=$new admin_silent /S "/LOG=$log"
  [ "$SILENT_RC" = 0 ] || fail "$option: /S over the installation ended with $SILENT_RC: $(tail -n 3 "$(e2e_unix "$log")")"
  file_has "$(e2e_unix "$log")" "Atualização da instalação existente" || fail "$option: the log does not say it upgrades"
  [ "$(sha1sum <"$l/kiv-launcher.exe")" = "$(sha1sum <"$new")" ] || fail "$option: the launcher was not replaced"
  e2e_authenticode_verify "$l/kiv-launcher.exe" "$work/codesign" >/dev/null 2>&1 ||
    [ "$new" != "$work/kiv-launcher.exe" ] || fail "$option: the replaced launcher is not signed"
  [ ! -e "$l/kiv-launcher.exe.kivtmp" ] || fail "$option: the launcher's temporary copy is left"
  file_has "$a/data/changed.txt" "versão 2" || fail "$option: the client is not the new release"
  [ ! -e "$a/data/obsolete.txt" ] || fail "$option: a file the new release dropped is still there"
  out=$(upgrade_user_files "$a")
  [ "$out" = "$users" ] || fail "$option: the user's files changed: $(diff <(echo "$users") <(echo "$out") | tr '\n' '|')"
  out=$(upgrade_shortcuts "$programs" "$desktop") || fail "$option: shortcuts after the upgrade: $out"
  [ "$out" = "$shortcuts" ] || fail "$option: the shortcuts changed: $out"
  [ "$(drv reg-get 32 "$regkey" LauncherInstallDir) $(drv reg-get 32 "$regkey" AppInstallDir)" = "$record" ] ||
    fail "$option: the record changed"
  out=$(drv reg-get 32 "$entry" DisplayVersion 2>&1)
  [ "$out" = "$version" ] || fail "$option: the entry's DisplayVersion is \"$out\", not the new launcher's \"$version\""
  drv reg-get 32 "$other" LauncherInstallDir >/dev/null 2>&1 && fail "$option: an installation for the other scope was made"
  rm -f "$(e2e_unix "$log")"
  serve v1
}

s_upgrade() {
  e2e_pictures "$work/pictures-old" OLD >/dev/null 2>&1
  e2e_pack "$work/kiv-launcher-old.exe" "$work/launcher.conf" "$work/pictures-old" >/dev/null 2>&1 &&
    e2e_pack "$work/kiv-launcher-ask-old.exe" "$work/launcher-ask.conf" "$work/pictures-old" >/dev/null 2>&1 ||
    { fail "kivpack failed for the older packages"; return; }
  upgrade_case /ALLUSERS "$work/kiv-launcher-old.exe" "$work/kiv-launcher.exe" "$LDIR" "$REGKEY" "$UNINSTALL_KEY" \
    "$programs_dir" "$desktop_dir" "$UREGKEY"
  failed && return
  reset_state >/dev/null 2>&1
  upgrade_case /CURRENTUSER "$work/kiv-launcher-ask-old.exe" "$work/kiv-launcher-ask.exe" 'C:\KIV E2E\Usuário' \
    "$UREGKEY" "$U_UNINSTALL_KEY" "$user_programs_dir" "$user_desktop_dir" "$REGKEY"
}

s_upgrade_running() {
  local log='C:\kiv-upgrade.log' ldir=$LDIR adir a l users running out
  [ -f "$work/kiv-launcher-old.exe" ] || {
    e2e_pictures "$work/pictures-old" OLD >/dev/null 2>&1
    e2e_pack "$work/kiv-launcher-old.exe" "$work/launcher.conf" "$work/pictures-old" >/dev/null 2>&1 ||
      { fail "kivpack failed for the older package"; return; }
  }
  SILENT_PACKAGE=$work/kiv-launcher-old.exe admin_silent /S /ALLUSERS "/D=$ldir"
  [ "$SILENT_RC" = 0 ] || { fail "the older package's /S ended with $SILENT_RC"; return; }
  adir=$(must "no AppInstallDir" drv reg-get 32 "$REGKEY" AppInstallDir) || return
  a=$(e2e_unix "$adir")
  l=$(e2e_unix "$ldir")
  mkdir -p "$a/app/conf" "$a/app/bd"
  printf 'dados do usuário\n' >"$a/app/conf/user.properties"
  head -c 100000 /dev/urandom >"$a/app/bd/local.db"
  # The user's data (the logs grow while the client runs).
  users=$(upgrade_user_files "$a" | grep -v '\.log$')

  # The installed launcher starts the client and stays beside it.
  printf '%s\n' stay:120 0 >"$a/client-control.log"
  start_launcher "$LEXE" "$l"
  running=$LAUNCHER_PID
  must "the client did not start" drv wait-proc kiv-cliente.exe 60 >/dev/null || return

  serve v2
  SILENT_PACKAGE=$work/kiv-launcher.exe admin_silent /S "/LOG=$log"
  [ "$SILENT_RC" = 0 ] || fail "/S over the running installation ended with $SILENT_RC: $(tail -n 3 "$(e2e_unix "$log")")"
  cmp -s "$l/kiv-launcher.exe" "$work/kiv-launcher.exe" || fail "the new launcher is not at the launcher's name"
  cmp -s "$l/kiv-launcher.exe.kivold" "$work/kiv-launcher-old.exe" || fail "the running launcher was not moved aside"
  [ ! -e "$l/kiv-launcher.exe.kivtmp" ] || fail "the launcher's temporary copy is left"
  file_has "$a/data/changed.txt" "versão 2" || fail "the client is not the new release"
  out=$(upgrade_user_files "$a" | grep -v '\.log$')
  [ "$out" = "$users" ] || fail "the user's files changed: $(diff <(echo "$users") <(echo "$out") | tr '\n' '|')"
  drv wait-proc kiv-cliente.exe 1 >/dev/null || fail "the client did not keep running"
  kill -0 "$running" 2>/dev/null || fail "the old launcher did not keep running"
  rm -f "$(e2e_unix "$log")"

  # The client ends, and with it the old launcher (once its report of the
  # client's end, killed, is answered).
  drv kill kiv-cliente.exe >/dev/null 2>&1
  must "the old launcher did not report the client's end" drv answer "$PROGRAM" OK 60 >/dev/null || return
  LAUNCHER_PID=$running
  wait_launcher_exit 60 "Erro" || return
  [ -e "$l/kiv-launcher.exe.kivold" ] || fail "the old executable went before the next start"
  # The next start: the new launcher, which removes the old one.
  printf '0\n' >"$a/client-control.log"
  start_launcher "$LEXE" "$l"
  wait_launcher_exit 120 "Erro" "$PROGRAM" || return
  [ ! -e "$l/kiv-launcher.exe.kivold" ] || fail "the next start left the old executable"
  cmp -s "$l/kiv-launcher.exe" "$work/kiv-launcher.exe" || fail "the next start changed the launcher"
}
