# Scenarios of the launcher updating itself (sourced by scripts/e2e.sh). An
# installation for the current user of build N (the signed-list package)
# meets a release that publishes build N+1: the same executable with its
# version resource set to N+1 (tests/e2e/setbuild.py), as a build with
# another KIV_LAUNCHER_BUILD would be, so the real program runs throughout.
#   selfupdate       N takes N+1, which starts the client; the next start
#                    removes N's executable
#   selfupdate-kill  the launcher cut at each point of the swap (one run per
#                    point): the next start runs N or N+1 and the client
#   selfupdate-fail  N+1 ends at once with an error: N is put back and starts
#                    the client, N+1 is not tried again; a package whose
#                    digest differs is refused and N starts the client
#   selfupdate-key   key rotation: N (key A) takes N+1 (key B) through a
#                    release signed by A; N+1 takes the next release, signed
#                    by B; a launcher that missed the transition refuses it
#                    naming the key

setbuild() { python3 "$root/tests/e2e/setbuild.py" "$@"; }

self_ready=""
# The packages and releases, made once.
selfupdate_setup() {
  [ -z "$self_ready" ] || return "$self_ready"
  self_ready=1
  local n major minor patch
  n=$(setbuild "$work/kiv-launcher-key.exe") || return 1
  IFS=. read -r major minor patch <<<"$n"
  SELF_N=$n
  SELF_N1=$major.$minor.$((patch + 1))
  mkdir -p "$work/self/next" "$work/self/keyb" "$work/self/bad" || return 1
  {
    cp "$work/kiv-launcher-key.exe" "$work/self/next/kiv-setup.exe" &&
      setbuild "$work/self/next/kiv-setup.exe" "$SELF_N1" &&
      cp -a "$work/published-v2" "$work/published-self" &&
      e2e_publish --archive app/lib/libs.kivzip='app/lib/*.jar' --sign "$work/list.key" --release 3 \
        --launcher "$work/self/next/kiv-setup.exe" "$work/published-self" &&
      # Key rotation: N+1 carries key B; the transition release is signed by A.
      KIVPUBLISH_KEY_PASSWORD='' e2e_tool kivpublish --keygen "$work/self/keyb.key" >"$work/self/keyb.pubconf" &&
      cat "$work/launcher.conf" "$work/self/keyb.pubconf" >"$work/self/launcher-keyb.conf" &&
      e2e_pack "$work/self/keyb/kiv-setup.exe" "$work/self/launcher-keyb.conf" "$work/pictures" &&
      setbuild "$work/self/keyb/kiv-setup.exe" "$SELF_N1" &&
      cp -a "$work/published-v1" "$work/published-self-transition" &&
      e2e_publish --archive app/lib/libs.kivzip='app/lib/*.jar' --sign "$work/list.key" --release 4 \
        --launcher "$work/self/keyb/kiv-setup.exe" "$work/published-self-transition" &&
      cp -a "$work/published-v2" "$work/published-self-b" &&
      e2e_publish --archive app/lib/libs.kivzip='app/lib/*.jar' --sign "$work/self/keyb.key" --release 5 \
        "$work/published-self-b"
  } >"$artifacts/selfupdate-setup.log" 2>&1 || { self_ready=1; return 1; }
  self_ready=0
}

# The current user's installation of build N, seeded.
self_seed() {
  # What the user's state remembers (a refused build, a swap under way) goes with the installation.
  rm -rf "$(e2e_unix "$local_appdata")/KIV/state"
  LDIR=$ULDIR ADIR=$UADIR REGKEY=$UREGKEY LEXE="$ULDIR\\kiv-launcher.exe" seed_install || return 1
  cp "$work/kiv-launcher-key.exe" "$(e2e_unix "$ULDIR")/kiv-launcher.exe"
}

self_control() { printf '%s\n' "$*" >"$(e2e_unix "$UADIR")/client-control.log"; }
self_log() { cat "$(e2e_unix "$UADIR")/log/kiv-launcher-updates.log" 2>/dev/null; }
self_runs() { grep -c '^run pid=' "$(e2e_unix "$UADIR")/client-calls.log" 2>/dev/null || echo 0; }
self_exe() { printf '%s' "$(e2e_unix "$ULDIR")/kiv-launcher.exe"; }

