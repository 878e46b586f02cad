#!/usr/bin/env bash
# Whole-process figures of the goods export. hostsim runs operation -2 with
# no connection (PLIK) over a generated kasa.exp of 100,000 goods, once for
# series L and once for series M, each export timed as a whole process; the
# same file read alone into a string list (morvane_readonly) gives the floor
# of the read-only ratio; the exports' peak resident memory is divided by the
# goods.
# Each export run alternates with a run of the lean converter bench/floor
# (morvane_floor, the export's same work in one pass) in folders of its own,
# whose dibal.exp and wynik.exp are checked byte for byte against the
# driver's; the driver's median over the floor's median is the series'
# over_floor figure. A third run in turn copies the bytes the export reads
# and writes (kasa.exp into the archive, dibal.exp, wynik.exp) with cat, and
# with dd flushing each file to the disk as the export does: the physical
# floor under the floor.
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
source bench/settings.sh
root=$(pwd)
GOODS=${MORVANE_BENCH_GOODS:-100000}
# The size in the figures' names: 100k, 1m, else the count.
case $GOODS in
  100000) size=100k ;;
  1000000) size=1m ;;
  *) size=$GOODS ;;
esac
SEED=${MORVANE_BENCH_SEED:-1218}
RUNS=${MORVANE_BENCH_RUNS:-7}
BENCH_OUT=${BENCH_OUT:-out/bench}
GEN="$BENCH_OUT/kasagen"
windows=0
[[ "${1:-}" == "--windows" ]] && windows=1

if ((windows)); then
  LIB=out/windows/morvane.dll
  HOSTSIM=out/windows/hostsim.exe
  FLOOR=out/windows/morvane_floor.exe
else
  LIB="$BENCH_OUT/libmorvane.so"
  HOSTSIM="$BENCH_OUT/hostsim"
  FLOOR="$BENCH_OUT/morvane_floor"
fi
if [[ ! -x "$GEN" ]]; then
  # The generator is a Linux program of the bench build; the Windows run
  # borrows it.
  cmake --preset bench >/dev/null
  cmake --build build/bench --target kasagen >/dev/null
