#!/usr/bin/env bash
# Screenshots of the user interface: runs each item of the test-only gallery
# (tests/gallery) of a win64 build under wine64 in a Wine virtual desktop on
# Xvfb, and saves the item's window, frame included, as docs/screenshots/<item>.png.
#
#   scripts/screenshots.sh [build dir (default build/win64)] [item ...]
#
# Uses $DISPLAY when it is set, otherwise starts its own Xvfb.
#
#   KIV_SCREENSHOT_LANGUAGE  pt (default), en or es: the catalogue the windows
#                            speak; pictures of en and es go to
#                            docs/screenshots/<language>/
#   KIV_SCREENSHOT_SCALE     100 (default) or 150: the Windows scaling; 150
#                            adds "-150" to the folder (docs/screenshots/pt-150/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
source "$here/env.sh"

build=${1:-$root/build/win64}
shift || true
gallery="$build/tests/gallery/kiv-gallery.exe"
[ -f "$gallery" ] || { echo "screenshots: $gallery not found (build the kiv-gallery target of a win64 build)" >&2; exit 1; }
language=${KIV_SCREENSHOT_LANGUAGE:-pt}
scale=${KIV_SCREENSHOT_SCALE:-100}
out="$root/docs/screenshots"
folder=$language
[ "$folder" = pt ] && folder=""
[ "$scale" = 100 ] || folder="${folder:-pt}-$scale"
[ -z "$folder" ] || out="$out/$folder"
export KIV_GALLERY_LANGUAGE=$language
mkdir -p "$out"

items=("$@")
if [ ${#items[@]} -eq 0 ]; then
  items=(
    proxy-manual proxy-none splash wizard-0 wizard-1 wizard-2 wizard-2-scope wizard-3 wizard-4 wizard-5
    dialog-warning dialog-error dialog-oserror dialog-held dialog-information dialog-confirmation dialog-killprevious message folder
  )
fi

for tool in xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

state=$(mktemp -d /tmp/kiv-screenshots.XXXXXX)
xvfb_pid=""
cleanup() {
  # The prefix is the tests' too: it goes back to 100%, which they expect.
  [ "$scale" = 100 ] || "$here/wine-prefix.sh" || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$state"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 140 160); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    break
  done
  [ -n "$xvfb_pid" ] || { echo "screenshots: no free display number" >&2; exit 1; }
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
fi

"$here/wine-prefix.sh"
# Wine draws captions with Marlett and dialogs with Tahoma from its own fonts
# (package fonts-wine); this Wine build does not find them in its data folder,
# so they go into the prefix's font folder.
if [ -d /usr/share/wine/fonts ] && [ ! -f "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf" ]; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
fi
# The scaling is the prefix's: 96 dots per inch are 100%.
"$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * scale / 100)) /f >/dev/null 2>&1
desktop="kivgallery$$"
status=0
for item in "${items[@]}"; do
  dir="$state/$item"
  mkdir -p "$dir"
  "$WINE64" explorer "/desktop=$desktop,1024x768" "$gallery" "$item" "Z:$dir" >"$dir/log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [ -f "$dir/rect.txt" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$dir/rect.txt" ]; then
    echo "screenshots: $item did not show a window" >&2
    cat "$dir/log" >&2
    status=1
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    continue
  fi
  read -r left top right bottom < <(tr -d "\r" <"$dir/rect.txt")
  wid=$(xdotool search --name "^$desktop" | head -n1)
  import -window "$wid" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$dir/shot.png"
  # No metadata (the files stay the same when nothing changed); 24-bit: a
  # palette would band the pictures' gradients.
  convert "$dir/shot.png" -strip -define png:exclude-chunks=date,time -define png:compression-level=9 PNG24:"$out/$item.png" 2>/dev/null ||
    convert "$dir/shot.png" -strip "$out/$item.png"
  touch "$dir/done"
  wait "$pid" 2>/dev/null || true
  echo "screenshots: $out/$item.png"
done
exit $status
