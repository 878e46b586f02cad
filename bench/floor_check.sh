#!/usr/bin/env bash
# The lean converter bench/floor writes what the driver's export writes:
# both run over the same kasa.exp files (generated ones, the edge file
# bench/floor/edge.exp with its line-end variants, and files the reader
# refuses whole) and settings (every series, the capacity passed, each
# barcode rule, price level, letter code page and description), and
# dibal.exp, wynik.exp, ARCH2.EXP and kasa.log (but their dates) must be
# the same bytes, a refused file refused by both.
#
#   bench/floor_check.sh               the driver of out/bench against the floor
#   bench/floor_check.sh --against DIR the driver against another build's
#                                      libmorvane.so and hostsim in DIR, the
#                                      message lines too, and settings that
#                                      stop the export as it builds records
#
# Prints one line per case and "floor_check: N cases, all the same"; a
# difference ends it with status 1 and names the case and the file.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/settings.sh
BENCH_OUT=${BENCH_OUT:-out/bench}
LIB="$BENCH_OUT/libmorvane.so"
HOSTSIM="$BENCH_OUT/hostsim"
GEN="$BENCH_OUT/kasagen"
FLOOR="$BENCH_OUT/morvane_floor"
against=
if [[ "${1:-}" == "--against" ]]; then
  against=$(cd "$2" && pwd)
fi
for f in "$LIB" "$HOSTSIM" "$GEN" "$FLOOR" ${against:+"$against/libmorvane.so" "$against/hostsim"}; do
  [[ -e "$f" ]] || { echo "floor_check: $f is missing" >&2; exit 1; }
done
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-floor-check.XXXXXX")
trap '[[ -n "${KEEP:-}" ]] || rm -rf "$work"' EXIT
in="$work/in"
mkdir -p "$in"

# ---- the inputs
"$GEN" 3000 29 "$in/shop.exp" >/dev/null
"$GEN" --form plain --count 600 --seed 5 --short-from 1 --short-to 999 --weighed-percent 50 \
  --refused 12 --out "$in/plain.exp"
"$GEN" --form plain --count 400 --seed 9 --weighed-prefix 29 --code-digits 6 --weighed-percent 80 \
  --out "$in/plain6.exp"
edge=bench/floor/edge.exp
cp "$edge" "$in/edge.exp"
# Goods that meet on one scale code: barcodes of other digits or another
# prefix, short codes with leading zeros, deletions, the same goods twice,
# and values wider than their record fields.
cp bench/floor/dup.exp "$in/dup.exp"
# Short codes drawn from 1..500 for 2,000 goods: most codes come again.
"$GEN" --form plain --count 2000 --seed 7 --short-from 1 --short-to 500 --weighed-percent 30 \
  --refused 20 --out "$in/plain-dup.exp"
# The same lines ended by LF, by CR, with NUL and CR LF NUL ends, without
# the last line end.
tr -d '\r' <"$edge" >"$in/edge-lf.exp"
tr -d '\n' <"$edge" >"$in/edge-cr.exp"
sed 's/\r$/\x00/' "$edge" | tr -d '\n' >"$in/edge-nul.exp"
sed 's/\r$/\r\n\x00/' "$edge" | tr -d '\n' | sed 's/\x00/\x00\n/g' >"$in/edge-crlfnul.exp"
head -c -2 "$edge" >"$in/edge-noend.exp"
# Files the reader refuses whole, each for one line near the end.
refused() {  # name, sed expression on the edge file
  sed "$2" "$edge" >"$in/bad-$1.exp"
  cmp -s "$edge" "$in/bad-$1.exp" && { echo "floor_check: bad-$1 changes nothing" >&2; exit 1; }
  return 0
}
refused status 's/^\(PLU;19;.*;1;\)USU;/\1usu;/'
refused flag 's/^\(PLU;18;26;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;\)F;/\1X;/'
refused emptyflag 's/^\(PLU;18;26;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;\)F;/\1;/'
refused plu 's/^PLU;20;/PLU;2O;/'
refused asort 's/^ASS;2;/ASS;dwa;/'
refused pluop 's/^\(PLU;17;25;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;[^;]*;\);/\1x;/'
printf '\xEF\xBB\xBF' | cat - "$edge" >"$in/bad-bom.exp"
# Other encodings: UTF-8 without its mark, UTF-16, a mark inside a goods line
# (refused) and inside a comment (only text).
iconv -f CP1250 -t UTF-8 "$edge" >"$in/bad-utf8.exp"
printf '\xFF\xFE' | cat - "$edge" >"$in/bad-utf16.exp"
refused bomline 's/^PLU;20;28;/PLU;20;28;\xEF\xBB\xBF/'
sed 's/^KASA;1/# komentarz \xEF\xBB\xBF znacznik\r/' "$edge" >"$in/bom-comment.exp"
# UTF-16 without its mark; a Polish letter pasted in UTF-8 into a goods line
# (refused) and into a comment (only text); capitals of code page 1250 whose
# bytes pair up into UTF-8 sequences of no Polish or Western text (read).
iconv -f CP1250 -t UTF-16LE "$edge" >"$in/bad-utf16nomark.exp"
refused pasted 's/^\(PLU;20;28;[^;]*;\)Kilogram/\1Kilogram \xC4\x85/'
sed 's/^KASA;1/# wklejone \xC4\x85 w komentarzu\r/' "$edge" >"$in/pasted-comment.exp"
sed 's/^\(PLU;2;11;[^;]*;\)Ser/\1\xD3\xA3\xCA\x8C Ser/' "$edge" >"$in/capitals.exp"
printf '[TOWARY]\r\nVAT;23\r\n' >"$in/empty.exp"

