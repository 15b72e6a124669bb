#!/usr/bin/env bash
# Builds the libFuzzer targets (clang-14, ASan + UBSan), makes a small seed
# corpus of real launcher packages with kivpack, and runs each target for a
# bounded time. Fails when a target finds a crash, a leak, a timeout or an
# out-of-memory input. FUZZ_SECONDS overrides the time per target (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/env.sh"
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"
native="${KIV_NATIVE_BUILD:-$root/build/native}"
work=$(mktemp -d /tmp/kiv-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$root/scripts/build.sh" fuzz fuzz_archive fuzz_config

# Seeds: packages built by the real package tool (native build).
if [ ! -x "$native/tools/kivpack/kivpack" ]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$native" -j"$(nproc)" --target kivpack
fi
kivpack="$native/tools/kivpack/kivpack"
mkdir -p "$work/archive" "$work/config" "$work/src"
cd "$work/src"
convert -size 8x8 xc:'rgba(255,0,0,0.5)' icon.png
convert -size 20x10 gradient:blue-white splash.png
convert -size 4x8 xc:green welcome.png
head -c 4096 /dev/urandom | tr -d 'PK' > stub.exe   # stands for the launcher executable
cat > launcher.conf <<'CONF'
ProgramName=KIV-Treinamento
BaseURL=http://127.0.0.1:18080/cliente/kiv/current/win32
LauncherExecutablePath=kiv-launcher.exe
AppExecutablePath=kiv-cliente.exe
UniqueInstance=true
OnlyAdmin=true
CheckUpdateProgramExitCode=2
AppParameters=treinamento "https://h/kiv servico" http://h/cliente/mapakiv
IgnoreFiles=app/auth/, app/bd/,app/conf/,log/,*.log
LogFile=log/kiv-launcher.log
CONF
printf 'ProgramName=P\r\nBaseURL=u\r\nLauncherExecutablePath=l\r\nAppExecutablePath=a\r\nUniqueInstance=-1\r\n' > crlf.conf
"$kivpack" --launcher stub.exe --config launcher.conf --icon icon.png --splash splash.png --welcome welcome.png \
  --output "$work/archive/full.exe" 2>/dev/null
"$kivpack" --launcher stub.exe --config crlf.conf --output "$work/archive/conf-only.exe" 2>/dev/null
cp launcher.conf crlf.conf "$work/config/"
printf 'UniqueInstance=yes\n' > "$work/config/bad-bool.conf"
printf 'CheckUpdateProgramExitCode=2147483648\n' > "$work/config/bad-int.conf"

# Side by side, one processor each: a target's time is its own whatever the
# other does.
run_target() {
  local target=$1 corpus="$work/${1#fuzz_}"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$target" -max_total_time="$seconds" -max_len=200000 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" \
    >"$work/$target.log" 2>&1)
}
targets=(fuzz_archive fuzz_config)
declare -A pids=()
for target in "${targets[@]}"; do
  echo "== $target: ${seconds}s"
  run_target "$target" &
  pids[$target]=$!
done
status=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    echo "== $target"
    tail -60 "$work/$target.log"
    mkdir -p "$root/build/fuzz-artifacts"
    cp "$work/$target"-crash-* "$work/$target"-leak-* "$work/$target"-timeout-* "$work/$target"-oom-* \
      "$root/build/fuzz-artifacts/" 2>/dev/null || true
    echo "FAILED: $target (inputs kept in build/fuzz-artifacts)"
    status=1
  else
    echo "== $target: $(grep -E 'stat::number_of_executed_units' "$work/$target.log" | tail -1)"
  fi
done
exit $status
