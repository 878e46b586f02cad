#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (60 by
# default), starting from the seed corpus in fuzz/corpus/<target>.
# Findings (crashes, hangs, leaks) land in fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
tree=build/fuzz-tree
rm -rf "$tree"
mkdir -p "$tree"
# A copy of the sources in code page 1250, the encoding g++ stores the literals in.
find src fuzz tests/support -type f \( -name '*.cpp' -o -name '*.h' \) | while read -r f; do
  mkdir -p "$tree/$(dirname "$f")"
  iconv -c -f UTF-8 -t CP1250 "$f" > "$tree/$f"
done
cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_TREE="$PWD/$tree" >/dev/null
cmake --build build/fuzz -j "$(nproc)"
mkdir -p fuzz/findings out/fuzz
summary=out/fuzz/summary.txt
: > "$summary"
status=0
for exe in build/fuzz/fuzz_*; do
  name=$(basename "$exe")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  log="out/fuzz/$name.log"
  echo "== $name ($seconds s)"
  if "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
       -artifact_prefix="fuzz/findings/$name-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    result=clean
  else
    result=FAILED
    status=1
    tail -n 40 "$log"
  fi
  execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "$name: $result, ${execs:-0} executions" | tee -a "$summary"
done
exit $status
