#!/usr/bin/env bash
# Runs the benchmark program of the optimised Linux build (make bench), then
# each comparison script bench/*_wc.sh that sets a figure against a system tool.
set -euo pipefail
cd "$(dirname "$0")/.."
export BENCH=${BENCH:-out/bench/morvane_bench}
if [[ "${1:-}" == "--windows" ]]; then
  echo "The benchmarks are built natively only: run make bench." >&2
  exit 0
fi
"$BENCH"
for script in bench/*_wc.sh; do
  [[ -e "$script" ]] || continue
  echo
  bash "$script"
done
