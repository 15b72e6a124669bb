#!/usr/bin/env bash
# Installs everything the builds, tests and demo need on a Debian 12 machine.
# Idempotent: a second run only checks. Run as root (or with sudo available).
#   setup.sh              everything
#   setup.sh packages     the Debian packages only (enough for the native builds)
#   setup.sh libraries    the cross-built libraries and the Wine prefix only
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
part=${1:-all}
case $part in all | packages | libraries) ;; *) echo "usage: setup.sh [packages|libraries]" >&2; exit 2 ;; esac
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

install_packages() {
  packages=(
    build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev
    zlib1g-dev libstb-dev libgtest-dev googletest libcurl4-openssl-dev libssl-dev
    mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix binutils-mingw-w64
    libz-mingw-w64-dev
    wine64 fonts-wine xvfb xdotool imagemagick x11-utils openbox
    clang-14 libclang-rt-14-dev
    nginx-light tinyproxy openssl curl python3 file ccache strace
    libsodium-dev libzstd-dev minisign osslsigncode autoconf automake libtool
    squid-openssl krb5-kdc krb5-admin-server krb5-user winbind
  )

  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # No recommends: wine64 would otherwise pull in wine32, which this kernel cannot run.
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi

  # Packaged servers must not keep running as system services; tests start their own.
  # Stopped when this run installed them (the packages start them): a Debian init
  # script stops every process of its program, the test servers of a run going on
  # beside this one included.
  # (squid-openssl: squid with ssl-bump and the auth helpers; krb5-*: a test realm for
  # Negotiate; winbind: Samba's ntlm_auth, through which Wine's SSPI speaks NTLM;
  # openbox: the window manager of the Wine start benchmark's display.)
  if [ ${#missing[@]} -gt 0 ]; then
    for svc in nginx tinyproxy squid krb5-kdc krb5-admin-server winbind; do
      if command -v systemctl >/dev/null 2>&1; then $SUDO systemctl disable --now "$svc" >/dev/null 2>&1 || true; fi
      $SUDO service "$svc" stop >/dev/null 2>&1 || true
    done
  fi

  # MinGW: the posix thread model is required for std::thread.
  for arch in x86_64 i686; do
    for tool in g++ gcc; do
      $SUDO update-alternatives --set "$arch-w64-mingw32-$tool" "/usr/bin/$arch-w64-mingw32-$tool-posix" >/dev/null 2>&1 || true
    done
  done
}

# Side by side, since most of each is one configure step's single thread:
# libcurl (after its nghttp2 and zstd, made side by side), libsodium and the
# Wine prefix.
run_side_by_side() {
  local pid step status=0 pids=()
  for step in "$@"; do "$step" & pids+=($!); done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  return $status
}
build_nghttp2() { "$here/build-nghttp2-mingw.sh"; }
build_zstd() { "$here/build-zstd-mingw.sh"; }
curl_and_its_libraries() { run_side_by_side build_nghttp2 build_zstd && "$here/build-curl-mingw.sh"; }
build_sodium() { "$here/build-sodium-mingw.sh"; }
wine_prefix() { "$here/wine-prefix.sh"; }
[ "$part" = libraries ] || install_packages
[ "$part" = packages ] && { echo "setup: packages done"; exit 0; }
run_side_by_side curl_and_its_libraries build_sodium wine_prefix || { echo "setup: failed (see above)" >&2; exit 1; }
echo "setup: done"
