#!/usr/bin/env bash
# scripts/check-dll.sh refuses what would not load on Windows XP SP3: a tiny
# DLL importing Vista's GetTickCount64, a header asking for Vista, and an
# allow-list entry naming a Windows newer than XP SP3; the same DLL with
# XP's GetTickCount passes.
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail=0
cc() {  # SOURCE-FUNCTION OUTPUT [LINK OPTIONS...]
  local fn="$1" out="$2"
  shift 2
  printf '#include <windows.h>\n__declspec(dllexport) unsigned long long Tick(void) { return %s(); }\n' \
    "$fn" >"$work/tick.c"
  i686-w64-mingw32-gcc -D_WIN32_WINNT=0x0600 -shared -o "$out" "$work/tick.c" "$@"
}
xp=(-Wl,--major-os-version,5 -Wl,--minor-os-version,1 -Wl,--major-subsystem-version,5
  -Wl,--minor-subsystem-version,1)
cc GetTickCount "$work/xp.dll" "${xp[@]}"
cc GetTickCount64 "$work/vista.dll" "${xp[@]}"
cc GetTickCount "$work/header.dll" -Wl,--major-os-version,6 -Wl,--major-subsystem-version,6

refused() {  # NAME EXPECTED-TEXT COMMAND...
  local name="$1" text="$2"
  shift 2
  if out=$("$@" 2>&1); then
    echo "check-dll test: $name passed: $out" >&2
    fail=1
  elif ! grep -qF -- "$text" <<<"$out"; then
    echo "check-dll test: $name refused without \"$text\": $out" >&2
    fail=1
  fi
}
bash "$here/scripts/check-dll.sh" --program "$work/xp.dll" >/dev/null ||
  { echo "check-dll test: the XP DLL was refused" >&2; fail=1; }
refused "a Vista import" "kernel32.dll GetTickCount64" \
  bash "$here/scripts/check-dll.sh" --program "$work/vista.dll"
refused "a Vista header" "asks for Windows 6.0" \
  bash "$here/scripts/check-dll.sh" --program "$work/header.dll"
{ cat "$here/scripts/windows-imports.txt"; echo "kernel32.dll GetTickCount64 Vista"; } >"$work/list.txt"
refused "a Vista entry in the list" "newer than XP SP3 (or no version): Vista" \
  env MORVANE_IMPORTS_LIST="$work/list.txt" bash "$here/scripts/check-dll.sh" --program "$work/vista.dll"
[ "$fail" -eq 0 ] || exit 1
echo "check-dll test: a Vista import, header and list entry are refused; XP passes"
