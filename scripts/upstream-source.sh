# Sourced by the cross-build scripts (build-curl-mingw.sh, build-sodium-mingw.sh,
# build-zstd-mingw.sh and any later one): the one way a library's upstream sources reach the cache.
# They come from Debian's source package, so Debian's patches (security fixes
# included) are applied, and they are fetched once: an unpacked tree in the
# cache is kept, and so are the builds made from it.
#
#   kiv_upstream_source <source package> <folder> [<version>]
#
# unpacks <source package> into <folder>/<name>-debian (its name without a
# leading "lib": curl-debian, sodium-debian) unless that is there already,
# and sets KIV_SOURCE to it. Adds the deb-src entry for Debian's archive when
# apt has none. Needs env.sh (KIV_CACHE) sourced first. Without <version>,
# the newest version apt knows.

# How every cross-built library is compiled: each function and each object in
# a section of its own, so that the launcher's link (--gc-sections) drops what
# it never calls; no unwind tables, which C code needs only for exceptions
# passing through it, and none does: every C callback the launcher gives a
# library catches whatever its body raises. A library's cache folder carries its recipe (curl-r6-i686):
# change the recipe of every library whenever these flags change, so that no
# machine keeps a library built the old way.
KIV_CROSS_CFLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables"

KIV_SUDO=""
[ "$(id -u)" -eq 0 ] || KIV_SUDO="sudo"

# The cache folder, owned by the user who builds into it.
kiv_own_cache() {
  $KIV_SUDO mkdir -p "$KIV_CACHE"
  $KIV_SUDO chown "$(id -u):$(id -g)" "$KIV_CACHE"
}

kiv_deb_src_entry() {
  # Builds run side by side: one adds the entry and updates the lists, the
  # others wait for it (two apt-get updates at once fail on apt's lock).
  kiv_own_cache
  exec 9>"$KIV_CACHE/.deb-src.lock"
  flock 9
  kiv_deb_src_entry_locked
  local status=$?
  exec 9>&-
  return $status
}

kiv_deb_src_entry_locked() {
  grep -rqs '^Types: .*deb-src' /etc/apt/sources.list.d/ && return 0
  grep -qs '^deb-src' /etc/apt/sources.list && return 0
  echo "setup: adding deb-src entry for Debian sources"
  $KIV_SUDO tee /etc/apt/sources.list.d/kiv-deb-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  $KIV_SUDO apt-get update -qq
}

kiv_upstream_source() {
  local package=$1 folder=$2 version=${3:-}
  local name=${package#lib}
  KIV_SOURCE="$folder/$name-debian"
  [ -d "$KIV_SOURCE" ] && return 0
  kiv_own_cache
  kiv_deb_src_entry
  # What an interrupted fetch left is not trusted.
  rm -rf "$folder"
  mkdir -p "$folder"
  (cd "$folder" && apt-get source --download-only "$package${version:+=$version}" >/dev/null 2>&1 &&
    dpkg-source --no-check -x "${package}"_*.dsc "$name-debian" >/dev/null) || {
    echo "setup: cannot fetch the sources of $package" >&2
    return 1
  }
}