fi
for f in "$LIB" "$HOSTSIM" "$GEN" "$FLOOR"; do
  [[ -e "$f" ]] || { echo "export_run: $f is missing" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/morvane-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/wymiana" "$work/Dibalcom" "$work/floor/wymiana" "$work/floor/Dibalcom"
"$GEN" "$GOODS" "$SEED" "$work/kasa.exp" >/dev/null

# A path as the programs take it: native, or for Windows through drive Z:
# ("dir/" names a folder with its delimiter).
hostpath() {
  if ((windows)); then printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; else printf '%s' "$1"; fi
}
runner=()
((windows)) && runner=(scripts/wine-run)

# The catalogue's defaults as the host starts from them.
"${runner[@]}" "$HOSTSIM" "$LIB" defaults >"$work/defaults.ini"
settings() {  # series $1, capacity $2 (the goods and 20,000 more by default), folders under $3
  local dir=${3:-$work}
  export_settings "$work/defaults.ini" "$(hostpath "$dir/wymiana/")" "$(hostpath "$dir/Dibalcom/")" \
    "$1" "${2:-$((GOODS + 20000))}"
}

# Runs a command and prints its wall time in seconds, its user and system
# times in seconds and its peak resident set in kilobytes.
# hostsim's exports end with its exit code 1 when the window shows error
# lines, as the refused goods of a sound export are; the callers tell a
# failed export by its lines.
timed() {
  local t0 t1 rc=0 shown=0
  [[ "$1" == --host ]] && { shown=1; shift; }
  t0=$(date +%s%N)
  /usr/bin/time -f '%U %S %M' -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" || rc=$?
  if ((rc != 0 && !(shown && rc == 1))); then
    echo "export_run: failed (exit $rc): $*" >&2
    tail -n 20 "$work/stderr" "$work/stdout" >&2
    return 1
  fi
  t1=$(date +%s%N)
  printf '%s %s\n' "$(awk -v n=$((t1 - t0)) 'BEGIN { printf "%.4f", n / 1e9 }')" "$(tail -n 1 "$work/time")"
}
# The median of the lines on standard input, ordered by their first number.
median() { sort -n | awk '{ l[NR] = $0 } END { print l[int((NR + 1) / 2)] }'; }

# One export of series $1, its runs alternating with the floor's and the
# physical floor's; leaves the figures of each in $work/$1, $work/$1.floor,
# $work/$1.cat and $work/$1.dd.
export_series() {
  local series=$1
  settings "$series" >"$work/$series.ini"
  settings "$series" "" "$work/floor" >"$work/$series.floor.ini"
  local i kind
  for kind in runs floor.runs cat.runs dd.runs; do : >"$work/$series.$kind"; done
  for ((i = 0; i < RUNS; ++i)); do
    rm -f "$work/wymiana/"* "$work/Dibalcom/"*
    cp "$work/kasa.exp" "$work/wymiana/kasa.exp"
    timed --host "${runner[@]}" "$HOSTSIM" "$LIB" operation -2 --settings "$work/$series.ini" >>"$work/$series.runs"
    # Refused goods are error lines of a sound export; a failed export says
    # "Podczas wykonywania operacji ...".
    if grep -qa 'Podczas wykonywania operacji' "$work/stdout" || [[ ! -s "$work/Dibalcom/dibal.exp" ]]; then
      echo "export_run: the series $series export failed:" >&2
      grep -v '^~' "$work/stdout" | tail -n 20 >&2
      return 1
    fi
    cp "$work/stdout" "$work/$series.stdout"
    rm -f "$work/floor/wymiana/"* "$work/floor/Dibalcom/"*
    cp "$work/kasa.exp" "$work/floor/wymiana/kasa.exp"
    timed "${runner[@]}" "$FLOOR" "$(hostpath "$work/$series.floor.ini")" >>"$work/$series.floor.runs"
    local f
    for f in Dibalcom/dibal.exp wymiana/wynik.exp; do
      if ! cmp -s "$work/floor/$f" "$work/$f"; then
        echo "export_run: the floor's $(basename "$f") of series $series is not the driver's:" >&2
        cmp "$work/floor/$f" "$work/$f" >&2 || true
        return 1
      fi
    done
    rm -f "$work/floor/wymiana/"* "$work/floor/Dibalcom/"*
    timed sh -c 'cat "$1/kasa.exp" >"$2/a"; cat "$1/Dibalcom/dibal.exp" >"$2/d"; cat "$1/wymiana/wynik.exp" >"$2/w"' \
      sh "$work" "$work/floor" >>"$work/$series.cat.runs"
    rm -f "$work/floor/"{a,d,w}
    timed sh -c 'for f in kasa.exp Dibalcom/dibal.exp wymiana/wynik.exp; do
        dd if="$1/$f" of="$2/${f##*/}" bs=1M conv=fdatasync status=none || exit 1; done' \
      sh "$work" "$work/floor" >>"$work/$series.dd.runs"
    rm -f "$work/floor/"{kasa.exp,dibal.exp,wynik.exp}
  done
  sent=$(grep -a 'do wys' "$work/$series.stdout" | tail -n 1 | sed 's/.*\[\([0-9]*\)\].*/\1/')
  lines=$(wc -l <"$work/Dibalcom/dibal.exp")
  median <"$work/$series.runs" >"$work/$series"
  echo "$sent $lines" >>"$work/$series"
  for kind in floor cat dd; do median <"$work/$series.$kind.runs" >"$work/$series.$kind"; done
}

# The process's own start (hostsim with the library loaded, no export): its
# peak memory is taken off the exports' to give what the goods need.
read -r _ _ _ start_rss < <(timed "${runner[@]}" "$HOSTSIM" "$LIB" property 1)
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

# The 32-bit bound: a file far larger than the scale takes (series L,
# capacity 20,479) must not run the Windows build out of memory.
BOUND_GOODS=${MORVANE_BENCH_BOUND_GOODS:-2000000}
if ((windows && BOUND_GOODS > 0)); then
  "$GEN" "$BOUND_GOODS" "$SEED" "$work/bound.exp" >/dev/null
  settings L 20479 >"$work/bound.ini"
  rm -f "$work/wymiana/"* "$work/Dibalcom/"*
  cp "$work/bound.exp" "$work/wymiana/kasa.exp"
  read -r b_wall b_user b_sys b_rss < <(timed --host "${runner[@]}" "$HOSTSIM" "$LIB" operation -2 --settings "$work/bound.ini")
  # The goods beyond the capacity are refused on error lines; a failure of
  # the export itself is "Podczas wykonywania operacji ...".
  if grep -qa 'Podczas wykonywania operacji' "$work/stdout" ||
    [[ "$(wc -l <"$work/Dibalcom/dibal.exp" 2>/dev/null || echo 0)" -ne $((20479 * 7)) ]]; then
    echo "export_run: the 32-bit bound failed (series L, $BOUND_GOODS goods, capacity 20479):" >&2
    grep -av '^~' "$work/stdout" | tail -n 20 >&2
    exit 1
  fi
  b_sent=$(grep -a 'info .*- do wys' "$work/stdout" | tail -n 1 | sed 's/.*\[\([0-9]*\)\].*/\1/')
  rm -f "$work/bound.exp" "$work/wymiana/"*
fi

read -r l_wall l_user l_sys l_rss <"$work/L"
read -r m_wall m_user m_sys m_rss <"$work/M"
read -r l_sent l_lines < <(tail -n 1 "$work/L")
read -r m_sent m_lines < <(tail -n 1 "$work/M")
read -r lf_wall lf_user lf_sys lf_rss <"$work/L.floor"
read -r mf_wall mf_user mf_sys mf_rss <"$work/M.floor"
read -r lc_wall _ <"$work/L.cat"
read -r mc_wall _ <"$work/M.cat"
read -r ld_wall _ <"$work/L.dd"
read -r md_wall _ <"$work/M.dd"
# calc DECIMALS EXPRESSION: the expression's value (awk's arithmetic).
calc() { awk "BEGIN { printf \"%.$1f\", $2 }"; }
if ((windows)); then
  echo "export_${size}_L_wine_seconds: $(calc 3 "$l_wall")"
  echo "export_${size}_M_wine_seconds: $(calc 3 "$m_wall")"
  echo "wine_start_seconds: $(calc 3 "$start")"
  echo "export_${size}_L_wine_less_start_seconds: $(calc 3 "$l_wall - $start")"
  echo "export_${size}_M_wine_less_start_seconds: $(calc 3 "$m_wall - $start")"
  if ((BOUND_GOODS > 0)); then
    echo "bound_32bit_L_goods: $BOUND_GOODS"
    echo "bound_32bit_L_counted_for_sending: $b_sent"
    echo "bound_32bit_L_seconds: $(calc 3 "$b_wall")"
    echo "bound_32bit_L_peak_rss_kb: $b_rss"
  fi
  echo "floor_${size}_L_wine_seconds: $(calc 3 "$lf_wall")"
  echo "floor_${size}_M_wine_seconds: $(calc 3 "$mf_wall")"
  echo "floor_${size}_L_wine_less_start_seconds: $(calc 3 "$lf_wall - $start")"
  echo "floor_${size}_M_wine_less_start_seconds: $(calc 3 "$mf_wall - $start")"
  # Both sides start one Wine process each: the plain ratio compares like
  # with like (Wine's start moves too much between runs to take it off).
  echo "export_${size}_L_wine_over_floor: $(calc 2 "$l_wall / $lf_wall")"
  echo "export_${size}_M_wine_over_floor: $(calc 2 "$m_wall / $mf_wall")"
else
  read -r r_wall r_user r_sys r_rss < <(median <"$work/read.runs")
  echo "export_goods: $GOODS"
  echo "export_goods_sent_L: $l_sent"
  echo "export_goods_sent_M: $m_sent"
  echo "export_record_lines_L: $l_lines"
  echo "export_kasa_exp_bytes: $(wc -c <"$work/kasa.exp")"
  echo "export_${size}_L_seconds: $(calc 3 "$l_wall")"
  echo "export_${size}_L_cpu_seconds: $(calc 3 "$l_user + $l_sys")"
  echo "export_${size}_M_seconds: $(calc 3 "$m_wall")"
  echo "export_${size}_M_cpu_seconds: $(calc 3 "$m_user + $m_sys")"
  echo "floor_${size}_L_seconds: $(calc 3 "$lf_wall")"
  echo "floor_${size}_M_seconds: $(calc 3 "$mf_wall")"
  echo "export_${size}_L_over_floor: $(calc 2 "$l_wall / $lf_wall")"
  echo "export_${size}_M_over_floor: $(calc 2 "$m_wall / $mf_wall")"
  echo "physical_${size}_L_cat_seconds: $(calc 3 "$lc_wall")"
  echo "physical_${size}_M_cat_seconds: $(calc 3 "$mc_wall")"
  echo "physical_${size}_L_dd_seconds: $(calc 3 "$ld_wall")"
  echo "physical_${size}_M_dd_seconds: $(calc 3 "$md_wall")"
  echo "floor_${size}_L_over_dd: $(calc 2 "$lf_wall / $ld_wall")"
  echo "floor_${size}_M_over_dd: $(calc 2 "$mf_wall / $md_wall")"
  echo "read_only_seconds: $(calc 3 "$r_wall")"
  echo "read_only_ratio: $(calc 2 "$l_wall / $r_wall")"
  echo "read_only_ratio_M: $(calc 2 "$m_wall / $r_wall")"
  # The peaks of 100,000 goods keep their old names; other sizes say theirs.
  at=; [[ $size == 100k ]] || at=_$size
  echo "export_peak_rss_bytes_per_goods$at: $(calc 0 "$l_rss * 1024 / $GOODS")"
  echo "export_peak_rss_bytes_per_goods_M$at: $(calc 0 "$m_rss * 1024 / $GOODS")"
  echo "export_peak_beyond_start_bytes_per_goods_L$at: $(calc 0 "($l_rss - $start_rss) * 1024 / $GOODS")"
  echo "export_peak_beyond_start_bytes_per_goods_M$at: $(calc 0 "($m_rss - $start_rss) * 1024 / $GOODS")"
  echo "floor_peak_rss_bytes_per_goods$at: $(calc 0 "$lf_rss * 1024 / $GOODS")"
  echo "floor_peak_rss_bytes_per_goods_M$at: $(calc 0 "$mf_rss * 1024 / $GOODS")"
  echo "read_only_peak_rss_bytes_per_goods$at: $(calc 0 "$r_rss * 1024 / $GOODS")"
fi
