#!/usr/bin/env bash
# The installation guide followed to the letter, as an integrator does on a
# Windows machine: the release zip unpacked into C:\ of a fresh Wine prefix,
# the guide's command blocks (```bat) typed in its order into one console,
# and each step's output checked against what the guide says it shows.
#
#   tests/scripts/guide_test.sh out/dist/morvane-VERSION.zip
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
zip="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
name="$(basename "$zip" .zip)"
work="$(mktemp -d)"
export WINEPREFIX="$work/wine"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() { echo "guide: $*" >&2; fail=1; }

bash "$here/scripts/wine-run" cmd /c exit >/dev/null 2>&1 || true
[ -d "$WINEPREFIX/drive_c" ] || { echo "guide: no Wine prefix at $WINEPREFIX" >&2; exit 1; }
# Step 1: the zip unpacked into C:\.
unzip -q "$zip" -d "$WINEPREFIX/drive_c"
top="$WINEPREFIX/drive_c/$name"
[ -f "$top/INSTALACJA.md" ] || { echo "guide: $name\\INSTALACJA.md not in the zip's top folder" >&2; exit 1; }
[ -f "$top/INSTALACJA.txt" ] || bad "$name\\INSTALACJA.txt is missing"

# The guide's blocks, each a step, each command followed by its exit code.
awk '
                 { sub(/\r$/, "") }
  /^ *```bat *$/ { inside = 1; n++; printf "@echo ==== %d\r\n", n; next }
  /^ *```/       { inside = 0; next }
  inside         { sub(/^ +/, ""); printf "%s\r\n@echo [rc %%ERRORLEVEL%%]\r\n", $0 }
' "$top/INSTALACJA.md" >"$WINEPREFIX/drive_c/kroki.bat"
steps=$(grep -c '^@echo ====' "$WINEPREFIX/drive_c/kroki.bat" || true)
[ "$steps" -eq 4 ] || bad "the guide has $steps command blocks, this test knows 4"
(cd "$work" && timeout 300 bash "$here/scripts/wine-run" cmd /c 'C:\kroki.bat' </dev/null >"$work/out.txt" 2>"$work/err.txt") ||
  bad "the steps did not end (exit $?)"
tr -d '\r' <"$work/out.txt" >"$work/out"

step() { awk -v n="$1" '/^==== /{s=$2; next} s==n' "$work/out"; }
expect() {  # STEP TEXT: TEXT is in the step's output
  step "$1" | grep -qF -- "$2" || bad "step $1 does not show: $2"
}
for n in $(seq 1 "$steps"); do
  if step "$n" | grep -E '^\[rc [1-9]' >/dev/null; then bad "step $n: a command failed"; fi
  if step "$n" | grep -qiE 'nie można rozpoznać|not recognized|nie można odnaleźć|cannot find|not found'; then
    bad "step $n: a command or file was not found"
  fi
done
[ -f "$top/proba/wymiana/kasa.exp" ] || bad "step 1 did not copy kasa.exp into proba\\wymiana"
[ -f "$top/proba/Dibalcom/dibalcom.exe" ] || bad "step 1 did not install the stand-in as dibalcom.exe"

expect 2 "towarów w kasa.exp: 7"
expect 2 "trafiłoby na wagę: 5"
expect 2 "pominiętych, bo nie są dla tej wagi: 2"
expect 2 'rekord L2: kod na wadze 000101, nazwa na wadze "Ser żółty gouda'
expect 2 "-d 04#192.168.1.50"
expect 2 "Wynik: wszystko w porządku, eksport by się powiódł"
expect 3 "zapisany plik: C:\\$name\\proba\\Dibalcom\\dibctrl.txt"
expect 3 "Koniec: operacja się powiodła (bez wierszy błędu); kod wyjścia 0"
expect 3 "-d 04#192.168.1.50"
expect 3 "-i C:\\$name\\proba\\Dibalcom\\"
expect 4 "zapisany plik: C:\\$name\\proba\\wymiana\\wynik.exp"
expect 4 "Koniec: operacja się powiodła (bez wierszy błędu); kod wyjścia 0"
[ "$(step 4 | grep -c '^PLU;')" -eq 7 ] || bad "step 4: wynik.exp does not list the 7 goods"
grep -q '^..\*' "$top/proba/Dibalcom/dibal.exp" 2>/dev/null || bad "step 4: the stand-in marked no line of dibal.exp"

# A command pasted into a console stops at copy's "overwrite?" question and
# swallows the lines after it: a copy onto a file an earlier step made asks
# for none (/Y).
awk '/^ *```/ { inside = !inside; next } inside && tolower($1) == "copy" { print }' "$top/INSTALACJA.md" |
  awk '{ if ($NF in seen && tolower($2) != "/y") print; seen[$NF] = 1 }' >"$work/copies"
[ ! -s "$work/copies" ] || bad "copy over a file of an earlier step without /Y: $(cat "$work/copies")"
grep -qF "Windows XP z dodatkiem Service Pack 3" "$top/INSTALACJA.md" || bad "the guide states no system requirements"

# On a console Polish letters show whole (the console gets each line in one
# piece, not byte by byte).
if command -v script >/dev/null; then
  shown=$(cd "$top" && timeout 120 script -qec "bash '$here/scripts/wine-run' hostsim.exe --help" /dev/null </dev/null | tr -d '\r' || true)
  echo "$shown" | grep -qF "kody wyjścia:" || bad "hostsim.exe on a console does not show Polish letters: $(echo "$shown" | grep -a 'kody' | head -1)"
fi

if [ "$fail" -ne 0 ]; then
  echo "--- what the steps printed:" >&2
  cat "$work/out" "$work/err.txt" >&2
  exit 1
fi
echo "guide: $steps steps of $name\\INSTALACJA.md work as written"
