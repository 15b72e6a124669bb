#!/usr/bin/env bash
# Makes dist/, what a publisher takes (README, "For publishers"):
#   kiv-launcher.exe        the shipped launcher: the win32 release build, stripped
#   kiv-launcher.debug      its symbols, for the addresses of an exception report
#   kivpack, kivpublish     the publisher's tools for Linux (x86-64)
#   windows/kivpack.exe, windows/kivpublish.exe   the same for Windows
#   BUILD                   the build version of all of them
#   SHA256SUMS              every file above, as sha256sum -c reads it
# Builds what is missing (scripts/build.sh win32 and native) first; an older
# dist/ is replaced whole.
#   scripts/release.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/build.sh win32 kiv-launcher kivpack kivpublish
bash scripts/build.sh native kivpack kivpublish

# The build version the launcher carries: the cache variable when the build
# has one, else the project's version.
build_version() {
  local cache=build/win32/CMakeCache.txt value
  for variable in KIV_LAUNCHER_BUILD CMAKE_PROJECT_VERSION; do
    value=$(sed -n "s/^$variable:[A-Z]*=//p" "$cache" | head -n 1)
    [ -z "$value" ] || { echo "$value"; return; }
  done
  echo "release: build/win32 names no build version (KIV_LAUNCHER_BUILD, project version)" >&2
  return 1
}
version=$(build_version)

launcher=build/win32/src/app/kiv-launcher.exe
"$root/scripts/check-pe.sh" pe32 gui "$launcher"
"$root/scripts/check-size.sh" "$launcher"

stage=$(mktemp -d "$root/dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/windows"
cp "$launcher" build/win32/src/app/kiv-launcher.debug "$stage/"
cp build/native/tools/kivpack/kivpack build/native/tools/kivpublish/kivpublish "$stage/"
cp build/win32/tools/kivpack/kivpack.exe build/win32/tools/kivpublish/kivpublish.exe "$stage/windows/"
echo "$version" >"$stage/BUILD"
(cd "$stage" && find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS)
chmod 755 "$stage"
rm -rf dist
mv "$stage" dist
trap - EXIT
echo "release: dist/ holds build $version"
cat dist/SHA256SUMS
