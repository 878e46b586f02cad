# The settings file of the export benchmarks and their check, as hostsim and
# bench/floor read it; sourced by bench/export_run.sh and
# bench/floor_check.sh.
#
#   export_settings DEFAULTS EXCHANGE_DIR DIBALCOM_DIR SERIES CAPACITY [LINE...]
#
# prints the catalogue's defaults (the file DEFAULTS, from `hostsim LIB
# defaults`), the folders as the host names them, series and capacity, the
# benchmark's settings (address 02, long codes by the host's formats, Latin II
# letters, descriptions from opis1) and then each LINE (a later line of a key
# wins).
export_settings() {
  local defaults=$1 wymiana=$2 dibalcom=$3 seria=$4 pojemnosc=$5
  shift 5
  cat "$defaults"
  cat <<INI
device.number=1
device.dir=$wymiana
param.DibalKatalogDrv=$dibalcom
param.DibalSeria=$seria
param.DibalAdres=02
param.Pojemnosc=$pojemnosc
param.DibalPluExact=0
param.DibalAddTextsFrom=1
param.DibalKodyKD=10
param.DibalKodPocz=1
param.DibalKodKonc=99999
param.DibalPlZnaki=1
barcode=21SSSSSWWWWWC
barcode=22SSSSSWWWWWC
barcode=23WWWWWWWWWWC
barcode=27GGSSSWWWWWC
barcode=28GGSSSCCCCCC
barcode=29SSSSSSWWWWC
stop=0
store=1
INI
  local line
  for line in "$@"; do printf '%s\n' "$line"; done
}