# Starts the installed launcher (extra environment first: VAR=value ...) and
# waits until every launcher process has ended and the client ran `runs` times in all.
self_start() {
  local runs=$1
  shift
  self_control 0 0
  (cd "$(e2e_unix "$ULDIR")" && exec "${E2E_UI_ENV[@]}" env "$@" "$WINE64" "$(self_exe)" >>"$artifacts/$scenario-launcher.log" 2>&1) &
  LAUNCHER_PID=$!
  e2e_wait_exit "$LAUNCHER_PID" 120 || { fail "the launcher did not end within 120s"; return 1; }
  drv wait-no-proc kiv-launcher.exe 120 >/dev/null || { fail "a launcher still runs after 120s"; return 1; }
  drv wait-no-proc kiv-cliente.exe 60 >/dev/null || fail "the client still runs after 60s"
  for title in "$PROGRAM" Erro Confirmação; do
    drv exists "$title" && fail "unexpected window \"$title\": $(drv texts "$title" | tr '\n' ' ')"
  done
  [ "$(self_runs)" = "$runs" ] || fail "the client ran $(self_runs) times in all, want $runs"
  self_log >"$artifacts/$scenario-updates.log"
}

# The build the log says the last start ran.
self_last_build() { self_log | sed -n 's/.*Lançador .* (compilação \([0-9.]*\)) iniciado.*/\1/p' | tail -n 1; }

s_selfupdate() {
  selfupdate_setup || { fail "setup: $(tail -n 3 "$artifacts/selfupdate-setup.log" | tr '\n' ' ')"; return; }
  self_seed || { fail "cannot seed the installation"; return; }
  serve self
  self_start 1 || return
  local l
  l=$(e2e_unix "$ULDIR")
  cmp -s "$work/self/next/kiv-setup.exe" "$l/kiv-launcher.exe" || fail "the installed executable is not build $SELF_N1"
  [ "$(setbuild "$l/kiv-launcher.exe")" = "$SELF_N1" ] || fail "installed build $(setbuild "$l/kiv-launcher.exe")"
  self_log | grep -qF "Autoatualização: a compilação $SELF_N1 confirmou" || fail "no confirmation in the log"
  [ "$(self_last_build)" = "$SELF_N1" ] || fail "the client was started by build $(self_last_build)"
  [ -e "$l/kiv-launcher.exe.kivold" ] || fail "build $SELF_N's executable is not kept aside until the next start"
  cmp -s "$work/published-self/data/changed.txt" "$(e2e_unix "$UADIR")/data/changed.txt" ||
    fail "the client folder was not updated"
  # The next start: nothing to take, the old executable goes, and finding
  # nothing newer costs no request beyond the list and its signature.
  local mark
  mark=$(count_lines "$access_log")
  self_start 2 || return
  lines_since "$access_log" "$mark" | grep -q -e '/SHA1SUMS.launcher' -e '/kivlauncher/' &&
    fail "the start with nothing newer fetched the launcher's description or package"
  [ ! -e "$l/kiv-launcher.exe.kivold" ] || fail "build $SELF_N's executable is still there after the next start"
  [ "$(self_log | grep -c 'Autoatualização: publicada')" = 1 ] || fail "the second start looked for a launcher again"
  [ "$(self_last_build)" = "$SELF_N1" ] || fail "the second start ran build $(self_last_build)"
}

s_selfupdate_kill() {
  selfupdate_setup || { fail "setup: $(tail -n 3 "$artifacts/selfupdate-setup.log" | tr '\n' ' ')"; return; }
  local point ran
  for point in selfupdate-staged selfupdate-swapped selfupdate-started selfupdate-confirming; do
    drv wait-no-proc kiv-cliente.exe 60 >/dev/null
    user_reset_state
    self_seed || { fail "cannot seed the installation"; return; }
    serve self
    self_control 0 0
    (cd "$(e2e_unix "$ULDIR")" && exec "${E2E_UI_ENV[@]}" env KIV_TEST_HALT=$point "$WINE64" "$(self_exe)" \
      >>"$artifacts/$scenario-launcher.log" 2>&1) &
    LAUNCHER_PID=$!
    e2e_wait_exit "$LAUNCHER_PID" 120 || { fail "$point: the launcher did not end"; return; }
    if [ "$point" = selfupdate-started ]; then
      # Build N was cut right after starting N+1, which goes on by itself and
      # runs the client: on a busy machine it may not be listed yet as N ends,
      # so its own end in the log is waited for, not only the processes.
      local until_end=$((SECONDS + 120))
      until self_log | sed -n "/(compilação $SELF_N1) iniciado/,\$p" | grep -qF "Fim do lançador"; do
        [ $SECONDS -lt $until_end ] || { fail "$point: build $SELF_N1 did not end"; return; }
        sleep 0.5
      done
    fi
    drv wait-no-proc kiv-launcher.exe 120 >/dev/null || { fail "$point: a launcher still runs"; return; }
    drv wait-no-proc kiv-cliente.exe 60 >/dev/null || drv kill kiv-cliente.exe >/dev/null 2>&1
    # The cut happened where it was meant to.
    local l
    l=$(e2e_unix "$ULDIR")
    case $point in
      selfupdate-staged) [ -f "$l/kiv-launcher.exe.kivnew" ] || fail "$point: no staged package left by the cut" ;;
      selfupdate-swapped) cmp -s "$work/self/next/kiv-setup.exe" "$l/kiv-launcher.exe" &&
        [ -f "$l/kiv-launcher.exe.kivold" ] || fail "$point: the cut did not leave the swapped executables" ;;
      selfupdate-started) self_log | grep -qF "compilação $SELF_N1 no lugar; iniciando-a" ||
        fail "$point: the new launcher was not started before the cut" ;;
      selfupdate-confirming) self_log | grep -qF "a compilação $SELF_N1 terminou com código 86 sem confirmar" ||
        fail "$point: the new launcher was not cut before it confirmed" ;;
    esac
    # The next start, uncut.
    ran=$(self_runs)
    self_start $((ran + 1)) || { fail "$point: the next start did not run the client"; continue; }
    case "$(self_last_build)" in
      "$SELF_N" | "$SELF_N1") ;;
      *) fail "$point: the next start ran build \"$(self_last_build)\"" ;;
    esac
    [ -f "$(self_exe)" ] || fail "$point: no executable at the launcher's name"
    echo "     $point: next start ran build $(self_last_build)"
  done
}

