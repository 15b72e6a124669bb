#!/usr/bin/env bash
# Cross-builds a static libcurl (HTTP/HTTPS only, Schannel, zlib, HTTP/2 through
# the nghttp2 of scripts/build-nghttp2-mingw.sh, zstd content coding through
# the libzstd of scripts/build-zstd-mingw.sh) for both
# Windows architectures from Debian's curl source package. The result is cached
# in $KIV_CACHE/curl-<recipe>-<arch>; an existing build is kept.
# The recipe names the build options: change it (here and in
# cmake/toolchain-win*.cmake) whenever they change, so that every machine
# builds again instead of keeping a cached library made the old way.
set -euo pipefail
source "$(dirname "$0")/env.sh"
source "$(dirname "$0")/upstream-source.sh"
recipe=r6

# Proxy sign-on goes through Windows' own SSPI: Negotiate (Kerberos) and
# NTLM with the logged-on user's credentials, or with stored ones. NTLM is
# then Windows' implementation (secur32), not libcurl's own NTLM code, which
# upstream is phasing out. Schannel implies SSPI; the options below say so
# explicitly (they are the defaults, so the recipe is unchanged), and every
# run checks that the library kept those features: a future build without
# them fails here rather than in a company network.
check_features() {
  local pc="$KIV_CACHE/curl-$recipe-$1/lib/pkgconfig/libcurl.pc" f
  for f in SSPI NTLM SPNEGO Kerberos HTTP2 libz zstd; do
    grep -Eq "^supported_features=.*\b$f\b" "$pc" || { echo "setup: libcurl for $1 lacks $f ($pc)" >&2; return 1; }
  done
}

need=0
for arch in x86_64 i686; do
  [ -f "$KIV_CACHE/curl-$recipe-$arch/lib/libcurl.a" ] || need=1
done
if [ $need -eq 0 ]; then
  for arch in x86_64 i686; do check_features $arch; done
  exit 0
fi

kiv_own_cache
"$(dirname "$0")/build-nghttp2-mingw.sh"
"$(dirname "$0")/build-zstd-mingw.sh"
kiv_upstream_source curl "$KIV_CACHE/curl-src"
src=$KIV_SOURCE

# Both architectures side by side: most of each build is a configure step
# on one processor.
build_arch() {
  local arch=$1
  prefix="$KIV_CACHE/curl-$recipe-$arch"
  [ -f "$prefix/lib/libcurl.a" ] && return 0
  echo "setup: building libcurl for $arch-w64-mingw32 (cached in $prefix)"
  # The recipes of scripts/build-nghttp2-mingw.sh and build-zstd-mingw.sh.
  nghttp2="$KIV_CACHE/nghttp2-r3-$arch"
  zstd="$KIV_CACHE/zstd-r3-$arch"
  build="$KIV_CACHE/curl-build-$recipe-$arch"
  rm -rf "$build"; mkdir -p "$build"
  cmake -S "$src" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$(cd "$(dirname "$0")/.." && pwd)/cmake/toolchain-$([ $arch = x86_64 ] && echo win64 || echo win32).cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR= \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_STATICLIB=ON \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=ON \
    -DNGHTTP2_INCLUDE_DIR="$nghttp2/include" -DNGHTTP2_LIBRARY="$nghttp2/lib/libnghttp2.a" \
    -DCMAKE_C_FLAGS="-DNGHTTP2_STATICLIB $KIV_CROSS_CFLAGS" -DCURL_BROTLI=OFF -DUSE_WIN32_IDN=OFF \
    -DCURL_ZSTD=ON -DZstd_INCLUDE_DIR="$zstd/include" -DZstd_LIBRARY="$zstd/lib/libzstd.a" \
    -DCURL_ZLIB=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_LDAP=ON \
    -DHTTP_ONLY=ON -DENABLE_THREADED_RESOLVER=ON -DCURL_WINDOWS_SSPI=ON -DCURL_DISABLE_NTLM=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF >"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  # Schannel verifies against the Windows certificate store unless a CA file
  # is named; a path detected on the build machine (/etc/ssl/...) would mean a
  # file any local user of the Windows machine may create.
  if grep -Eq '^#define CURL_CA_(BUNDLE|PATH)' "$build/lib/curl_config.h"; then
    echo "setup: libcurl for $arch would carry a default CA bundle or path" >&2; exit 1
  fi
  cmake --build "$build" -j"$(nproc)" >>"$build.log" 2>&1 || { tail -40 "$build.log"; exit 1; }
  cmake --install "$build" >>"$build.log" 2>&1
  rm -rf "$build"
  check_features $arch
}
status=0
pids=()
for arch in x86_64 i686; do build_arch $arch & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
