#!/usr/bin/env bash
# Drives the example driver built from the installed package through hostsim
# as the host would: its 14 exports (hostsim resolves them all), its
# description and catalogue, and one goods export whose towary.csv,
# wynik.exp and kasa.log are checked byte for byte.
#
#   tests/package/towarycsv_test.sh HOSTSIM DRIVER [RUNNER]
# RUNNER (scripts/wine-run) starts a Windows hostsim; paths then go to it as
# Windows paths on drive Z:.
set -euo pipefail
hostsim="$1"
driver="$2"
runner="${3:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
path() { if [ -n "$runner" ]; then local p="Z:$1"; echo "${p//\//\\}"; else echo "$1"; fi; }
run() { $runner "$hostsim" "$(path "$driver")" "$@" | tr -d '\r'; }
fails=0
expect() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    echo "towarycsv: $1 differs:" >&2
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2 || true
    fails=$((fails + 1))
  fi
}

expect "properties" "library type: 2
property 1: CSV
property 2: TowaryCsv
property 3: Towary do pliku towary.csv
property 105: 
device 1 property 1101: 0
device 1 property 1103: 0
device 1 shared resource: towary.csv" "$(run properties)"

expect "catalogue" 'group 101
  0 CsvKatalog         kind 6  default ""  caption "Katalog pliku towary.csv"
  1 CsvSeparator       kind 7  default "0"  caption "Separator pól"
      list: 0=Średnik  1=Przecinek  2=Tabulator
group 102
group 103
group 104
group 105' "$(run catalogue)"

# Goods in the host's code page 1250: one to add, one to change whose name
# holds the separator and Polish letters ("Ser żółty, plastry"), one
# without a name (refused), one to delete (sent, not in the file).
mkdir -p "$work/wymiana" "$work/csv"
printf '%s\r\n' "[TOWARY]" \
  "PLU;1;11;5900000000011;Chleb;450;400;450;450;5;1;F;0;F;F;F;0;;1;DOD" \
  $'PLU;2;12;2000002;Ser \xbf\xf3\xb3ty, plastry;2999;2500;2999;2999;5;1;T;3;F;F;F;0;;1;AKT' \
  "PLU;3;13;5900000000035;;100;100;100;100;23;1;F;0;F;F;F;0;;1;CEN" \
  "PLU;4;14;5900000000042;Stary towar;100;100;100;100;23;1;F;0;F;F;F;0;;1;USU" \
  >"$work/wymiana/kasa.exp"
printf '%s\n' "device.dir=$(path "$work/wymiana/")" "param.CsvKatalog=$(path "$work/csv")" \
  "param.CsvSeparator=1" >"$work/host.txt"
# hostsim's exit code 1: the window showed an error line (the refused goods).
out="$(run operation -2 --settings "$(path "$work/host.txt")")" && rc=0 || rc=$?
expect "exit code of the export with a refused goods" 1 "$rc"
for line in "wynik operacji: 0" "towar bez nazwy, PLU 3 (5900000000035)" "Zapis pliku towary.csv"; do
  if ! grep -qF -- "$line" <<<"$out"; then
    echo "towarycsv: the export shows no line with \"$line\":" >&2
    echo "$out" >&2
    fails=$((fails + 1))
  fi
done
# The refused goods is the one error line, shown by the framework's summary.
if grep "error" <<<"$out" | grep -vqF "error  ...towar bez nazwy, PLU 3 (5900000000035)"; then
  echo "towarycsv: the export shows an error:" >&2
  echo "$out" >&2
  fails=$((fails + 1))
fi
expect "towary.csv" "$(printf '1,5900000000011,Chleb,4.50\r\n2,2000002,"Ser \xbf\xf3\xb3ty, plastry",29.99\r\n' | od -An -c)" \
  "$(od -An -c "$work/csv/towary.csv" 2>/dev/null)"
expect "wynik.exp" "$(printf 'PLU;1;11;5900000000011;DOD\r\nPLU;2;12;2000002;AKT\r\nPLU;4;14;5900000000042;USU\r\n' | od -An -c)" \
  "$(od -An -c "$work/wymiana/wynik.exp" 2>/dev/null)"
grep -qF "towar bez nazwy, PLU 3 (5900000000035)" "$work/wymiana/kasa.log" 2>/dev/null ||
  { echo "towarycsv: kasa.log does not list the refused goods" >&2; fails=$((fails + 1)); }
[ ! -e "$work/csv/towary.tmp" ] || { echo "towarycsv: towary.tmp left behind" >&2; fails=$((fails + 1)); }

# A separator outside the list ends the export before anything is written;
# the driver's error reaches the host as the framework's error lines.
rm -f "$work/wymiana/wynik.exp" "$work/csv/towary.csv"
printf '%s\n' "device.dir=$(path "$work/wymiana/")" "param.CsvSeparator=5" >"$work/zly.txt"
out="$(run operation -2 --settings "$(path "$work/zly.txt")")" && rc=0 || rc=$?
expect "exit code of the refused export" 1 "$rc"
expect "refused separator" "  error  Podczas wykonywania operacji 'eksport' wystąpił błąd:
  error  Niepoprawna wartość parametru CsvSeparator: \"5\"; dozwolone wartości: 0 (Średnik), 1 (Przecinek), 2 (Tabulator)
wynik operacji: 0" "$(grep -E "^  error|^wynik operacji" <<<"$out")"
[ ! -e "$work/wymiana/wynik.exp" ] && [ ! -e "$work/csv/towary.csv" ] ||
  { echo "towarycsv: a refused export wrote its files" >&2; fails=$((fails + 1)); }

# The dry run of the example: its own folder parameter on a scratch copy,
# so the real folder keeps its bytes, and nothing asked of the scale driver.
printf 'stary\r\n' >"$work/csv/towary.csv"
before="$(cd "$work" && find wymiana csv -type f -exec md5sum {} + | sort)"
out="$(run check --settings "$(path "$work/host.txt")")" && rc=0 || rc=$?
after="$(cd "$work" && find wymiana csv -type f -exec md5sum {} + | sort)"
expect "files of the real folders after check" "$before" "$after"
for line in "katalog $(path "$work/csv/") (CsvKatalog): można zapisywać" "Wynik: "; do
  grep -qF -- "$line" <<<"$out" || { echo "towarycsv: check shows no \"$line\":" >&2; echo "$out" >&2; fails=$((fails + 1)); }
done
if grep -E "DibalKatalogDrv|DibalCom|dibal" <<<"$out"; then
  echo "towarycsv: check speaks of the scale driver's settings:" >&2
  echo "$out" >&2
  fails=$((fails + 1))
fi

# An operation the driver does not serve is refused by the framework.
refused="$(run operation -3)" && rc=0 || rc=$?
expect "exit code of the refused operation" 1 "$rc"
expect "refused operation" "1" "$(grep -c "Urządzenie nie obsługuje zleconego typu operacji" <<<"$refused")"

[ "$fails" -eq 0 ] || exit 1
echo "towarycsv: $(basename "$driver") through $(basename "$hostsim"): description, catalogue, export"