s_selfupdate_fail() {
  selfupdate_setup || { fail "setup: $(tail -n 3 "$artifacts/selfupdate-setup.log" | tr '\n' ' ')"; return; }
  self_seed || { fail "cannot seed the installation"; return; }
  serve self
  # N+1 ends at once with an error before it confirms (the halt point's exit status).
  self_start 1 KIV_TEST_HALT=selfupdate-confirming || return
  cmp -s "$work/kiv-launcher-key.exe" "$(self_exe)" || fail "build $SELF_N was not put back"
  self_log | grep -qF "Autoatualização desfeita: a compilação $SELF_N1 terminou com código 86" ||
    fail "the log does not say the swap was undone: $(self_log | grep Autoatualização | tail -n 2 | tr '\n' ' ')"
  self_start 2 || return
  self_log | grep -qF "a compilação $SELF_N1 já foi recusada" || fail "build $SELF_N1 was tried again"
  cmp -s "$work/kiv-launcher-key.exe" "$(self_exe)" || fail "the second start changed the executable"

  # A package damaged on the server: refused, N starts the client.
  drv wait-no-proc kiv-cliente.exe 60 >/dev/null
  user_reset_state
  self_seed || { fail "cannot seed the installation"; return; }
  serve self
  printf 'X' | dd of="$www/kivlauncher/kiv-setup.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
  self_start 1 || return
  self_log | grep -qF "Autoatualização recusada: SHA-256 do pacote" || fail "the damaged package was not refused"
  cmp -s "$work/kiv-launcher-key.exe" "$(self_exe)" || fail "the damaged package replaced the executable"
}

s_selfupdate_key() {
  selfupdate_setup || { fail "setup: $(tail -n 3 "$artifacts/selfupdate-setup.log" | tr '\n' ' ')"; return; }
  self_seed || { fail "cannot seed the installation"; return; }
  serve self-transition
  self_start 1 || return
  cmp -s "$work/self/keyb/kiv-setup.exe" "$(self_exe)" || fail "build $SELF_N1 with key B was not taken"
  # The publisher switches to key B.
  serve self-b
  self_start 2 || return
  cmp -s "$work/published-v2/data/changed.txt" "$(e2e_unix "$UADIR")/data/changed.txt" ||
    fail "the release signed by B was not taken"
  # A launcher that missed the transition (still key A) refuses the B-signed list, naming the key.
  local keyb
  keyb=$(sed -n 's/.*kivpublish public key \([0-9A-F]*\).*/\1/p' "$work/self/keyb.pub")
  drv wait-no-proc kiv-cliente.exe 60 >/dev/null
  user_reset_state
  self_seed || { fail "cannot seed the installation"; return; }
  serve self-b
  self_control 0 0
  (cd "$(e2e_unix "$ULDIR")" && exec "${E2E_UI_ENV[@]}" "$WINE64" "$(self_exe)" >>"$artifacts/$scenario-launcher.log" 2>&1) &
  LAUNCHER_PID=$!
  local out
  out=$(must "no question after the list signed by another key" drv answer "Confirmação" "Não" 90) || return
  wait_launcher_exit 60 "Erro" "$PROXYWIN" || return
  self_log | grep -F "Lista de arquivos não obtida" | grep -qF "assinada com a chave $keyb" ||
    fail "the refusal does not name key B ($keyb): $(self_log | grep 'Lista de arquivos' | tail -n 1)"
}
