#!/usr/bin/env bash
# Cross-builds a static libsodium for both Windows architectures from Debian's
# libsodium source package (Debian's patches applied). The result is cached in
# $KIV_CACHE/sodium-<recipe>-<arch>; an existing build is kept (the recipe:
# see upstream-source.sh).
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/upstream-source.sh"
recipe=r3

need=0
for arch in x86_64 i686; do
  [ -f "$KIV_CACHE/sodium-$recipe-$arch/lib/libsodium.a" ] || need=1
done
[ $need -eq 1 ] || exit 0

kiv_own_cache
kiv_upstream_source libsodium "$KIV_CACHE/sodium-src"
src=$KIV_SOURCE
src_root="$KIV_CACHE/sodium-src"
# Debian's source ships no generated configure script (its build runs autoreconf too).
[ -x "$src/configure" ] || (cd "$src" && autoreconf -fi >"$src_root/autoreconf.log" 2>&1) || {
  tail -20 "$src_root/autoreconf.log"; exit 1; }

# Both architectures side by side: most of each build is a configure step
# on one processor.
build_arch() {
  local arch=$1
  prefix="$KIV_CACHE/sodium-$recipe-$arch"
  [ -f "$prefix/lib/libsodium.a" ] && return 0
  echo "setup: building libsodium for $arch-w64-mingw32 (cached in $prefix)"
  build="$KIV_CACHE/sodium-build-$recipe-$arch"
  rm -rf "$build"; mkdir -p "$build"
  # Static only, no stack protector runtime (the launcher links no libssp).
  (cd "$build" && "$src/configure" --host="$arch-w64-mingw32" --prefix="$prefix" \
      --disable-shared --enable-static --disable-ssp --disable-pie \
      CC="$arch-w64-mingw32-gcc-posix" CFLAGS="-Os $KIV_CROSS_CFLAGS" >"$build.log" 2>&1) || { tail -40 "$build.log"; exit 1; }
  make -C "$build" -j"$(nproc)" >>"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  make -C "$build" install >>"$build.log" 2>&1
  rm -rf "$build"
}
status=0
pids=()
for arch in x86_64 i686; do build_arch $arch & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
