#!/usr/bin/env bash
# Cross-builds a static libzstd (the library only, no programs) for both
# Windows architectures from Debian's libzstd source package (Debian's
# patches applied). The result is cached in $KIV_CACHE/zstd-<recipe>-<arch>;
# an existing build is kept (the recipe: see upstream-source.sh).
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/upstream-source.sh"
recipe=r3

need=0
for arch in x86_64 i686; do
  [ -f "$KIV_CACHE/zstd-$recipe-$arch/lib/libzstd.a" ] || need=1
done
[ $need -eq 1 ] || exit 0

kiv_own_cache
# The archive's index may name a newer source than its pool holds (a
# security update on its way): then the next older version apt knows.
if ! kiv_upstream_source libzstd "$KIV_CACHE/zstd-src" 2>/dev/null; then
  fetched=0
  for version in $(apt-cache showsrc libzstd | sed -n 's/^Version: //p' | sort -r -V); do
    if kiv_upstream_source libzstd "$KIV_CACHE/zstd-src" "$version" 2>/dev/null; then
      echo "setup: libzstd sources of version $version (the newest one is not to be had)"
      fetched=1
      break
    fi
  done
  [ $fetched -eq 1 ] || { echo "setup: cannot fetch the sources of libzstd" >&2; exit 1; }
fi
src=$KIV_SOURCE

# Both architectures side by side: most of each build is a configure step
# on one processor.
build_arch() {
  local arch=$1
  prefix="$KIV_CACHE/zstd-$recipe-$arch"
  [ -f "$prefix/lib/libzstd.a" ] && return 0
  echo "setup: building libzstd for $arch-w64-mingw32 (cached in $prefix)"
  build="$KIV_CACHE/zstd-build-$recipe-$arch"
  rm -rf "$build" "$prefix"
  cp -a "$src/lib" "$build"
  # Single-threaded (the launcher applies one patch at a time), no legacy
  # formats, no hand-written assembly (its ELF-only sections), no stack
  # protector runtime (the launcher links no libssp).
  make -C "$build" -j"$(nproc)" libzstd.a CC="$arch-w64-mingw32-gcc-posix" AR="$arch-w64-mingw32-ar" \
    ZSTD_LEGACY_SUPPORT=0 ZSTD_NO_ASM=1 CFLAGS="-O2 -fno-stack-protector $KIV_CROSS_CFLAGS" >"$build.log" 2>&1 ||
    { tail -40 "$build.log"; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$build/libzstd.a" "$prefix/lib/libzstd.a.tmp"
  cp "$build/zstd.h" "$build/zstd_errors.h" "$build/zdict.h" "$prefix/include/"
  # The archive last: its presence is what marks the build as complete.
  mv "$prefix/lib/libzstd.a.tmp" "$prefix/lib/libzstd.a"
  rm -rf "$build"
}
status=0
pids=()
for arch in x86_64 i686; do build_arch $arch & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
