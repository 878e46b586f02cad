#!/usr/bin/env bash
# Checks the shipped DLL: 32-bit, exactly the 14 undecorated exports,
# imports of system DLLs only, no debug sections; with a VERSION, also that
# its version resource carries it, and with --release (make dist) the
# company and the copyright beside it. Every function it imports must be
# in scripts/windows-imports.txt, which gives each one's first Windows, and
# none of them newer than Windows XP SP3; its header must ask for no newer
# Windows than XP (5.1).
#
#   scripts/check-dll.sh [--release] DLL [VERSION]
#   scripts/check-dll.sh --program EXE     the imports and header only
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
allowed="${MORVANE_IMPORTS_LIST:-$here/windows-imports.txt}"
release=0
program=0
if [ "${1:-}" = --release ]; then
  release=1
  shift
elif [ "${1:-}" = --program ]; then
  program=1
  shift
fi
dll="$1"
version="${2:-}"
dump=$(i686-w64-mingw32-objdump -p "$dll")
echo "$dump" | grep -q 'file format pei-i386' || { echo "$dll is not PE32 i386" >&2; exit 1; }

[ -f "$allowed" ] || { echo "check-dll: no list of allowed imports at $allowed" >&2; exit 1; }
# The Windows versions an entry of the list may name, oldest first; all of
# them run on XP SP3.
xp_or_older=" 95 NT3.1 NT4 2000 XP XPSP2 XPSP3 "
bad=$(awk '!/^#/ && NF { print $3 }' "$allowed" | while read -r v; do
  case "$xp_or_older" in *" $v "*) ;; *) echo "$v" ;; esac; done | sort -u)
if [ -n "$bad" ]; then
  echo "$allowed names Windows newer than XP SP3 (or no version): $(echo $bad)" >&2
  exit 1
fi
unlisted=$(echo "$dump" | awk '/DLL Name:/ { dll = tolower($3); next }
    dll && /^\t[0-9a-f]+\t/ { print dll, $NF }' | sort -u |
  awk 'NR == FNR { if (!/^#/ && NF) ok[tolower($1) " " $2] = 1; next } !($0 in ok)' "$allowed" -)
if [ -n "$unlisted" ]; then
  echo "$dll imports functions that $allowed does not list (add each with the first Windows" \
    "that has it, from its Win32 documentation; newer than XP SP3 is refused):" >&2
  echo "$unlisted" | sed 's/^/  /' >&2
  exit 1
fi
for field in MajorOSystemVersion:MinorOSystemVersion MajorSubsystemVersion:MinorSubsystemVersion; do
  major=$(echo "$dump" | awk -v k="${field%%:*}" '$1 == k { print $2 }')
  minor=$(echo "$dump" | awk -v k="${field##*:}" '$1 == k { print $2 }')
  if [ -z "$major" ] || [ $((major * 100 + minor)) -gt 501 ]; then
    echo "$dll: its header asks for Windows $major.$minor ($field); XP is 5.1" >&2
    exit 1
  fi
done
if [ "$program" = 1 ]; then
  echo "$dll: PE32 i386, imports of Windows XP SP3, header $major.$minor"
  exit 0
fi
expected="HVXDLLParametr
HVXDLLRejestrujBiblioteke
HVXDLLRejestrujCallback
HVXDLLSerKasJakSzukacParagonu
HVXDLLSerKasNazwaZasobuDzielonego
HVXDLLSerKasOperacja
HVXDLLSerKasOpisOkna
HVXDLLSerKasPodtrzymajSesje
HVXDLLSerKasPokazOkno
HVXDLLTekstListyParametru
HVXDLLTypBiblioteki
HVXDLLWlasciwosci
HVXDLLWlasciwosciUrzadzenia
HVXDLLZwolnijBiblioteke"
actual=$(echo "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^[[:space:]]*\[/{print $NF;next} f{f=0}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "Exports of $dll differ:" >&2
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  exit 1
fi
imports=$(echo "$dump" | awk '/DLL Name:/{print tolower($3)}' | sort -u)
for i in $imports; do
  case "$i" in
    kernel32.dll|user32.dll|gdi32.dll|shell32.dll|msvcrt.dll|advapi32.dll|comctl32.dll|ole32.dll|api-ms-win-*) ;;
    *) echo "$dll imports a non-system DLL: $i" >&2; exit 1 ;;
  esac
done
if i686-w64-mingw32-objdump -h "$dll" | awk '{print $2}' | grep -q '^\.debug'; then
  echo "$dll has debug sections" >&2
  exit 1
fi
if [ -n "$version" ]; then
  # The resource's texts are UTF-16: each name is followed by its value.
  texts=$(strings -e l "$dll")
  for key in FileVersion ProductVersion; do
    if ! echo "$texts" | grep -A1 -x "$key" | tail -n 1 | grep -qx "$version"; then
      echo "$dll: no $key $version in its version resource" >&2
      exit 1
    fi
  done
  for key in CompanyName LegalCopyright; do
    if [ "$release" = 1 ] && ! echo "$texts" | grep -A1 -x "$key" | tail -n 1 | grep -q .; then
      echo "$dll: no $key in its version resource" >&2
      exit 1
    fi
  done
fi
echo "$dll: PE32 i386, 14 exports, imports: $(echo $imports)${version:+, version $version}"
