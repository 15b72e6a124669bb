#!/usr/bin/env bash
# Runs the end-to-end scenarios side by side: scripts/e2e.sh with
# KIV_E2E_JOBS=N (N > 1) comes here. The scenarios are dealt to N shards by
# their usual time (longest first, each to the least loaded shard); each shard
# is a whole run of scripts/e2e.sh with servers, ports, a Wine prefix, a display
# and folders of its own, so that nothing one shard does (nginx stopped, the
# registry written, shortcuts removed) is seen by another. Prints each shard's
# output as it ends, then one summary. Exit status: 0 when every scenario passed.
#
#   tests/e2e/shards.sh [scenario ...]      (KIV_E2E_JOBS shards, default 2)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/env.sh"
jobs=${KIV_E2E_JOBS:-2}
list=$root/tests/e2e/scenarios.txt
artifacts=$root/build/e2e-artifacts
rm -rf "$artifacts" "$root"/build/e2e-shard-*
mkdir -p "$artifacts"

declare -A weight=()
declare -a order=()
while read -r name seconds; do
  case $name in '' | '#'*) continue ;; esac
  weight[$name]=$seconds
  order+=("$name")
done <"$list"
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${order[@]}")

# Longest first, each to the shard with the least time so far.
declare -a load=() shard=()
for ((i = 0; i < jobs; i++)); do load[i]=0; shard[i]=""; done
while read -r seconds name; do
  best=0
  for ((i = 1; i < jobs; i++)); do [ "${load[i]}" -lt "${load[best]}" ] && best=$i; done
  load[best]=$((load[best] + seconds))
  shard[best]+=" $name"
done < <(for name in "${wanted[@]}"; do printf '%s %s\n' "${weight[$name]:-30}" "$name"; done | sort -rn -k1,1)

# Each shard starts servers of its own: nothing of a run's servers (sourced
# by the caller, as scripts/test.sh does) may reach it, or its servers would
# take the ports derived from that run's.
for variable in $(compgen -v | grep -E '^KIV_[A-Z0-9_]*_PORT$'); do unset "$variable"; done
unset KIV_RUN KIV_TEST_WWW KIV_TEST_CA KIV_INSPECT_CA KIV_PAC_URL KIV_SQUID_LOG_DIR KIV_REALM \
  KRB5_CONFIG KRB5CCNAME KRB5_KDC_PROFILE

# What every shard reads but none may make at the same time as another.
[ -f "$WINEPREFIX/system.reg" ] || "$root/scripts/wine-prefix.sh" || exit 1

declare -a pids=()
for ((i = 0; i < jobs; i++)); do
  [ -n "${shard[i]}" ] || continue
  n=$((i + 1)) base=$((20000 + 100 * (i + 1)))
  echo "e2e: shard $n (about ${load[i]}s):${shard[i]}"
  # shellcheck disable=SC2086  # the shard's list splits into scenario names
  env KIV_E2E_SHARD=$n KIV_RUN=/tmp/kiv-e2e-shard$n KIV_E2E_DISPLAY_BASE=$((130 + 10 * n)) \
    KIV_HTTP_PORT=$base KIV_HTTPS_PORT=$((base + 10)) KIV_HTTPS_UNTRUSTED_PORT=$((base + 11)) \
    KIV_PROXY_PORT=$((base + 20)) KIV_FAULT_PORT=$((base + 40)) \
    "$root/scripts/e2e.sh" ${shard[i]} >"$artifacts/shard-$n.log" 2>&1 </dev/null &
  pids[n]=$!
done

status=0
declare -a results=()
remaining=${#pids[@]}
declare -A done_=()
while [ "$remaining" -gt 0 ]; do
  sleep 1
  for n in "${!pids[@]}"; do
    [ -z "${done_[$n]:-}" ] || continue
    kill -0 "${pids[n]}" 2>/dev/null && continue
    wait "${pids[n]}" || status=1
    done_[$n]=1
    remaining=$((remaining - 1))
    echo "==== shard $n"
    sed -n '/^==== end-to-end summary$/q;p' "$artifacts/shard-$n.log"
    while read -r line; do results+=("$line"); done < <(grep -E '^(PASS|FAIL) ' "$artifacts/shard-$n.log")
  done
done

echo "==== end-to-end summary"
printf '%s\n' "${results[@]}"
# A shard that ended without its summary (killed, or its set-up failed) is a failure too.
for name in "${wanted[@]}"; do
  printf '%s\n' "${results[@]}" | grep -qE "^(PASS|FAIL) $name( |$)" || { echo "FAIL $name (no result)"; status=1; }
done
if [ $status != 0 ] || printf '%s\n' "${results[@]}" | grep -q '^FAIL'; then
  echo "e2e: failures; each shard's output, screenshots and window lists in $artifacts"
  exit 1
fi
echo "e2e: all scenarios passed"
