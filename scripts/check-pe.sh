#!/usr/bin/env bash
# Checks that Windows executables are GUI or console PE files of the expected
# width that import nothing but system DLLs (the launcher ships as one file).
#   check-pe.sh <pe32|pe32+> <gui|console> file...
set -euo pipefail
want_format=$1 want_subsystem=$2; shift 2
allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|shlwapi|ws2_32|crypt32|secur32|bcrypt|msvcrt|ntdll|dbghelp|iphlpapi|normaliz|winhttp|uxtheme|version|userenv|imm32|winmm|msimg32|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for f in "$@"; do
  dump=$(x86_64-w64-mingw32-objdump -p "$f")
  fmt=$(echo "$dump" | awk '/^Magic/ {print $2}')
  case "$want_format:$fmt" in pe32:010b|pe32+:020b) ;; *) echo "$f: PE magic $fmt, expected $want_format"; status=1 ;; esac
  sub=$(echo "$dump" | awk '/^Subsystem/ {print $2}')
  case "$want_subsystem:$sub" in gui:00000002|console:00000003) ;; *) echo "$f: subsystem $sub, expected $want_subsystem"; status=1 ;; esac
  while read -r dll; do
    if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then echo "$f: imports non-system DLL $dll"; status=1; fi
  done < <(echo "$dump" | awk '/DLL Name:/ {print $3}')
  [ $status -eq 0 ] && echo "check-pe: $f ok ($want_format $want_subsystem, system DLLs only)"
done
exit $status
