#!/usr/bin/env bash
# The record file read line by line (TMFile::ReadLine) against `wc -l` on
# the same 140,000-line file: prints both times and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
BENCH=${BENCH:-out/bench/morvane_bench}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file="$dir/dibal.exp"
csv=$(MORVANE_LINES_BENCH_FILE="$file" "$BENCH" --benchmark_filter='BM_RecordFile' \
        --benchmark_format=csv 2>/dev/null | grep '^"BM_RecordFile')
ms() { echo "$csv" | awk -F, -v name="\"$1\"" '$1 == name { print $3 }'; }
read_ms=$(ms BM_RecordFileReadLine)
ends_ms=$(ms BM_RecordFileCountLineEnds)
wc_ms=$(ms BM_RecordFileWcL)
echo "record file: $(wc -l < "$file") lines, $(wc -c < "$file") bytes"
awk -v r="$read_ms" -v e="$ends_ms" -v w="$wc_ms" 'BEGIN {
  printf "TMFile::ReadLine, lines with \"*\" counted: %8.2f ms\n", r
  printf "line ends counted in this process:         %8.2f ms\n", e
  printf "wc -l (process start included):            %8.2f ms\n", w
  if (w > 0) printf "ReadLine / wc -l: %.1f\n", r / w
}'