# ---- the settings
"$HOSTSIM" "$LIB" defaults >"$work/defaults.ini"
settings() {  # folder, then KEY=VALUE overrides of the driver's parameters
  local dir=$1
  shift
  export_settings "$work/defaults.ini" "$dir/wymiana/" "$dir/Dibalcom" L 100000 "${@/#/param.}"
}

# Runs one side of a case in $work/run (the same folders for every side, as
# the messages name them); leaves in $work/$side/$case the files with their
# dates masked, the messages and "ok" or "refused" in outcome.
run() {  # side (driver, floor, against), case, input, overrides...
  local side=$1 name=$2 input=$3
  shift 3
  local dir="$work/run" out="$work/$side/$name"
  rm -rf "$dir"
  mkdir -p "$dir/wymiana" "$dir/Dibalcom" "$out"
  cp "$in/$input" "$dir/wymiana/kasa.exp"
  # The archive is appended to: an older one shows that it is kept.
  printf 'stare archiwum\r\n' >"$dir/wymiana/ARCH2.EXP"
  # So is the log, but for the first cases: one the export makes.
  ((cases < 3)) || printf 'stary dziennik\r\n' >"$dir/wymiana/kasa.log"
  settings "$dir" "$@" >"$dir/settings.ini"
  local outcome=ok
  case $side in
    floor)
      local rc=0
      "$FLOOR" "$dir/settings.ini" 2>"$dir/stderr" || rc=$?
      if ((rc == 1)); then outcome=refused; elif ((rc != 0)); then
        echo "floor_check: $name: the floor cannot run it: $(cat "$dir/stderr")" >&2
        exit 1
      fi
      ;;
    *)
      local lib=$LIB hostsim=$HOSTSIM
      [[ $side == against ]] && lib="$against/libmorvane.so" hostsim="$against/hostsim"
      # hostsim ends with 1 when its window shows error lines: refused goods
      # of a sound export, or a failed export, told apart by its lines.
      local rc=0
      "$hostsim" "$lib" operation -2 --settings "$dir/settings.ini" >"$out/messages" 2>&1 || rc=$?
      if ((rc > 1)); then
        echo "floor_check: $name: hostsim ended with $rc: $(tail -n 5 "$out/messages")" >&2
        exit 1
      fi
      grep -qa 'Podczas wykonywania operacji' "$out/messages" && outcome=refused
      ;;
  esac
  echo "$outcome" >"$out/outcome"
  local f
  for f in "$dir/Dibalcom/dibal.exp" "$dir/Dibalcom/dibal.tmp" "$dir/wymiana/wynik.exp" \
    "$dir/wymiana/wynik.tmp" "$dir/wymiana/ARCH2.EXP" "$dir/wymiana/kasa.log"; do
    [[ -e "$f" ]] || continue
    sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<date>/' "$f" >"$out/$(basename "$f")"
  done
  # A failed export's kasa.log entry says why in the driver's words, which
  # the floor does not repeat: the entry is compared up to that text.
  if [[ -e "$out/kasa.log" ]]; then
    awk 'skip && /^\r?$/ { print "<why>\r"; skip = 0 } !skip { print } /^Podczas wykonywania operacji/ { skip = 1 }' \
      "$out/kasa.log" >"$out/kasa.log.masked"
    mv "$out/kasa.log.masked" "$out/kasa.log"
  fi
}

