#!/usr/bin/env bash
# Runs the benchmark program of the optimised Linux build (make bench), then
# each comparison script bench/*_wc.sh that sets a figure against a system
# tool, then the whole-process export runs (bench/export_run.sh); writes the
# figures as `name: value` lines to out/bench/summary.txt and prints them.
# With --windows (make bench-windows): the export runs under Wine with the
# Windows build, written to out/bench/summary-windows.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH=${BENCH:-out/bench/morvane_bench}
mkdir -p out/bench
if [[ "${1:-}" == "--windows" ]]; then
  bash bench/export_run.sh --windows | tee out/bench/summary-windows.txt.new
  mv out/bench/summary-windows.txt.new out/bench/summary-windows.txt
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
echo "== whole-process export runs"
{
  bash bench/export_run.sh
  bash bench/summary.sh out/bench/benchmarks.json
} >out/bench/summary.txt.new
mv out/bench/summary.txt.new out/bench/summary.txt
echo
echo "== out/bench/summary.txt"
cat out/bench/summary.txt
