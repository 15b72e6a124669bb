# shellcheck shell=bash
# Shell helpers shared by scripts/e2e.sh and scripts/demo.sh (sourced, bash).
# They run the win64 build under wine64 in a prefix of their own, on a display
# of their own, and drive the launcher's windows with e2e-driver.exe.
#
# Inputs (environment, all optional):
#   KIV_E2E_BUILD    win64 build folder      (default <repo>/build/win64)
#   KIV_E2E_NATIVE   native build folder     (default <repo>/build/native)
#   KIV_E2E_DISPLAY  an X display to use instead of starting Xvfb
#   KIV_E2E_DISPLAY_BASE  the first display number tried for Xvfb (default 90);
#                    side-by-side runs start apart, so that none takes another's

e2e_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$e2e_root/scripts/env.sh"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# The Windows user-interface language of the programs run under Wine, which
# Wine takes from their locale: Brazilian Portuguese, the launcher's own
# texts, unless a scenario says otherwise (C.UTF-8 reads as English). The
# image carries only the C locales, so the others are generated once.
E2E_UI_LOCALE=pt_BR.UTF-8
E2E_LOCALES=${KIV_CACHE:-/tmp}/locales
e2e_locale() {
  [ "$1" = C.UTF-8 ] || [ -d "$E2E_LOCALES/$1" ] && return 0
  mkdir -p "$E2E_LOCALES"
  local tmp
  tmp=$(mktemp -d "$E2E_LOCALES/.new.XXXXXX")
  localedef -i "${1%%.*}" -f UTF-8 "$tmp/$1" >/dev/null 2>&1
  mv -T "$tmp/$1" "$E2E_LOCALES/$1" 2>/dev/null || true
  rm -rf "$tmp"
  [ -d "$E2E_LOCALES/$1" ]
}
# E2E_UI_ENV: the "env" command that gives Wine the current interface language.
e2e_ui_env() {
  E2E_UI_ENV=(env LANG="$E2E_UI_LOCALE" LC_ALL="$E2E_UI_LOCALE")
  [ "$E2E_UI_LOCALE" = C.UTF-8 ] && return 0
  e2e_locale "$E2E_UI_LOCALE" || echo "e2e: cannot generate the locale $E2E_UI_LOCALE" >&2
  E2E_UI_ENV+=(LOCPATH="$E2E_LOCALES")
}
# No desktop entries in the Unix home for the shortcuts the installer creates.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

E2E_BUILD=${KIV_E2E_BUILD:-$e2e_root/build/win64}
E2E_NATIVE=${KIV_E2E_NATIVE:-$e2e_root/build/native}
E2E_BIN=$E2E_BUILD/tests/e2e
E2E_LAUNCHER=$E2E_BUILD/src/app/kiv-launcher.exe
E2E_XVFB_PID=""

e2e_log() { printf '%s\n' "$*"; }

# --- tools -------------------------------------------------------------------