cases=0
check() {  # case, input, overrides...
  local name=$1
  local other=floor
  [[ -n $against ]] && other=against
  run driver "$@"
  run "$other" "$@"
  local a="$work/driver/$name" b="$work/$other/$name"
  [[ -z $against ]] && rm -f "$a/messages"
  if ! diff -r -q "$a" "$b" >/dev/null; then
    echo "floor_check: $name: the $other's files differ from the driver's:" >&2
    diff -r -q "$a" "$b" >&2 || true
    for f in "$a"/*; do
      [[ -e "$b/$(basename "$f")" ]] && ! cmp -s "$f" "$b/$(basename "$f")" && cmp "$f" "$b/$(basename "$f")" >&2
    done
    exit 1
  fi
  cases=$((cases + 1))
  printf '%-24s %-8s %s\n' "$name" "$(cat "$a/outcome")" "$(ls "$a" | grep -v outcome | tr '\n' ' ')"
}

for s in M A K L H; do
  check "shop-$s" shop.exp DibalSeria=$s
  check "edge-$s" edge.exp DibalSeria=$s
done
check shop-index-A shop.exp DibalSeria=0
check shop-index-H shop.exp DibalSeria=4
check shop-L-capacity shop.exp DibalSeria=L Pojemnosc=1000
check shop-M-capacity shop.exp DibalSeria=M Pojemnosc=1000
check shop-A-capacity-0 shop.exp DibalSeria=A Pojemnosc=0
check edge-L-capacity edge.exp DibalSeria=L Pojemnosc=3
check edge-M-capacity edge.exp DibalSeria=M Pojemnosc=3
for t in 0 2 3; do check "edge-L-texts-$t" edge.exp DibalSeria=L DibalAddTextsFrom=$t; done
check edge-H-texts-3 edge.exp DibalSeria=H DibalAddTextsFrom=3
for p in 1 2 3; do
  check "edge-M-level-$p" edge.exp DibalSeria=M PoziomCen=$p
  check "edge-K-level-$p" edge.exp DibalSeria=K PoziomCen=$p
done
check edge-L-letters-0 edge.exp DibalSeria=L DibalPlZnaki=0
check edge-M-letters-2 edge.exp DibalSeria=M DibalPlZnaki=2
check edge-L-prefix-21 edge.exp DibalSeria=L DibalKodyKD=1
check edge-A-prefix-27 edge.exp DibalSeria=A DibalKodyKD=7
check edge-M-short edge.exp DibalSeria=M DibalKodyKD=0 DibalKodPocz=1 DibalKodKonc=99
check plain-M-short plain.exp DibalSeria=M DibalKodyKD=0 DibalKodPocz=1 DibalKodKonc=999
check plain-L-short-range plain.exp DibalSeria=L DibalKodyKD=0 DibalKodPocz=100 DibalKodKonc=500
check plain-L-prefix plain.exp DibalSeria=L DibalKodyKD=1
check plain6-L plain6.exp DibalSeria=L
check plain6-M plain6.exp DibalSeria=M
check edge-L-subgroup-exact edge.exp DibalSeria=L DibalPodgrupaPLU=1 DibalPluExact=1
check edge-M-subgroup edge.exp DibalSeria=M DibalPodgrupaPLU=2 DibalPluExact=0
check edge-L-address edge.exp DibalSeria=L DibalAdres=5 DibalGrupa=3
check edge-M-group edge.exp DibalSeria=M DibalAdres=5 DibalGrupa=12
check all-refused edge.exp DibalSeria=L DibalKodyKD=3
for s in M A L; do
  check "dup-$s" dup.exp DibalSeria=$s
  check "dup-$s-short" dup.exp DibalSeria=$s DibalKodyKD=0 DibalKodPocz=1 DibalKodKonc=999
done
check dup-L-subgroup dup.exp DibalSeria=L DibalPodgrupaPLU=1 DibalPluExact=0
check dup-H-capacity dup.exp DibalSeria=H Pojemnosc=4
check dup-M-capacity dup.exp DibalSeria=M Pojemnosc=2
check plain-dup-M plain-dup.exp DibalSeria=M DibalKodyKD=0 DibalKodPocz=1 DibalKodKonc=500
check plain-dup-L plain-dup.exp DibalSeria=L DibalKodyKD=0 DibalKodPocz=1 DibalKodKonc=500
check plain-dup-L-prefix plain-dup.exp DibalSeria=L DibalKodyKD=1
for v in lf cr nul crlfnul noend; do check "edge-$v" "edge-$v.exp" DibalSeria=L; done
check edge-cr-M edge-cr.exp DibalSeria=M
check bom-comment bom-comment.exp DibalSeria=L
check pasted-comment pasted-comment.exp DibalSeria=L
check capitals capitals.exp DibalSeria=M
for b in status flag emptyflag plu asort pluop bom utf8 utf16 utf16nomark bomline pasted; do check "bad-$b" "bad-$b.exp" DibalSeria=L; done
check empty empty.exp DibalSeria=M
# Settings the driver refuses (an empty scale address, before anything is
# written; an unknown series or letter code page as it builds the records),
# which the floor does not take: only against another build.
if [[ -n $against ]]; then
  check edge-A-address-empty edge.exp DibalSeria=A DibalAdres=
  check series-unknown edge.exp DibalSeria=m
  check series-unknown-bad-line bad-status.exp DibalSeria=m
  check letters-unknown shop.exp DibalSeria=L DibalPlZnaki=3
fi
echo "floor_check: $cases cases, all the same"
