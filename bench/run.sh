#!/usr/bin/env bash
# Runs the benchmark program of the optimised Linux build (make bench), then
# each comparison script bench/*_wc.sh that sets a figure against a system
# tool, then the check that the lean converter writes what the export
# writes (bench/floor_check.sh), then the whole-process export runs
# (bench/export_run.sh); writes the
# figures as `name: value` lines to out/bench/summary.txt and prints them.
# With --windows (make bench-windows): the export runs under Wine with the
# Windows build, written to out/bench/summary-windows.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH=${BENCH:-out/bench/morvane_bench}
# The start of both target checks: each `name: value` line of a summary kept,
# and one line a target saying whether it is met.
TARGETS='
  { v[$1] = $2 }
  function check(name, ok, goal) {
    printf "%-36s %-10s %s (%s)\n", name, v[name], ok ? "met" : "MISSED", goal
  }'
mkdir -p out/bench
if [[ "${1:-}" == "--windows" ]]; then
  {
    bash bench/export_run.sh --windows
    MORVANE_BENCH_GOODS=1000000 MORVANE_BENCH_RUNS=7 MORVANE_BENCH_BOUND_GOODS=0 \
      bash bench/export_run.sh --windows | grep '_1m'
  } >out/bench/summary-windows.txt.new
  # Against the Linux figures of the last make bench, Wine's start taken off.
  if [[ -e out/bench/summary.txt ]]; then
    awk -F': ' '
      FNR == NR { linux[$1] = $2; next }
      { wine[$1] = $2 }
      END {
        n = split("100k_L 100k_M 1m_L 1m_M", k, " ")
        for (i = 1; i <= n; ++i) {
          w = wine["export_" k[i] "_wine_less_start_seconds"]; l = linux["export_" k[i] "_seconds"]
          if (w != "" && l > 0) printf "export_%s_wine_over_linux: %.2f\n", k[i], w / l
        }
      }' out/bench/summary.txt out/bench/summary-windows.txt.new >>out/bench/summary-windows.txt.new.2
    cat out/bench/summary-windows.txt.new.2 >>out/bench/summary-windows.txt.new
    rm -f out/bench/summary-windows.txt.new.2
  fi
  cat out/bench/summary-windows.txt.new
  mv out/bench/summary-windows.txt.new out/bench/summary-windows.txt
  echo
  echo "== targets"
  awk -F': ' "$TARGETS"'
    END {
      n = split("100k_L 100k_M 1m_L 1m_M", k, " ")
      for (i = 1; i <= n; ++i) {
        name = "export_" k[i] "_wine_over_linux"
        if (name in v) check(name, v[name] <= 1.4, "at most 1.4")
      }
      # export_run.sh itself fails when the bound does not end with the
      # records the capacity takes.
      check("bound_32bit_L_goods", v["bound_32bit_L_goods"] >= 2000000, "2,000,000 goods end with the capacity")
    }' out/bench/summary-windows.txt
  echo "written: out/bench/summary-windows.txt"
  exit 0
fi
"$BENCH" --benchmark_out=out/bench/benchmarks.json --benchmark_out_format=json
for script in bench/*_wc.sh; do
  [[ -e "$script" ]] || continue
  echo
  bash "$script"
done
echo
echo "== the floor's files against the driver's"
bash bench/floor_check.sh
echo
echo "== whole-process export runs"
{
  bash bench/export_run.sh
  # A million goods: the same figures under their own names, of seven runs:
  # single runs that write a gigabyte move by up to twice their time.
  MORVANE_BENCH_GOODS=1000000 MORVANE_BENCH_RUNS=7 bash bench/export_run.sh | grep '_1m'
  bash bench/summary.sh out/bench/benchmarks.json
} >out/bench/summary.txt.new
mv out/bench/summary.txt.new out/bench/summary.txt
echo
echo "== out/bench/summary.txt"
cat out/bench/summary.txt
echo
echo "== targets"
awk -F': ' "$TARGETS"'
  END {
    check("export_100k_L_seconds", v["export_100k_L_seconds"] < 1, "under 1 s of work")
    check("read_only_ratio", v["read_only_ratio"] <= 4, "at most 4")
    check("export_peak_rss_bytes_per_goods", v["export_peak_rss_bytes_per_goods"] <= 600, "at most 600 B")
    check("export_peak_beyond_start_bytes_per_goods_L_1m", v["export_peak_beyond_start_bytes_per_goods_L_1m"] <= 200, "at most 200 B")
    check("export_peak_beyond_start_bytes_per_goods_M_1m", v["export_peak_beyond_start_bytes_per_goods_M_1m"] <= 200, "at most 200 B")
    check("export_100k_L_over_floor", v["export_100k_L_over_floor"] <= 1.25, "at most 1.25")
    check("export_100k_M_over_floor", v["export_100k_M_over_floor"] <= 1.25, "at most 1.25")
    check("export_1m_L_over_floor", v["export_1m_L_over_floor"] <= 1.25, "at most 1.25")
    check("export_1m_M_over_floor", v["export_1m_M_over_floor"] <= 1.25, "at most 1.25")
    check("marks_pass_140k_ratio", v["marks_pass_140k_ratio"] <= 3, "at most 3")
    check("result_check_scaling", v["result_check_scaling"] <= 15, "at most 15")
    check("backup_100k_goods_ms", v["backup_100k_goods_ms"] < 1000, "under 1 s")
    check("restore_100k_goods_ms", v["restore_100k_goods_ms"] < 1000, "under 1 s")
    check("restore_1k_blocks_reverse_ratio", v["restore_1k_blocks_reverse_ratio"] <= 1.5, "at most 1.5")
    check("restore_1k_blocks_interleaved_ratio", v["restore_1k_blocks_interleaved_ratio"] <= 1.5, "at most 1.5")
    check("cards_100k_contractors_ms", v["cards_100k_contractors_ms"] < 1000, "under 1 s")
  }' out/bench/summary.txt
