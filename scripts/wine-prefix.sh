#!/usr/bin/env bash
# Prepares the project's Wine prefix (64-bit) once; prints nothing when it exists.
set -euo pipefail
source "$(dirname "$0")/env.sh"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "setup: preparing Wine prefix $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  WINEARCH=win64 "$WINE64" wineboot -i >/dev/null 2>&1 || true
  "$WINESERVER" -w || true
fi
# Wine draws captions with Marlett and dialogs with Tahoma from its own fonts
# (package fonts-wine); this Wine build does not find them in its data folder,
# so they go into the prefix's font folder.
if [ -d /usr/share/wine/fonts ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# Wine links the user's Desktop, Documents, Music, Pictures, Videos and
# Downloads to the Unix home folder, which every prefix on the machine shares:
# a shortcut one test run puts on "its" desktop is then on every other's, and
# one run's cleanup removes another's. Each prefix gets folders of its own.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  [ -L "$link" ] || continue
  case $(readlink "$link") in "$WINEPREFIX"/*) continue ;; esac
  rm -f "$link" && mkdir -p "$link"
done
# 100% scaling (96 dots per inch), which the tests expect (the icons' default
# size, the windows' layout); a screenshot run at 150% sets another, and a run
# cut short would leave it.
if grep -q '^"LogPixels"=dword:' "$WINEPREFIX/user.reg" 2>/dev/null &&
  grep '^"LogPixels"=dword:' "$WINEPREFIX/user.reg" | grep -qv '=dword:00000060$'; then
  "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
  "$WINE64" reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
fi
