#!/usr/bin/env bash
# Whole-process figures of the goods export. hostsim runs operation -2 with
# no connection (PLIK) over a generated kasa.exp of 100,000 goods, once for
# series L and once for series M, each export timed as a whole process; the
# same file read alone into a string list (morvane_readonly) gives the floor
# for the ratio; the L export's peak resident memory is divided by the goods.
# Prints `name: value` lines on standard output.
#
#   bench/export_run.sh            the optimised Linux build (out/bench)
#   bench/export_run.sh --windows  the same exports under Wine with
#                                  out/windows/morvane.dll and hostsim.exe
#
# MORVANE_BENCH_GOODS, MORVANE_BENCH_SEED and MORVANE_BENCH_RUNS change the
# goods count, the generator's seed and the runs per figure (the median is
# reported).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
GOODS=${MORVANE_BENCH_GOODS:-100000}
SEED=${MORVANE_BENCH_SEED:-1218}
RUNS=${MORVANE_BENCH_RUNS:-5}
BENCH_OUT=${BENCH_OUT:-out/bench}
GEN="$BENCH_OUT/kasagen"
windows=0
[[ "${1:-}" == "--windows" ]] && windows=1

if ((windows)); then
  LIB=out/windows/morvane.dll
  HOSTSIM=out/windows/hostsim.exe
else
  LIB="$BENCH_OUT/libmorvane.so"
  HOSTSIM="$BENCH_OUT/hostsim"
fi
if [[ ! -x "$GEN" ]]; then
  # The generator is a Linux program of the bench build; the Windows run
  # borrows it.
  cmake --preset bench >/dev/null
  cmake --build build/bench --target kasagen >/dev/null
