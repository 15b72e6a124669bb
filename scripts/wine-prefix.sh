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
