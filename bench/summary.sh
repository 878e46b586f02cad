#!/usr/bin/env bash
# Picks the figures of bench/summary.txt out of the benchmark program's JSON
# output ($1): the data set's heap bytes per goods row, a positional access
# near the cursor in a million-item deque, one counting pass over the
# 140,000-line record file against `wc -l`, the result check's growth from
# 2,000 to 20,000 goods, and the in-process times of the export's parts. Prints `name: value` lines; n/a where a
# benchmark did not run.
set -euo pipefail
json=$1
pick() {  # benchmark name, field: the median of a repeated benchmark, else its one run
  jq -r --arg n "$1" --arg f "$2" '
    [.benchmarks[] | select(.error_occurred | not)
      | select((.run_type == "aggregate" and .aggregate_name == "median"
                and (.run_name | sub("/repeats:[0-9]+$"; "")) == $n)
               or (.run_type != "aggregate" and .name == $n))
      | .[$f]][0] // "n/a"' "$json"
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a == "n/a" || b == "n/a" || b == 0) print "n/a"; else printf "%.2f\n", a / b }'
}
num() { awk -v a="$1" -v d="$2" 'BEGIN { if (a == "n/a") print a; else printf "%." d "f\n", a }'; }
# Times are read in the benchmark's own unit; both sides of a ratio share it.
# Where an export's work goes, in this process: the export file split into
# lines, the reader's whole read into its tables, the record builder.
echo "kasa_exp_split_100k_ms: $(num "$(pick BM_ReadStringsFromFile real_time)" 1)"
echo "kasa_exp_reader_100k_ms: $(num "$(pick BM_KSExpBufReadFromFile real_time)" 1)"
echo "records_builder_100k_ms: $(num "$(pick BM_PrzygotowanieTowarow/100000 real_time)" 1)"
echo "dataset_bytes_per_row: $(num "$(pick BM_GoodsAppend bytes_per_row)" 0)"
echo "deque_positional_ns: $(num "$(pick BM_DequeNearCursor/1000000 real_time)" 1)"
echo "marks_pass_140k_ms: $(num "$(pick BM_CzekajNaDanePass real_time)" 2)"
echo "wc_l_140k_ms: $(num "$(pick BM_CzekajNaDaneWcL real_time)" 2)"
echo "marks_pass_140k_ratio: $(ratio "$(pick BM_CzekajNaDanePass real_time)" "$(pick BM_CzekajNaDaneWcL real_time)")"
echo "result_check_2k_ms: $(num "$(pick BM_SprawdzWyniki/2000 real_time)" 2)"
echo "result_check_20k_ms: $(num "$(pick BM_SprawdzWyniki/20000 real_time)" 2)"
echo "result_check_scaling: $(ratio "$(pick BM_SprawdzWyniki/20000 real_time)" "$(pick BM_SprawdzWyniki/2000 real_time)")"
# The backup file with the goods table of 100,000 goods: written (every block
# flushed to the disk) and restored, with the largest blocks and with the
# default blocks of 16 KB.
echo "backup_100k_goods_ms: $(num "$(pick BM_BackupGoods/1048576/iterations:3 real_time)" 1)"
echo "restore_100k_goods_ms: $(num "$(pick BM_RestoreGoods/1048576/iterations:3 real_time)" 1)"
echo "backup_100k_goods_16k_blocks_ms: $(num "$(pick BM_BackupGoods/16384/iterations:3 real_time)" 1)"
echo "restore_100k_goods_16k_blocks_ms: $(num "$(pick BM_RestoreGoods/16384/iterations:3 real_time)" 1)"
# Two copies of a table of 10,000 goods in blocks of 1 KB, every block read
# in file order, each table backwards, and the two tables block by block in
# turn.
forward=$(pick BM_RestoreOrder/order:0/iterations:3 real_time)
reverse=$(pick BM_RestoreOrder/order:1/iterations:3 real_time)
interleaved=$(pick BM_RestoreOrder/order:2/iterations:3 real_time)
echo "restore_1k_blocks_file_order_ms: $(num "$forward" 1)"
echo "restore_1k_blocks_reverse_ms: $(num "$reverse" 1)"
echo "restore_1k_blocks_interleaved_ms: $(num "$interleaved" 1)"
echo "restore_1k_blocks_reverse_ratio: $(ratio "$reverse" "$forward")"
echo "restore_1k_blocks_interleaved_ratio: $(ratio "$interleaved" "$forward")"
# Contractors turned into goods with their card codes (100,000).
echo "cards_100k_contractors_ms: $(num "$(pick BM_UtworzTowaryZKontrahentow real_time)" 1)"
# Sales into the import buffer: n distinct codes, then the same n again.
echo "import_addtoplu_100k_ms: $(num "$(pick BM_ImportAddToPlu/100000 real_time)" 1)"
echo "import_addtoplu_scaling: $(ratio "$(pick BM_ImportAddToPlu/100000 real_time)" "$(pick BM_ImportAddToPlu/10000 real_time)")"