fi
for f in "$LIB" "$HOSTSIM" "$GEN"; do
  [[ -e "$f" ]] || { echo "export_run: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wymiana" "$work/Dibalcom"
"$GEN" "$GOODS" "$SEED" "$work/kasa.exp" >/dev/null

# A path as the host hands it to the library: native, or Windows through Z:.
hostpath() {
  if ((windows)); then printf 'Z:%s\\' "$(printf '%s' "$1" | tr / '\\')"; else printf '%s/' "$1"; fi
}
runner=()
((windows)) && runner=(scripts/wine-run)

# The catalogue's defaults as the host starts from them.
"${runner[@]}" "$HOSTSIM" "$LIB" defaults >"$work/defaults.ini"
settings() {  # settings file of series $1
  cat "$work/defaults.ini"
  cat <<INI
device.number=1
device.dir=$(hostpath "$work/wymiana")
param.DibalKatalogDrv=$(hostpath "$work/Dibalcom")
param.DibalSeria=$1
param.DibalAdres=02
param.Pojemnosc=$((GOODS + 20000))
param.DibalPluExact=0
param.DibalAddTextsFrom=1
param.DibalKodyKD=10
param.DibalKodPocz=1
param.DibalKodKonc=99999
param.DibalPlZnaki=1
barcode=21SSSSSWWWWWC
barcode=22SSSSSWWWWWC
barcode=27GGSSSWWWWWC
barcode=28GGSSSCCCCCC
stop=0
store=1
INI
}

# Runs a command and prints its wall time in seconds, its user and system
# times in seconds and its peak resident set in kilobytes.
timed() {
  local t0 t1
  t0=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" || {
    echo "export_run: failed: $*" >&2
    tail -n 20 "$work/stderr" "$work/stdout" >&2
    return 1
  }
  t1=$(date +%s%N)
  printf '%s %s\n' "$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')" "$(tail -n 1 "$work/time")"
}
# The median of the lines on standard input, ordered by their first number.
median() { sort -n | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'; }

# One export of series $1; leaves its figures in the file $work/$1.
export_series() {
  local series=$1
  settings "$series" >"$work/$series.ini"
  local i
  : >"$work/$series.runs"
  for ((i = 0; i < RUNS; ++i)); do
    rm -f "$work/wymiana/"* "$work/Dibalcom/"*
    cp "$work/kasa.exp" "$work/wymiana/kasa.exp"
    timed "${runner[@]}" "$HOSTSIM" "$LIB" operation -2 --settings "$work/$series.ini" >>"$work/$series.runs"
    if grep -q 'error' "$work/stdout" || [[ ! -s "$work/Dibalcom/dibal.exp" ]]; then
      echo "export_run: the series $series export failed:" >&2
      grep -v '^~' "$work/stdout" | tail -n 20 >&2
      return 1
    fi
  done
  sent=$(grep -a 'do wys' "$work/stdout" | tail -n 1 | sed 's/.*\[\([0-9]*\)\].*/\1/')
  lines=$(wc -l <"$work/Dibalcom/dibal.exp")
  median <"$work/$series.runs" >"$work/$series"
  echo "$sent $lines" >>"$work/$series"
}

# Wine's own start, so that the export's share of a run can be seen.
if ((windows)); then
  : >"$work/start.runs"
  for ((i = 0; i < RUNS; ++i)); do
    timed "${runner[@]}" "$HOSTSIM" "$LIB" property 1 >>"$work/start.runs"
  done
  start=$(median <"$work/start.runs" | awk '{ print $1 }')
fi

: >"$work/read.runs"
if ((!windows)); then
  for ((i = 0; i < RUNS; ++i)); do
    timed "$BENCH_OUT/morvane_readonly" "$work/kasa.exp" >>"$work/read.runs"
  done
fi
export_series L
export_series M

read -r l_wall l_user l_sys l_rss <"$work/L"
read -r m_wall m_user m_sys m_rss <"$work/M"
read -r l_sent l_lines < <(tail -n 1 "$work/L")
read -r m_sent m_lines < <(tail -n 1 "$work/M")
f() { awk -v v="$1" 'BEGIN { printf "%.3f", v }'; }
if ((windows)); then
  echo "export_100k_L_wine_seconds: $(f "$l_wall")"
  echo "export_100k_M_wine_seconds: $(f "$m_wall")"
  echo "wine_start_seconds: $(f "$start")"
  echo "export_100k_L_wine_less_start_seconds: $(f "$(awk -v a="$l_wall" -v b="$start" 'BEGIN { print a - b }')")"
  echo "export_100k_M_wine_less_start_seconds: $(f "$(awk -v a="$m_wall" -v b="$start" 'BEGIN { print a - b }')")"
else
  read -r r_wall r_user r_sys r_rss < <(median <"$work/read.runs")
  echo "export_goods: $GOODS"
  echo "export_goods_sent_L: $l_sent"
  echo "export_goods_sent_M: $m_sent"
  echo "export_record_lines_L: $l_lines"
  echo "export_kasa_exp_bytes: $(wc -c <"$work/kasa.exp")"
  echo "export_100k_L_seconds: $(f "$l_wall")"
  echo "export_100k_L_cpu_seconds: $(f "$(awk -v a="$l_user" -v b="$l_sys" 'BEGIN { print a + b }')")"
  echo "export_100k_M_seconds: $(f "$m_wall")"
  echo "export_100k_M_cpu_seconds: $(f "$(awk -v a="$m_user" -v b="$m_sys" 'BEGIN { print a + b }')")"
  echo "read_only_seconds: $(f "$r_wall")"
  echo "read_only_ratio: $(f "$(awk -v a="$l_wall" -v b="$r_wall" 'BEGIN { print a / b }')")"
  echo "read_only_ratio_M: $(f "$(awk -v a="$m_wall" -v b="$r_wall" 'BEGIN { print a / b }')")"
  echo "export_peak_rss_bytes_per_goods: $(awk -v k="$l_rss" -v n="$GOODS" 'BEGIN { printf "%.0f", k * 1024 / n }')"
  echo "export_peak_rss_bytes_per_goods_M: $(awk -v k="$m_rss" -v n="$GOODS" 'BEGIN { printf "%.0f", k * 1024 / n }')"
  echo "read_only_peak_rss_bytes_per_goods: $(awk -v k="$r_rss" -v n="$GOODS" 'BEGIN { printf "%.0f", k * 1024 / n }')"
fi
