# Shared settings for the project's scripts (sourced).
export KIV_CACHE="${KIV_CACHE:-/var/cache/kiv-launcher}"
export WINEPREFIX="${KIV_WINEPREFIX:-$KIV_CACHE/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINE64="${WINE64:-/usr/lib/wine/wine64}"
export WINESERVER="${WINESERVER:-/usr/lib/wine/wineserver64}"
[ -x "$WINESERVER" ] || WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# No menu builder: Wine would start one for every shortcut a test saves, which
# reads the shortcut while the next test removes it and writes desktop entries
# outside the prefix.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
