# shellcheck shell=bash
# The next release fetched while the client runs (sourced by scripts/e2e.sh
# after the scenarios whose helpers it uses):
#   background  the client runs on release 1 when release 2 is published; the
#               launcher's check beside the client (timed for the test by
#               KIV_TEST_BACKGROUND_TIMING, as the publisher's minutes would
#               be too long to wait) fetches and stages it, and every file of
#               the client folder stays as it was, file by file, while the
#               client runs; the client ends, and the launcher places release
#               2 whole before it ends itself.

# The client folder's files as "<sha1>  <path>" lines, but for the launcher's
# own bookkeeping (the staging folder, the lock) and what the client and the
# logs write while the client runs.
background_files() {
  (cd "$1" && find . -type f ! -path './.kivstaging/*' ! -path './log/*' ! -name .kivlock \
    ! -name 'client-*.log' -print0 | sort -z | xargs -0 -r sha1sum)
}

s_background() {
  local a before during updates out end
  seed_install || { fail "cannot seed the installed state"; return; }
  a=$(app_unix)
  updates=$a/log/kiv-launcher-updates.log
  # Long enough for the check to stage release 2 at the configured rate; then exit code 0.
  control stay:40 0
  # The first check a second after the client's start, then every two seconds.
  KIV_TEST_BACKGROUND_TIMING=1000,2000 start_launcher "$LEXE" "$(launcher_unix)"
  must "the client did not start" drv wait-proc kiv-cliente.exe 60 >/dev/null || return
  # The update before the client is finished beside its start (the placement
  # made durable, its journal removed); the first check comes after that.
  end=$((SECONDS + 30))
  until file_has "$updates" "Verificação em segundo plano em "; do
    [ $SECONDS -lt $end ] || { fail "no background check began: $(tail -n 3 "$updates" 2>/dev/null | tr '\n' ' ')"; return; }
    sleep 0.2
  done
  before=$(background_files "$a")
  serve v2
  end=$((SECONDS + 35))
  until file_has "$updates" "Nova versão baixada em segundo plano"; do
    if [ $SECONDS -ge $end ] || ! kill -0 "$LAUNCHER_PID" 2>/dev/null; then
      fail "release 2 was not staged while the client ran: $(tail -n 3 "$updates" 2>/dev/null | tr '\n' ' ')"
      return
    fi
    sleep 0.5
  done
  during=$(background_files "$a")
  drv wait-proc kiv-cliente.exe 1 >/dev/null || fail "the client ended before release 2 was staged"
  [ "$during" = "$before" ] ||
    fail "the client folder changed while the client ran: $(diff <(echo "$before") <(echo "$during") | tr '\n' '|')"
  [ -n "$(find "$a/.kivstaging" -type f 2>/dev/null)" ] || fail "nothing is in the staging folder"
  wait_launcher_exit 60 "Erro" "$PROGRAM" || return
  out=$(e2e_compare_folder "$work/published-v2" "$a" client-calls.log client-control.log log/kiv-launcher.log \
    log/kiv-launcher-updates.log) || fail "client folder after the client's end: $(echo "$out" | tr '\n' ' ')"
  file_has "$updates" "Decisão: instalar a versão baixada enquanto a aplicação estava aberta" ||
    fail "the update log does not say the staged release was placed"
  [ "$(client_runs)" = 1 ] || fail "client started $(client_runs) times, want 1"
}
