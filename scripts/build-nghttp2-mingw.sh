#!/usr/bin/env bash
# Cross-builds a static nghttp2 (the library only: libcurl's HTTP/2) for both
# Windows architectures from Debian's nghttp2 source package (Debian's patches
# applied). The result is cached in $KIV_CACHE/nghttp2-<recipe>-<arch>; an
# existing build is kept (the recipe: see upstream-source.sh).
# scripts/build-curl-mingw.sh builds libcurl against it.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/upstream-source.sh"
root=$(cd "$(dirname "$0")/.." && pwd)
recipe=r3

need=0
for arch in x86_64 i686; do
  [ -f "$KIV_CACHE/nghttp2-$recipe-$arch/lib/libnghttp2.a" ] || need=1
done
[ $need -eq 1 ] || exit 0

kiv_own_cache
kiv_upstream_source nghttp2 "$KIV_CACHE/nghttp2-src"
src=$KIV_SOURCE

# Both architectures side by side: most of each build is a configure step
# on one processor.
build_arch() {
  local arch=$1
  prefix="$KIV_CACHE/nghttp2-$recipe-$arch"
  [ -f "$prefix/lib/libnghttp2.a" ] && return 0
  echo "setup: building nghttp2 for $arch-w64-mingw32 (cached in $prefix)"
  build="$KIV_CACHE/nghttp2-build-$recipe-$arch"
  rm -rf "$build"; mkdir -p "$build"
  # The library alone: no applications, no tools, no shared library, so that
  # nothing of OpenSSL, libev or Python is looked for. MinGW has both
  # clock_gettime (winpthreads) and GetTickCount64; with both this version
  # leaves a helper undefined, so the clock is Windows' own.
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-$([ $arch = x86_64 ] && echo win64 || echo win32).cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS="$KIV_CROSS_CFLAGS" \
    -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF \
    -DENABLE_APP=OFF -DENABLE_HPACK_TOOLS=OFF -DENABLE_EXAMPLES=OFF -DENABLE_FAILMALLOC=OFF \
    -DENABLE_DOC=OFF -DBUILD_TESTING=OFF -DWITH_LIBXML2=OFF -DWITH_JEMALLOC=OFF -DHAVE_CLOCK_GETTIME=OFF \
    >"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  cmake --build "$build" -j"$(nproc)" >>"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1
  # Some versions name the static archive after its CMake target.
  [ -f "$prefix/lib/libnghttp2.a" ] || { [ -f "$prefix/lib/libnghttp2_static.a" ] &&
    mv "$prefix/lib/libnghttp2_static.a" "$prefix/lib/libnghttp2.a"; }
  [ -f "$prefix/lib/libnghttp2.a" ] || { echo "setup: nghttp2 for $arch left no static library" >&2; exit 1; }
  rm -rf "$build"
}
status=0
pids=()
for arch in x86_64 i686; do build_arch $arch & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