# Runs a tool natively when the native build has it, else its win64 build under Wine.
e2e_tool() {
  local name=$1
  shift
  if [ -x "$E2E_NATIVE/tools/$name/$name" ]; then
    "$E2E_NATIVE/tools/$name/$name" "$@"
  elif [ -f "$E2E_BUILD/tools/$name/$name.exe" ]; then
    local args=() a
    for a in "$@"; do
      # Absolute Unix paths become Z: paths for the Windows build.
      if [[ $a == /* ]]; then args+=("Z:${a//\//\\}"); else args+=("$a"); fi
    done
    E2E_WINE_TIMEOUT=600 e2e_wine "$E2E_BUILD/tools/$name/$name.exe" "${args[@]}"
  else
    echo "e2e: $name is not built (neither $E2E_NATIVE/tools/$name/$name nor its .exe)" >&2
    return 127
  fi
}

e2e_have_tool() { [ -x "$E2E_NATIVE/tools/$1/$1" ] || [ -f "$E2E_BUILD/tools/$1/$1.exe" ]; }

# Runs a Windows program with its output through files, never a pipe: a Wine
# process may start helpers that live as long as the prefix (explorer.exe for
# the desktop, services) and inherit its standard handles; a pipe they hold
# open would keep a "$(...)" waiting forever. An outer time limit as well.
E2E_OUT=$(mktemp -d /tmp/kiv-e2e-out.XXXXXX)
e2e_wine() {
  local rc=0 trace=$E2E_OUT/trace
  e2e_ui_env
  rm -f "$trace"
  timeout "${E2E_WINE_TIMEOUT:-120}" "${E2E_UI_ENV[@]}" KIV_E2E_CALL_TRACE="Z:${trace//\//\\}" \
    "$WINE64" "$@" </dev/null >"$E2E_OUT/stdout" 2>"$E2E_OUT/stderr" || rc=$?
  # A failure that says nothing (seen about once in thousands of calls on a
  # busy machine, cause not yet known) is recorded with its moment, so that a
  # scenario failing on it can be told from one failing on the launcher. The
  # driver's "exists" answers "no" that way.
  if [ $rc -ne 0 ] && [ "${2:-}" != exists ] && [ ! -s "$E2E_OUT/stdout" ] && [ ! -s "$E2E_OUT/stderr" ]; then
    # The driver's own trace says whether it ran (a program of ours that
    # keeps none leaves "no trace").
    printf '%s %s rc=%d [%s]: %s\n' "$(date +%T.%N)" "${scenario:-}" "$rc" \
      "$(tr '\n' ' ' <"$trace" 2>/dev/null || echo no trace)" "$*" >>"${artifacts:-$E2E_OUT}/silent-exits.log"
  fi
  cat "$E2E_OUT/stdout"
  cat "$E2E_OUT/stderr" >&2
  return $rc
}

# drv <command> ...: the driver.
drv() { e2e_wine "$E2E_BIN/e2e-driver.exe" "$@"; }

# --- Wine prefix and display ---------------------------------------------------

# Copies the project's prefix to $1 and makes it the current one.
e2e_prefix() {
  local dest=$1 base=$WINEPREFIX
  [ -f "$base/system.reg" ] || "$e2e_root/scripts/wine-prefix.sh"
  rm -rf "$dest"
  cp -a "$base" "$dest"
  export WINEPREFIX=$dest
  "$WINESERVER" -p </dev/null >/dev/null 2>&1
}

e2e_display() {
  if [ -n "${KIV_E2E_DISPLAY:-}" ]; then
    export DISPLAY=$KIV_E2E_DISPLAY
    return 0
  fi
  local n
  local first=${KIV_E2E_DISPLAY_BASE:-90}
  for n in $(seq "$first" $((first + 30))); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && return 0
      kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
  done
  echo "e2e: cannot start Xvfb" >&2
  return 1
}

e2e_cleanup_files() { rm -rf "$E2E_OUT"; }

e2e_stop_display() {
  [ -z "$E2E_XVFB_PID" ] || kill "$E2E_XVFB_PID" 2>/dev/null || true
  E2E_XVFB_PID=""
}

e2e_screenshot() {
  local file=$1
  mkdir -p "$(dirname "$file")"
  import -display "$DISPLAY" -window root "$file" 2>/dev/null || echo "e2e: no screenshot $file" >&2
}

# --- paths -----------------------------------------------------------------------

# C:\A\B -> <prefix>/drive_c/A/B (the folders the tests create keep their case).
e2e_unix() {
  local p=$1 drive rest
  drive=$(printf '%s' "${p:0:1}" | tr 'A-Z' 'a-z')
  rest=${p:2}
  rest=${rest//\\//}
  if [ "$drive" = z ]; then printf '%s' "$rest"; else printf '%s' "$WINEPREFIX/drive_$drive$rest"; fi
}

# /a/b -> Z:\a\b
e2e_win() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }

# The current user's Internet settings in the prefix, as the Internet
# options write them (Connections\DefaultConnectionSettings, binary, which
# Wine's WinHttpGetIEProxyConfigForCurrentUser reads): a record number (0x46),
# a counter, the flags (1 direct, 2 proxy set by hand, 4 automatic
# configuration script, 8 automatic detection), then the proxy, the bypass
# list and the script's address, each as a 32-bit length and its bytes.
# Without the value Wine answers "automatic detection" (WPAD).
#   e2e_internet_settings direct | pac <script address> | wpad | default
e2e_internet_settings() {
  local key='HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' flags url=""
  case $1 in
    default) e2e_wine reg delete "$key" /v DefaultConnectionSettings /f >/dev/null 2>&1; return 0 ;;
    direct) flags=1 ;;
    wpad) flags=9 ;;
    pac) flags=5 url=$2 ;;
    *) echo "e2e_internet_settings: direct, pac <url>, wpad or default" >&2; return 2 ;;
  esac
  local hex
  hex=$(python3 -c 'import struct, sys
url = sys.argv[2].encode()
print((struct.pack("<5I", 0x46, 0, int(sys.argv[1]), 0, 0) + struct.pack("<I", len(url)) + url + bytes(32)).hex())' \
    "$flags" "$url") || return 1
  e2e_wine reg add "$key" /v DefaultConnectionSettings /t REG_BINARY /d "$hex" /f >/dev/null
}

# --- package and release ---------------------------------------------------------

# Draws the three pictures (PNG with alpha, the shipped sizes) into $1.
e2e_pictures() {
  local dir=$1 label=${2:-KIV} font
  mkdir -p "$dir"
  # A TrueType font by file: ImageMagick's default (Helvetica) needs Ghostscript's fonts.
  font=$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null)
  if [ -n "$font" ] && [ -f "$font" ]; then set -- -font "$font"; else set --; fi
  convert -size 64x64 xc:none -fill '#1f6fb2' -draw 'roundrectangle 2,2 61,61 12,12' \
    "$@" -fill white -gravity center -pointsize 22 -annotate 0 "$label" "PNG32:$dir/icon.png"
  convert -size 500x200 gradient:'#0b3d6b'-'#1f8fd2' -alpha set -channel A -evaluate set 96% +channel \
    "$@" -fill white -gravity west -pointsize 40 -annotate +30-20 "$label" \
    -pointsize 16 -annotate +32+30 'Atualizando a aplicação...' "PNG32:$dir/splash.png"
  convert -size 160x320 gradient:'#1f8fd2'-'#0b3d6b' -alpha set -channel A -evaluate set 90% +channel \
    "$@" -fill white -gravity north -pointsize 30 -annotate +0+40 "$label" \
    -pointsize 13 -annotate +0+90 'Assistente de' -annotate +0+108 'instalação' "PNG32:$dir/welcome.png"
}

# Writes a launcher.conf from the fixture: e2e_conf <out> <program> <publisher> <baseurl>
e2e_conf() {
  sed -e "s|@PROGRAM@|$2|g" -e "s|@PUBLISHER@|$3|g" -e "s|@BASEURL@|$4|g" -e "s|@PORT@|$KIV_HTTP_PORT|g" \
    "$e2e_root/tests/e2e/fixtures/launcher.conf.in" >"$1"
}

# Packs the launcher: e2e_pack <out.exe> <launcher.conf> <pictures dir>
e2e_pack() {
  local out=$1 conf=$2 pics=$3
  rm -f "$out"
  e2e_tool kivpack --launcher "$E2E_LAUNCHER" --config "$conf" --icon "$pics/icon.png" \
    --splash "$pics/splash.png" --welcome "$pics/welcome.png" --output "$out" || return 1
  [ -s "$out" ]
}

# Signs a package in place with a test code-signing certificate made in <dir>
# (osslsigncode, Authenticode), checks it with osslsigncode verify and checks
# that kivpack --show still reads it: e2e_authenticode <package.exe> <dir>
e2e_authenticode() {
  local exe=$1 dir=$2
  mkdir -p "$dir"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 2 \
    -subj "/CN=KIV E2E Test Publisher" -addext "extendedKeyUsage=codeSigning" || return 1
  osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" -n "KIV E2E" -in "$exe" -out "$exe.signed" || return 1
  mv "$exe.signed" "$exe"
  e2e_authenticode_verify "$exe" "$dir" || return 1
  e2e_tool kivpack --show "$exe" | grep -q '^ProgramName=' || { echo "kivpack --show cannot read the signed package"; return 1; }
  # A launcher signed before packing is refused (the archive would land after the signature).
  osslsigncode sign -certs "$dir/cert.pem" -key "$dir/key.pem" -in "$E2E_LAUNCHER" -out "$dir/signed-launcher.exe" &&
    ! e2e_tool kivpack --launcher "$dir/signed-launcher.exe" --config "$dir/../launcher.conf" --output "$dir/x.exe" ||
    { echo "kivpack packed a launcher that was already signed"; return 1; }
}
e2e_authenticode_verify() { osslsigncode verify -CAfile "$2/cert.pem" -in "$1"; }

# Publishes a release folder in place with kivpublish.
e2e_publish() { e2e_tool kivpublish -q "$@"; }

# The listed paths of a SHA1SUMS file with their digests: "<digest> <path>" lines.
e2e_sums() {
  local line digest rest
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    [ -n "$line" ] || continue
    digest=${line:0:40}
    rest=${line:42}
    printf '%s %s\n' "${digest,,}" "${rest%%@kiv@*}"
  done <"$1"
}

# Compares a client folder with a published release: every listed file present
# with its digest, the same SHA1SUMS, nothing else except the launcher's own
# files that stay between runs (the list's validators, the folder lock) and the
# given extra paths.
# Prints one line per difference; status 1 when there is any.
e2e_compare_folder() {
  local published=$1 folder=$2
  shift 2
  local -A allowed=([SHA1SUMS]=1 [.kivlistvalidators]=1 [.kivlock]=1)
  local extra digest path bad=0 actual
  for extra in "$@"; do allowed[$extra]=1; done
  [ -d "$folder" ] || { echo "no folder $folder"; return 1; }
  while read -r digest path; do
    allowed[$path]=1
    if [ ! -f "$folder/$path" ]; then
      echo "missing: $path"; bad=1; continue
    fi
    actual=$(sha1sum "$folder/$path" | cut -c1-40)
    [ "$actual" = "$digest" ] || { echo "different content: $path"; bad=1; }
  done < <(e2e_sums "$published/SHA1SUMS")
  cmp -s "$published/SHA1SUMS" "$folder/SHA1SUMS" || { echo "SHA1SUMS differs from the server's"; bad=1; }
  while IFS= read -r path; do
    [ -n "${allowed[$path]:-}" ] || { echo "unexpected file: $path"; bad=1; }
  done < <(cd "$folder" && find . -type f | sed 's|^\./||' | sort)
  return $bad
}

# --- processes ---------------------------------------------------------------------

# Starts a Windows program in the background from a Unix folder; sets E2E_PID.
# e2e_start <log file> <unix working folder> <windows path> [args...]
e2e_start() {
  local log=$1 cwd=$2
  shift 2
  mkdir -p "$(dirname "$log")"
  e2e_ui_env
  (cd "$cwd" && exec "${E2E_UI_ENV[@]}" "$WINE64" "$@" >>"$log" 2>&1) &
  E2E_PID=$!
}

# Waits until a process ends: e2e_wait_exit <pid> <seconds>
e2e_wait_exit() {
  local pid=$1 end=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
  wait "$pid" 2>/dev/null || true
  return 0
}

# Ends a background process and its Wine process, if still there.
e2e_kill() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
