#!/usr/bin/env bash
# The goods export as a shop sees it: hostsim loads out/linux/libmorvane.so
# and runs operation -2 for an L-series scale over TCP/IP; the driver starts
# the DibalCom stand-in (installed as dibalcom.exe), hands it the record
# file and its commands, and waits while it marks the lines it has sent.
# Afterwards the files the host and DibalCom see are shown.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${MORVANE_OUT:-out/linux}
LIB="$OUT/libmorvane.so"
HOSTSIM="$OUT/hostsim"
SIM="$OUT/dibalcom-sim"
KASAGEN="$OUT/kasagen"
for f in "$LIB" "$HOSTSIM" "$SIM" "$KASAGEN"; do
  [[ -e $f ]] || { echo "demo: $f is missing (run make linux)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
wymiana="$work/wymiana"
dibalcom="$work/Dibalcom"
mkdir -p "$wymiana" "$dibalcom"

# The host's export file: three dozen goods, most with weighed codes of
# prefix 21, some with short codes (not for a scale that takes weighed
# codes), all four statuses, and one weighed code with a letter in it,
# which the scale must refuse.
"$KASAGEN" --count 36 --seed 7 --weighed-prefix 21 --weighed-percent 80 --refused 1 \
  --out "$wymiana/kasa.exp"

# DibalCom's folder: the stand-in, marking ten lines every 100 ms.
cp "$SIM" "$dibalcom/dibalcom.exe"
printf 'mark_delay_ms=100\r\nbatch=10\r\n' >"$dibalcom/dibalcom-sim.ini"

# The host's settings: the catalogue's defaults, then what this shop set.
"$HOSTSIM" "$LIB" defaults >"$work/host.ini"
cat >>"$work/host.ini" <<INI
# hostsim settings: what the host answers through its callbacks
device.number=1
device.dir=$wymiana/
# DIBAL L series (3) at address 04, group 1, over TCP/IP (10)
param.DibalKatalogDrv=$dibalcom
param.DibalSeria=3
param.DibalAdres=04
param.DibalGrupa=1
param.DibalPort=10
param.DibalBaudRate=5
param.DibalIPAddress=192.168.1.50
param.Pojemnosc=2000
# every goods, whatever its subgroup; weighed codes with prefix 21 (the
# default): 21, five digits of the scale code, five of the weight, check digit
param.DibalPluExact=0
barcode=21SSSSSWWWWWC
stop=0
store=1
text=Sesja demonstracyjna
INI

step() { printf '\n== %s\n' "$*"; }
cp1250() { iconv -f CP1250 -t UTF-8; }
show() { # file, optional number of lines
  if [[ -n ${2:-} ]]; then head -n "$2" "$1"; else cat "$1"; fi | cp1250 | tr -d '\r'
}

step "the host's export file (first 8 of $(wc -l <"$wymiana/kasa.exp") goods)"
show "$wymiana/kasa.exp" 8

step "goods export (operation -2), the host's message window"
# hostsim's exit code 1: its window showed an error line, here the goods
# refused on purpose.
"$HOSTSIM" "$LIB" operation -2 --settings "$work/host.ini" || [ $? -eq 1 ]

# The stand-in ends on its own right after the stop command.
for _ in $(seq 50); do grep -q '^end' "$dibalcom/dibalcom-sim.log" 2>/dev/null && break; sleep 0.1; done

step "wynik.exp: the goods the host need not send to this scale again"
show "$wymiana/wynik.exp"

step "dibal.exp: the records of the first goods (L2, L3 and five L4 lines), marked by DibalCom"
show "$dibalcom/dibal.exp" 7

step "dibctrl.txt: DibalCom's control file"
show "$dibalcom/dibctrl.txt"

step "kasa.log"
show "$wymiana/kasa.log"

step "what the DibalCom stand-in did"
show "$dibalcom/dibalcom-sim.log"
