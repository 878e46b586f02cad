// Costs of the goods table: appending 100,000 rows of the export reader's 40
// columns and reading them back by position, in time and in heap bytes per
// row, against a layout of one pointer array per row and one heap cell per
// value.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "baselib/mdataset.h"

namespace {

// Builds a 40-column table, fills it with generated values and reads it back, then stores the same
// values one heap cell each for comparison. The column types and text generator are shared, so
// both layouts hold identical data and their bytes per row can be compared directly. Memory is the
// growth in heap use across a fill, read while the data is still alive. Freeing happens with the
// clock paused.
constexpr int kRows = 100000;

// The column types of the goods table, in order.
const TMFieldType kGoods[40] = {
    mftInteger, mftInteger, mftString,  mftExtended, mftExtended, mftExtended, mftExtended, mftString,
    mftInteger, mftInteger, mftInteger, mftInteger,  mftInteger,  mftInteger,  mftInteger,  mftInteger,
    mftString,  mftInteger, mftInteger, mftInteger,  mftInteger,  mftString,   mftInteger,  mftInteger,
    mftInteger, mftString,  mftInteger, mftString,   mftString,   mftString,   mftString,   mftInteger,
    mftInteger, mftInteger, mftInteger, mftString,   mftString,   mftInteger,  mftInteger,  mftExtended};

// Typical texts by column: barcodes, a name, a scale record, descriptions.
std::string TextFor(int column, int row) {
  switch (column) {
    case 2:
    // Row 5 gives "5901000000005"; up to row 99,999 the text stays at 13 characters.
    case 25: return "590" + std::to_string(1000000000 + row);
    case 7: return "Ser żółty gouda plastry " + std::to_string(row);
    case 16: return "";
    case 21: return std::string(60, 'R');
    // The remainder keeps these texts to at most 8 characters, from "opis 0" to "opis 999",
    // repeating every 1,000 rows.
    default: return "opis " + std::to_string(row % 1000);
  }
}

// The figure covers the whole process, so only the difference between two readings says anything
// about a table.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::unique_ptr<TMDataSet> GoodsTable() {
  auto ds = std::make_unique<TMDataSet>();
  for (int c = 0; c < 40; ++c) {
    TMField* f = ds->Fields().Add();
    f->SetName("c" + std::to_string(c));
    f->SetType(kGoods[c]);
  }
  ds->Open();
  return ds;
}

void Fill(TMDataSet& ds, int rows) {
  std::vector<TMField*> f;
  // Field pointers are fetched once, so the row loop pays for storing values and not for finding
  // columns.
  for (int c = 0; c < 40; ++c) f.push_back(ds.Fields().GetFields(c));
  std::vector<std::string> texts(40);
  for (int r = 0; r < rows; ++r) {
    ds.Append();
    for (int c = 0; c < 40; ++c) {
      switch (kGoods[c]) {
        case mftString: f[c]->SetAsString(TextFor(c, r)); break;
        // The largest value is 99,999 + 39 = 100,038, well inside an int.
        case mftInteger: f[c]->SetAsInteger(r + c); break;
        case mftExtended: f[c]->SetAsExtended(r * 0.01L + c); break;
        default: break;
      }
    }
  }
}

// Reads every value of every row by position; answers a checksum.
long long ReadBack(TMDataSet& ds) {
  std::vector<TMField*> f;
  for (int c = 0; c < 40; ++c) f.push_back(ds.Fields().GetFields(c));
  long long sum = 0;
  const int count = ds.GetCount();
  for (int r = 0; r < count; ++r) {
    // The fields read from the current row, so the position must be set before any of them is
    // asked for a value.
    ds.SetPosition(r);
    for (int c = 0; c < 40; ++c) {
      switch (kGoods[c]) {
        // A text adds its length in bytes; an extended value below is truncated to a whole number
        // before it is added.
        case mftString: sum += static_cast<long long>(f[c]->GetAsString().size()); break;
        case mftInteger: sum += f[c]->GetAsInteger(); break;
        case mftExtended: sum += static_cast<long long>(f[c]->GetAsExtended()); break;
        default: break;
      }
    }
  }
  return sum;
}

void BM_GoodsAppend(benchmark::State& state) {
  double bytesPerRow = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto ds = GoodsTable();
    Fill(*ds, kRows);
    // Must be read before the table is freed. The columns' own fixed cost is included, spread over
    // all rows.
    bytesPerRow = static_cast<double>(HeapInUse() - before) / kRows;
    state.PauseTiming();
    // Freed explicitly inside the pause; left to the end of the scope, the destructor would run
    // with the clock on.
    ds.reset();
    state.ResumeTiming();
  }
  state.counters["bytes_per_row"] = bytesPerRow;
  // The rate divides total rows by measured time: 10 iterations in 2 s give 500,000 rows per
  // second.
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GoodsAppend)->Unit(benchmark::kMillisecond);

void BM_GoodsReadByPosition(benchmark::State& state) {
  auto ds = GoodsTable();
  // Filled once outside the loop, so only the reading is timed.
  Fill(*ds, kRows);
  for (auto _ : state) benchmark::DoNotOptimize(ReadBack(*ds));
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(kRows) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GoodsReadByPosition)->Unit(benchmark::kMillisecond);

// The same rows as one array of 41 pointers each, every value in its own
// heap cell (texts as string objects).
void BM_GoodsCellPerValueLayout(benchmark::State& state) {
  double bytesPerRow = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    std::vector<void**> rows;
    for (int r = 0; r < kRows; ++r) {
      // The parentheses zero all 41 slots; the loop fills slots 0 to 39 and the last stays null.
      void** row = new void*[41]();
      for (int c = 0; c < 40; ++c) {
        switch (kGoods[c]) {
          case mftString: row[c] = new std::string(TextFor(c, r)); break;
          case mftInteger: row[c] = new int(r + c); break;
          case mftExtended: row[c] = new long double(r * 0.01L + c); break;
          default: break;
        }
      }
      rows.push_back(row);
    }
    bytesPerRow = static_cast<double>(HeapInUse() - before) / kRows;
    state.PauseTiming();
    for (void** row : rows) {
      for (int c = 0; c < 40; ++c) {
        switch (kGoods[c]) {
          // Each cell is deleted through the type it was created with, because deleting a void
          // pointer is undefined; this switch must therefore match the one that allocates.
          case mftString: delete static_cast<std::string*>(row[c]); break;
          case mftInteger: delete static_cast<int*>(row[c]); break;
          case mftExtended: delete static_cast<long double*>(row[c]); break;
          default: break;
        }
      }
      delete[] row;
    }
    state.ResumeTiming();
  }
  state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_GoodsCellPerValueLayout)->Unit(benchmark::kMillisecond);

}  // namespace
