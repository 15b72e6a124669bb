#!/usr/bin/env bash
# Configures and builds one of the project's builds into build/<name>:
#   native  - Linux, system libraries, unit tests
#   asan    - native with AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz    - clang-14 libFuzzer targets with sanitizers
#   win64   - x86_64-w64-mingw32, tests run under wine64
#   win32   - i686-w64-mingw32, the shipped 32-bit program (built and checked)
#   win64-release - x86_64-w64-mingw32 optimised as the shipped program is, for
#             the benchmarks that time the launcher under wine64
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/env.sh"
name=${1:?usage: build.sh native|asan|fuzz|win64|win32|win64-release [target...]}
shift
dir="$root/build/$name"
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
# Compiler cache outside the repository (speeds up repeated runs; never required).
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_DIR="${CCACHE_DIR:-$KIV_CACHE/ccache}"
  # Hits across clones: paths below the checkout are hashed relative to it.
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
  args+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
[ "${CI:-}" = "true" ] && args+=(-DKIV_WERROR=ON)
[ "${KIV_WERROR:-}" = "1" ] && args+=(-DKIV_WERROR=ON)
# The test builds compile the tests and the bottom layers in batches of files
# (cmake/KivHelpers.cmake: kiv_batched), about half their time from nothing.
unity=-DKIV_UNITY=ON
case "$name" in
  # Line tables only: enough for a backtrace and a profile of the benchmarks,
  # and a quarter quicker to compile than full debugging information.
  native) args+=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG") ;;
  asan) args+=(-DKIV_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug "$unity") ;;
  fuzz) args+=(-DKIV_FUZZ=ON -DKIV_TESTS=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14) ;;
  # The test build of Windows is unoptimised (quicker to build); the shipped
  # 32-bit program is built for release.
  win64) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$name.cmake" -DCMAKE_BUILD_TYPE=Debug "$unity") ;;
  # Both are the shipped program: no test halt points in them.
  win32) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$name.cmake" -DCMAKE_BUILD_TYPE=Release -DKIV_TEST_HALTS=OFF) ;;
  win64-release) args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-win64.cmake" -DCMAKE_BUILD_TYPE=Release
    -DKIV_TEST_HALTS=OFF) ;;
  *) echo "unknown build $name" >&2; exit 2 ;;
esac
[ "$name" = win32 ] && args+=(-DKIV_TESTS=OFF)
cmake -S "$root" -B "$dir" "${args[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
