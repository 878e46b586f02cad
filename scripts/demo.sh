#!/usr/bin/env bash
# The driver as a host sees it: hostsim loads out/linux/libmorvane.so and
# asks for the catalogue, the properties, the connection test and an
# operation the driver refuses.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=${MORVANE_OUT:-out/linux}
LIB="$OUT/libmorvane.so"
HOSTSIM="$OUT/hostsim"
for f in "$LIB" "$HOSTSIM"; do
  [[ -e $f ]] || { echo "demo: $f is missing (run make linux)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wymiana" "$work/Dibalcom"
cat >"$work/host.ini" <<INI
# hostsim settings: what the host answers through its callbacks
device.number=1
device.dir=$work/wymiana/
param.DibalKatalogDrv=$work/Dibalcom
param.DibalSeria=L
param.DibalPort=0
barcode=21KKKKWWWWWC
stop=0
store=1
text=Sesja demonstracyjna
INI

step() { printf '\n== %s\n' "$*"; }

step "parameter catalogue"
"$HOSTSIM" "$LIB" catalogue --settings "$work/host.ini"
step "library and device properties"
"$HOSTSIM" "$LIB" properties --settings "$work/host.ini"
step "connection test (operation -1)"
"$HOSTSIM" "$LIB" operation -1 --settings "$work/host.ini"
step "sales import (operation -3), which a scale does not offer"
"$HOSTSIM" "$LIB" operation -3 --settings "$work/host.ini"
step "an open session (session type 1): the driver waits"
"$HOSTSIM" "$LIB" operation -1 --settings "$work/host.ini" --set session=1
