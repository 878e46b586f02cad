#!/usr/bin/env bash
# Checks the shipped DLL: 32-bit, exactly the 14 undecorated exports,
# imports of system DLLs only, no debug sections; with a VERSION, also that
# its version resource carries it, and with --release (make dist) the
# company and the copyright beside it.
#
#   scripts/check-dll.sh [--release] DLL [VERSION]
set -eu
release=0
if [ "${1:-}" = --release ]; then
  release=1
  shift
fi
dll="$1"
version="${2:-}"
dump=$(i686-w64-mingw32-objdump -p "$dll")
echo "$dump" | grep -q 'file format pei-i386' || { echo "$dll is not PE32 i386" >&2; exit 1; }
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
