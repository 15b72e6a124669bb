#!/usr/bin/env bash
# Checks that Windows executables are GUI or console PE files of the expected
# width, that they bind at load time to nothing but Windows' known DLLs, and
# that they carry no path of the build machine's CA store.
#   check-pe.sh <pe32|pe32+> <gui|console> file...
#
# A DLL imported the normal way is resolved by the loader before main() runs,
# and one outside the known DLLs is looked up in the executable's folder first:
# a setup program started from Downloads would load whatever lies beside it.
# Every other DLL must be delay-loaded (cmake/KivDelayLoad.cmake) or loaded at
# run time from the system folder, after main() limited the DLL search.
set -euo pipefail
want_format=$1 want_subsystem=$2; shift 2
# Windows' known DLLs: the values of
#   HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs
# on current Windows 10 and 11 (the same names serve 32-bit programs, from
# \KnownDlls32). They are always mapped from the system folder. ntdll.dll is in
# every process before the program's imports are looked at; api-ms-win-* names
# are API sets, resolved by the loader's schema, never by a file search.
known='advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf msvcrt normaliz nsi
       ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32 wldap32 ws2_32 ntdll'
is_known() {
  local dll
  dll=$(echo "$1" | tr 'A-Z' 'a-z')
  case "$dll" in api-ms-win-*.dll) return 0 ;; esac
  for k in $known; do [ "$dll" = "$k.dll" ] && return 0; done
  return 1
}
status=0
for f in "$@"; do
  ok=1
  dump=$(x86_64-w64-mingw32-objdump -p "$f")
  fmt=$(echo "$dump" | awk '/^Magic/ {print $2}')
  case "$want_format:$fmt" in pe32:010b|pe32+:020b) ;; *) echo "$f: PE magic $fmt, expected $want_format"; ok=0 ;; esac
  sub=$(echo "$dump" | awk '/^Subsystem/ {print $2}')
  case "$want_subsystem:$sub" in gui:00000002|console:00000003) ;; *) echo "$f: subsystem $sub, expected $want_subsystem"; ok=0 ;; esac
  imports=$(echo "$dump" | awk '/DLL Name:/ {print $3}' | sort -fu | tr '\n' ' ')
  for dll in $imports; do
    if ! is_known "$dll"; then echo "$f: imports $dll at load time (not a known DLL): delay-load it"; ok=0; fi
  done
  # GNU ld leaves the delay import directory of the header empty; the
  # descriptors that dlltool's delay import libraries add are named in the
  # symbol table (lib<name>.a -> <name>.dll); a stripped launcher's symbols
  # are in the .debug file beside it.
  symbols=$f
  [ -f "${f%.exe}.debug" ] && symbols=${f%.exe}.debug
  delayed=$(x86_64-w64-mingw32-objdump -t "$symbols" | sed -n 's/.*__DELAY_IMPORT_DESCRIPTOR_.*lib\(.*\)_a$/\1.dll/p' | sort -u | tr '\n' ' ')
  delayed=${delayed% }
  if LC_ALL=C grep -aq '/etc/ssl' "$f"; then
    echo "$f: carries the path /etc/ssl (a CA store of the build machine; Windows must use its certificate store)"
    ok=0
  fi
  if [ $ok -eq 1 ]; then
    echo "check-pe: $f ok ($want_format $want_subsystem; imports: ${imports% }; delay-loaded: ${delayed:-none})"
  else
    status=1
  fi
done
exit $status
