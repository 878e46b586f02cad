// The import buffer: its tables and totals, the sales index, the
// cash-register section, the receipts and the import file.
#include "exchange/ksimpbuf.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "baselib/keltools.h"
#include "baselib/mdataset.h"
#include "baselib/ucstfile.h"
#include "framework/ltools.h"
#include "platform/platform.h"
#include "rtl/exception.h"
#include "rtl/scope_guard.h"
#include "rtl/sysutils.h"

using ksimp::Compressed;
using ksimp::OneLine;
using rtl::IntToStr;

namespace {

// The [TOWAROWE] lines pace themselves: the rows written in the first
// 0.00000116 day (about 0.1 s) make one batch, and each later batch is
// followed by a 20 ms pause, so that the host's window keeps being served.
constexpr std::uint64_t kPacingMeasureMs = 100;
constexpr std::uint32_t kPacingPauseMs = 20;
// Composed text goes to the file in pieces of about this size.
constexpr std::size_t kSinkFlush = 65536;

const char* const kZlyIdent = "KSExpBuf::WriteToFile() - nieprawidłowy ident";
const char* const kZlyIdentPar = "KSExpBuf::AddLiniaParEx() - nieprawidłowy _ident";

// The returned pointer is kept in Columns, so rows are read and written with no lookup by name.
// The constructor adds all fields before it opens the tables.
TMField* AddField(TMDataSet& ds, const char* name, TMFieldType type) {
  TMField* f = ds.Fields().Add();
  f->SetName(name);
  f->SetType(type);
  return f;
}

// An amount of the file: rounded half away from zero, every digit, no "-0".
std::string Whole(long double v) {
  std::string s;
  numtext::AppendWhole(s, v);
  return s;
}

// A currency name in a line of ";"-separated fields.
std::string FieldName(const std::string& name) {
  // A ";" inside the name would shift the fields after it, so it becomes a space: "A;B" is written
  // as "A B".
  std::string s = OneLine(name);
  std::replace(s.begin(), s.end(), ';', ' ');
  return s;
}

// The hour (0..23) of a date-time; -1 for a value outside the calendar.
int HourOf(double dateTime) {
  // The -1 needs no check by callers that pass it to AddGodzinowy, which ignores hours outside
  // 0..23.
  int y, m, d, h, n, s, ms;
  return TdtTools(dateTime).Decode(y, m, d, h, n, s, ms) ? h : -1;
}

// An identifier with the buffer's default in place of idDomyslny.
int Effective(int identifier, bool identKodem) {
  if (identifier == idDomyslny) return identKodem ? idKod : idPlu;
  return identifier;
}

// The identifier a row or line is written with: 1 or 2, else 0.
int Resolved(int identifier, bool identKodem) {
  // An idDomyslny row takes its meaning from IdentKodem at the moment of writing, not of adding. A
  // result of 0 makes AddLiniaParEx and WriteSales throw.
  identifier = Effective(identifier, identKodem);
  return identifier == idPlu || identifier == idKod ? identifier : 0;
}

void CheckRow(const TMDataSet& ds, int row) {
  if (row < 0 || row >= ds.GetCount()) rtl::RaiseListIndex(row);
}

}  // namespace

// Field pointers of the three tables: sales, taxes and the index. A field reads and writes the
// current row of its table, so SetPosition or Append on that table has to come first.
struct KSImpBuf::Columns {
  TMField *plu, *quantity, *value, *save, *identifier;
  TMField *taxno, *netto, *vat, *brutto;
  TMField* index;
};

// Lines composed into a buffer and written to the file in large pieces.
class KSImpBuf::Sink {
 public:
  // The file is held by reference and must outlive the sink. There is no flush on destruction:
  // whoever uses a sink has to call Flush, or the last piece below kSinkFlush is lost.
  explicit Sink(TMFile& file) : file_(file) {}
  void Add(const std::string& text) {
    buffer_ += text;
    if (buffer_.size() >= kSinkFlush) Flush();
  }
  void Line(const std::string& line) {
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= kSinkFlush) Flush();
  }
  void Flush() {
    if (buffer_.empty()) return;
    // The buffer is emptied before the write. If Write throws, the flush that WriteToFile runs on
    // failure finds nothing of this piece and does not write it a second time.
    std::string out;
    out.swap(buffer_);
    file_.Write(out);
  }

 private:
  TMFile& file_;
  std::string buffer_;
};

// ------------------------------------------------------------ records

void KSImpTowRec::Clear() {
  plu.clear();
  quantity = 0;
  value = 0;
  save = true;
}

// An exchange with the same number and a name equal apart from letter case is added to the
// existing entry, which keeps its first spelling. Otherwise a new entry goes to the end, so the
// list stays in order of first appearance.
void KSWymiany::Dodaj(const KSWymiana& w) {
  for (Pozycja& p : Pozycje) {
    if (p.Numer == w.Numer && rtl::AnsiSameText(p.Nazwa, w.Nazwa)) {
      p.Kwota += w.Kwota;
      return;
    }
  }
  Pozycje.push_back({w.Nazwa, w.Numer, w.Kwota});
}

// ------------------------------------------------------------ the index order

void KSImpBuf::Order::Locate(int pos, std::size_t& block, std::size_t& offset) const {
  // Turns a position into a block and a place in it. The walk stops at the last block, so the
  // position just past the end gives that block's end, which Insert relies on. With blocks of 3
  // and 2 entries, position 3 is block 1, offset 0, and position 5 is block 1, offset 2.
  std::size_t p = static_cast<std::size_t>(pos);
  for (block = 0; block + 1 < blocks_.size() && p >= blocks_[block].size(); ++block)
    p -= blocks_[block].size();
  offset = p;
}

int KSImpBuf::Order::At(int pos) const {
  if (pos < 0 || pos >= size_) rtl::RaiseListIndex(pos);
  std::size_t b, o;
  Locate(pos, b, o);
  return blocks_[b][o];
}

void KSImpBuf::Order::Set(int pos, int row) {
  if (pos < 0 || pos >= size_) rtl::RaiseListIndex(pos);
  std::size_t b, o;
  Locate(pos, b, o);
  blocks_[b][o] = row;
}

// Position size_ is allowed and appends. Only the entries behind the place in one block are moved,
// which keeps an insertion cheap in a long index.
void KSImpBuf::Order::Insert(int pos, int row) {
  if (pos < 0 || pos > size_) rtl::RaiseListIndex(pos);
  if (blocks_.empty()) blocks_.emplace_back();
  std::size_t b, o;
  Locate(pos, b, o);
  std::vector<int>& block = blocks_[b];
  block.insert(block.begin() + static_cast<std::ptrdiff_t>(o), row);
  ++size_;
  // An overfull block keeps its first kBlock entries and the rest becomes the next block, so the
  // order of entries is unchanged. Inserting into blocks_ may move the blocks in memory, so the
  // reference `block` must not be used after it.
  if (block.size() > 2 * kBlock) {
    std::vector<int> upper(block.begin() + kBlock, block.end());
    block.resize(kBlock);
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(upper));
  }
}

// Blocks are filled to kBlock, half of what Insert tolerates, so new entries find room before a
// split is needed. An empty list leaves no blocks at all.
void KSImpBuf::Order::Assign(const std::vector<int>& rows) {
  blocks_.clear();
  for (std::size_t i = 0; i < rows.size(); i += kBlock)
    blocks_.emplace_back(rows.begin() + static_cast<std::ptrdiff_t>(i),
                         rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), i + kBlock)));
  size_ = static_cast<int>(rows.size());
}

void KSImpBuf::Order::Clear() {
  blocks_.clear();
  size_ = 0;
}

template <class Pred>
int KSImpBuf::Order::Partition(Pred before) const {
  // First the block holding the boundary, by the blocks' last entries; then
  // the place inside it.
  std::size_t lo = 0, hi = blocks_.size();
  // `before` has to hold for a leading part of the order and fail for the rest. Calling back() is
  // possible because no block is left empty: Assign, Insert and the split each put at least one
  // entry in every block they make.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (before(blocks_[mid].back()))
      lo = mid + 1;
    else
      hi = mid;
  }
  // Even the last entry lies before the boundary, or there are no entries; the boundary is then
  // the end of the order.
  if (lo == blocks_.size()) return size_;
  int pos = 0;
  for (std::size_t b = 0; b < lo; ++b) pos += static_cast<int>(blocks_[b].size());
  const std::vector<int>& block = blocks_[lo];
  return pos + static_cast<int>(std::partition_point(block.begin(), block.end(), before) -
                                block.begin());
}

template <class Pred>
int KSImpBuf::Order::Run(int pos, Pred same, int& smallest) const {
  // Returns the position just past the run of matching rows that starts at pos, and the lowest row
  // number met on the way. When the first row does not match, or pos is at the end, the run is
  // empty and smallest stays -1.
  smallest = -1;
  if (pos >= size_) return pos;
  std::size_t b, o;
  Locate(pos, b, o);
  for (; b < blocks_.size(); ++b, o = 0) {
    for (; o < blocks_[b].size(); ++o, ++pos) {
      const int row = blocks_[b][o];
      if (!same(row)) return pos;
      if (smallest < 0 || row < smallest) smallest = row;
    }
  }
  return pos;
}

// ------------------------------------------------------------ the buffer

KSImpBuf::KSImpBuf()
    : Sprzedaz(std::make_unique<TMDataSet>()),
      Podatki(std::make_unique<TMDataSet>()),
      Indeks(std::make_unique<TMDataSet>()),
      col_(std::make_unique<Columns>()) {
  // The fields must exist before the tables are opened, and the tables must be open before Clear
  // empties them.
  Columns& c = *col_;
  c.plu = AddField(*Sprzedaz, "plu", mftString);
  c.quantity = AddField(*Sprzedaz, "quantity", mftExtended);
  c.value = AddField(*Sprzedaz, "value", mftExtended);
  c.save = AddField(*Sprzedaz, "save", mftInteger);
  c.identifier = AddField(*Sprzedaz, "identifier", mftInteger);
  c.taxno = AddField(*Podatki, "taxno", mftInteger);
  c.netto = AddField(*Podatki, "netto", mftExtended);
  c.vat = AddField(*Podatki, "vat", mftExtended);
  c.brutto = AddField(*Podatki, "brutto", mftExtended);
  c.index = AddField(*Indeks, "index", mftInteger);
  for (TMDataSet* ds : {Sprzedaz.get(), Podatki.get(), Indeks.get()}) ds->Open();
  Clear();
}

KSImpBuf::~KSImpBuf() = default;

void KSImpBuf::Clear() {
  for (TMDataSet* ds : {Sprzedaz.get(), Podatki.get(), Indeks.get()}) ds->Clear();
  plu_.clear();
  ident_.clear();
  order_.Clear();
  // The index is gone with its rows: the next search builds it anew.
  Sorted = false;
  Rabaty = Bony = Czeki = Karty = Inne = 0;
  Wplaty = Wyplaty = 0;
  ZwrotOpakowan = SprzedazOpakowan = 0;
  IlKoszykow = IlLiniiPar = 0;
  std::fill(std::begin(GodzWartosc), std::end(GodzWartosc), 0.0L);
  std::fill(std::begin(GodzParagony), std::end(GodzParagony), 0);
  std::fill(std::begin(GodzLinie), std::end(GodzLinie), 0);
  LiniePar.clear();
  Kas_Clear();
}

// ------------------------------------------------------------ sales

int KSImpBuf::CountPlu() const { return Sprzedaz->GetCount(); }

// plu_ and ident_ repeat two columns of the sales table so that comparisons need not move its
// position. They are refreshed only when the number of rows differs. A code changed in place would
// go unnoticed, which is why PutPlu writes the copies itself.
void KSImpBuf::SyncCopies() {
  const int n = CountPlu();
  if (static_cast<int>(plu_.size()) == n && static_cast<int>(ident_.size()) == n) return;
  plu_.resize(static_cast<std::size_t>(n));
  ident_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Sprzedaz->SetPosition(i);
    plu_[static_cast<std::size_t>(i)] = col_->plu->GetAsString();
    ident_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(col_->identifier->GetAsInteger());
  }
  Sorted = false;
}

// Sorted alone is not enough: the order, the index table and the copied codes must also cover
// exactly the present rows. A row appended past AddPlu makes the counts differ, and the index is
// then rebuilt.
bool KSImpBuf::IndexUsable() const {
  const int n = CountPlu();
  return Sorted && order_.Size() == n && Indeks->GetCount() == n &&
         static_cast<int>(plu_.size()) == n;
}

// Makes the identity index, position i pointing to row i. It is not in code order yet, so Sorted
// is cleared; BuildIndex sets it once the sort is done.
void KSImpBuf::CreateIndex() {
  SyncCopies();
  const int n = CountPlu();
  std::vector<int> rows(static_cast<std::size_t>(n));
  Indeks->Clear();
  for (int i = 0; i < n; ++i) {
    rows[static_cast<std::size_t>(i)] = i;
    Indeks->Append();
    col_->index->SetAsInteger(i);
  }
  order_.Assign(rows);
  Sorted = false;
}

void KSImpBuf::BuildIndex() {
  CreateIndex();
  const int n = CountPlu();
  // The sort exchanges entries of a plain copy of the index; the order is
  // then written into the index once.
  sortIndex_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) sortIndex_[static_cast<std::size_t>(i)] = i;
  {
    // Clears sorting_ on leaving the block, also when a comparison throws. Left on, it would send
    // later SortCompare and ExChange calls to sortIndex_ instead of the index itself.
    struct Sorting {
      bool& on;
      ~Sorting() { on = false; }
    } sorting{sorting_ = true};
    Sort(0, n - 1);
  }
  order_.Assign(sortIndex_);
  for (int i = 0; i < n; ++i) {
    Indeks->SetPosition(i);
    col_->index->SetAsInteger(sortIndex_[static_cast<std::size_t>(i)]);
  }
  // Swapping with an empty vector releases the memory, which clear() would keep.
  std::vector<int>().swap(sortIndex_);
  // Set as the very last step. If anything above throws, Sorted is still false from CreateIndex
  // and the next search starts the index again.
  Sorted = true;
}

// Codes are ordered by the locale's case-sensitive comparison, as the
// export reader orders its barcodes.
int KSImpBuf::CompareKey(int row) const {
  return platform::env().CompareText(SzukanyKod, plu_[static_cast<std::size_t>(row)], false);
}

// i and j are positions in the index, not rows. They are turned into rows first, through the
// working copy during a sort and through order_ otherwise, and only then are the codes compared.
int KSImpBuf::SortCompare(int i, int j) {
  int a = sorting_ ? sortIndex_[static_cast<std::size_t>(i)] : order_.At(i);
  int b = sorting_ ? sortIndex_[static_cast<std::size_t>(j)] : order_.At(j);
  return platform::env().CompareText(plu_[static_cast<std::size_t>(a)],
                                     plu_[static_cast<std::size_t>(b)], false);
}

int KSImpBuf::ExChange(int i, int j) {
  if (sorting_) {
    std::swap(sortIndex_[static_cast<std::size_t>(i)], sortIndex_[static_cast<std::size_t>(j)]);
    return 0;
  }
  // Outside a sort the exchange is made in order_ and in the index table alike, since both must
  // hold the same rows at the same positions.
  int a = order_.At(i), b = order_.At(j);
  order_.Set(i, b);
  order_.Set(j, a);
  Indeks->SetPosition(i);
  col_->index->SetAsInteger(b);
  Indeks->SetPosition(j);
  col_->index->SetAsInteger(a);
  return 0;
}

int KSImpBuf::FindCompare(int i) {
  return CompareKey(sorting_ ? sortIndex_[static_cast<std::size_t>(i)] : order_.At(i));
}

// Finds the entries equal to SzukanyKod as the half-open range first..last, and the lowest row
// among them. SzukanyKod must be set and the index in order. For rows B, A, B the order is 1, 0,
// 2; searching B gives first 1, last 3 and smallest 0.
void KSImpBuf::EqualRange(int& first, int& last, int& smallest) {
  first = order_.Partition([this](int row) { return CompareKey(row) > 0; });
  last = order_.Run(first, [this](int row) { return CompareKey(row) == 0; }, smallest);
}

// Puts the row at the same place in order_ and in the index table. A place at the end needs
// Append, as there is no row there to stand on.
void KSImpBuf::InsertIndex(int p, int row) {
  order_.Insert(p, row);
  if (p >= Indeks->GetCount()) {
    Indeks->Append();
  } else {
    Indeks->SetPosition(p);
    Indeks->Insert();
  }
  col_->index->SetAsInteger(row);
}

void KSImpBuf::AddPlu(const std::string& plu, long double quantity, long double value,
                      e_identifier identifier) {
  // Asked before the row is appended: afterwards the table has one row more than the index, and
  // the answer would be false every time.
  const bool indexed = IndexUsable();
  SyncCopies();
  Sprzedaz->Append();
  col_->plu->SetAsString(plu);
  col_->quantity->SetAsExtended(quantity);
  col_->value->SetAsExtended(value);
  col_->save->SetAsInteger(1);
  col_->identifier->SetAsInteger(identifier);
  const int row = CountPlu() - 1;
  plu_.push_back(plu);
  ident_.push_back(identifier);
  // There is no ordered index to keep up, so nothing is inserted; FindRec builds it when a search
  // needs it. This makes a long series of plain additions cheap.
  if (!Sorted) return;
  if (!indexed) {
    Sorted = false;  // the index no longer covers the rows: built anew at the next search
    return;
  }
  // A code already present goes after its equals, so the index stays in
  // order and equal codes stay together.
  SzukanyKod = plu;
  int first, last, smallest;
  EqualRange(first, last, smallest);
  InsertIndex(last, row);
}

int KSImpBuf::FindRec(const std::string& plu) {
  // Must come before the index is tested, because refreshing the copies clears Sorted.
  SyncCopies();
  if (CountPlu() == 0) return -1;
  SzukanyKod = plu;
  if (!IndexUsable()) BuildIndex();
  // Of the rows whose code compares equal, the first one.
  int first, last, found;
  EqualRange(first, last, found);
  return found;
}

void KSImpBuf::AddToPlu(const std::string& plu, long double quantity, long double value,
                        e_identifier identifier) {
  // FindRec gives the lowest row whose code compares equal, which is often the right one already.
  // It also leaves SzukanyKod set and the index usable for the range search further down.
  int r = FindRec(plu);
  if (r < 0) {
    AddPlu(plu, quantity, value, identifier);
    return;
  }
  // Rows are the same goods when their codes are the same bytes (the
  // locale's order calls more codes equal) and their identifiers the same
  // once the default is resolved.
  const int wanted = Effective(identifier, IdentKodem);
  auto same = [&](int row) {
    return Effective(ident_[static_cast<std::size_t>(row)], IdentKodem) == wanted &&
           plu_[static_cast<std::size_t>(row)] == plu;
  };
  // With row 0 holding "5901" as idPlu and row 1 the same code as idKod, an idKod addition finds
  // row 0 first. Its identifier differs, so the equal entries are searched and row 1 becomes the
  // target.
  int target = -1;
  if (same(r)) {
    target = r;
  } else {
    // The first such row; every row of the code is among the equal entries
    // of the index.
    int first, last, smallest;
    EqualRange(first, last, smallest);
    for (int i = first; i < last; ++i) {
      int row = order_.At(i);
      if ((target < 0 || row < target) && same(row)) target = row;
    }
  }
  if (target < 0) {
    AddPlu(plu, quantity, value, identifier);
    return;
  }
  Sprzedaz->SetPosition(target);
  // Only amounts change here, not the code, so the index stays valid and Sorted is left alone.
  col_->quantity->SetAsExtended(col_->quantity->GetAsExtended() + quantity);
  col_->value->SetAsExtended(col_->value->GetAsExtended() + value);
}

// Adds to goods already in the table and ignores an unknown code instead of creating a row. The
// identifier plays no part: the first row whose code compares equal gets the amounts.
void KSImpBuf::ExclAddToPlu(const std::string& plu, long double quantity, long double value) {
  int r = FindRec(plu);
  if (r < 0) return;
  Sprzedaz->SetPosition(r);
  col_->quantity->SetAsExtended(col_->quantity->GetAsExtended() + quantity);
  col_->value->SetAsExtended(col_->value->GetAsExtended() + value);
}

void KSImpBuf::GetPlu(int row, KSImpTowRec& rec) {
  CheckRow(*Sprzedaz, row);
  Sprzedaz->SetPosition(row);
  rec.plu = col_->plu->GetAsString();
  rec.quantity = col_->quantity->GetAsExtended();
  rec.value = col_->value->GetAsExtended();
  rec.save = col_->save->GetAsInteger() != 0;
  rec.identifier = static_cast<e_identifier>(col_->identifier->GetAsInteger());
}

void KSImpBuf::PutPlu(int row, KSImpTowRec& rec) {
  CheckRow(*Sprzedaz, row);
  // The copies must have an entry for this row before the assignments below write into them.
  SyncCopies();
  Sprzedaz->SetPosition(row);
  col_->plu->SetAsString(rec.plu);
  col_->quantity->SetAsExtended(rec.quantity);
  col_->value->SetAsExtended(rec.value);
  col_->save->SetAsInteger(rec.save ? 1 : 0);
  col_->identifier->SetAsInteger(rec.identifier);
  plu_[static_cast<std::size_t>(row)] = rec.plu;
  ident_[static_cast<std::size_t>(row)] = rec.identifier;
  // The code may have changed, and with it the row's place in the order; the next search rebuilds
  // the index.
  Sorted = false;
}

void KSImpBuf::SetSaveFlag(int row, bool save) {
  CheckRow(*Sprzedaz, row);
  Sprzedaz->SetPosition(row);
  col_->save->SetAsInteger(save ? 1 : 0);
}

long double KSImpBuf::GetTotalValue() {
  long double sum = 0;
  // The total comes from the same source as the fiscal data in the file: with FiskZPlu from the
  // sales rows marked to be saved, otherwise from the gross amounts of the tax table, which
  // WriteSections writes as VAT lines in that case.
  if (FiskZPlu) {
    for (int i = 0, n = CountPlu(); i < n; ++i) {
      Sprzedaz->SetPosition(i);
      if (col_->save->GetAsInteger() != 0) sum += col_->value->GetAsExtended();
    }
  } else {
    for (int i = 0, n = Podatki->GetCount(); i < n; ++i) {
      Podatki->SetPosition(i);
      sum += col_->brutto->GetAsExtended();
    }
  }
  return sum;
}

// ------------------------------------------------------------ taxes

void KSImpBuf::AddTax(int taxno, TMField* column, long double x) {
  // One row is kept per tax number. The three callers differ only in the column, so net, tax and
  // gross amounts of a number may arrive in any order and meet in one row.
  for (int i = 0, n = Podatki->GetCount(); i < n; ++i) {
    Podatki->SetPosition(i);
    if (col_->taxno->GetAsInteger() == taxno) {
      column->SetAsExtended(column->GetAsExtended() + x);
      return;
    }
  }
  Podatki->Append();
  col_->taxno->SetAsInteger(taxno);
  column->SetAsExtended(x);
}

void KSImpBuf::AddNetTax(int taxno, long double x) { AddTax(taxno, col_->netto, x); }
void KSImpBuf::AddVatTax(int taxno, long double x) { AddTax(taxno, col_->vat, x); }
void KSImpBuf::AddBruTax(int taxno, long double x) { AddTax(taxno, col_->brutto, x); }

// ------------------------------------------------------------ totals

void KSImpBuf::AddDiscount(long double x, bool absolute) { Rabaty += absolute ? std::fabs(x) : x; }
// The sign is dropped, so a return reported as -50 and one reported as 50 both raise the total by
// 50.
void KSImpBuf::AddBottlesTurned(long double x) { ZwrotOpakowan += std::fabs(x); }
void KSImpBuf::AddBottlesSaled(long double x) { SprzedazOpakowan += std::fabs(x); }

void KSImpBuf::AddGodzinowy(int hour, long double value, int receipts, int lines) {
  // An hour outside the day is ignored without an error; HourOf gives -1 for a date it cannot
  // decode.
  if (hour < 0 || hour >= 24) return;
  GodzWartosc[hour] += value;
  GodzParagony[hour] += receipts;
  GodzLinie[hour] += lines;
}

// ------------------------------------------------------------ texts

void KSImpBuf::AddLiniaParEx(const std::string& plu, long double kwota1, long double kwota2,
                             long double kwota3, const std::string& tekst, const TdtTools& data,
                             int numer1, int numer2, e_identifier identifier) {
  const int id = Resolved(identifier, IdentKodem);
  // Checked before the line is composed, so a refused identifier leaves LiniePar as it was.
  if (id == 0) throw rtl::Exception(kZlyIdentPar);
  const std::string code = OneLine(plu);
  std::string line = "PAR;";
  // The code goes into the first or the second field according to its kind and the other stays
  // empty: code 12 starts the line as "PAR;12;;" for idPlu and as "PAR;;12;" for idKod.
  if (id == idPlu) line += code;
  line += ';';
  if (id == idKod) line += code;
  line += ';' + Whole(kwota1) + ';' + Whole(kwota2) + ';' + Whole(kwota3) + ';' + OneLine(tekst) +
          ';' + data.ToString(fmtDateTimeCompressed) + ';';
  // A negative number means that there is none: the field stays empty, but its separator is still
  // written.
  if (numer1 >= 0) line += IntToStr(numer1);
  line += ';';
  if (numer2 >= 0) line += IntToStr(numer2);
  line += "\r\n";
  LiniePar += line;
}

void KSImpBuf::SaveOneParag(const std::string& path) {
  // Through a temporary name, like the import file: a reader never finds
  // half of it.
  TLTools().BufToFileEx(LiniePar, path, path + ".tmp", false);
}

// Lines added here reach the file only while KasAktywna is off. When it is on, WriteSections has
// MakeStanKasyStr replace the whole text.
void KSImpBuf::AddLinieStanuKasy(const std::string& line) { StanKasy += OneLine(line) + "\r\n"; }

void KSImpBuf::AddParameter(const std::string& name, const std::string& value) {
  Parametry.SetValue(OneLine(name), OneLine(value));
}

// -------------------------------------------- cash-register section

void KSImpBuf::Kas_Clear() {
  KasAktywna = false;
  KasNumer = 0;
  KasNrKasjera = {};
  KasNazwisko = {};
  KasUprawn = {};
  KasZmstart = {};
  KasBiez = {};
  for (KSKasWartosc<long double>* v : {&KasStankasy, &KasKarty, &KasBony, &KasCzeki, &KasPrzelewy,
                                       &KasDodfplat, &KasInnefplat, &KasWartParAnulowanych,
                                       &KasWartStorno})
    *v = {};
  for (KSKasWartosc<int>* v : {&KasParagonow, &KasIlParAnulowanych, &KasIlStorno}) *v = {};
  KasWaluty.clear();
}

void KSImpBuf::Kas_AddWaluta(const std::string& name, long double kurs, long double stan,
                             long double bilans) {
  for (KSKasWaluta& w : KasWaluty) {
    // Names must match exactly here, letter case included. A repeated currency adds to its state
    // and balance, and its rate is replaced only by a positive one, so passing 0 keeps the known
    // rate.
    if (w.Nazwa != name) continue;
    if (kurs > 0) w.Kurs = kurs;
    w.Stan += stan;
    w.Bilans += bilans;
    return;
  }
  KasWaluty.push_back({name, kurs, stan, bilans});
}

void KSImpBuf::MakeStanKasyStr() {
  std::string s = "KAS_NUMER;" + IntToStr(KasNumer) + "\r\n";
  // Register number 0 ends the section after its first line; none of the other values is written,
  // even if set.
  if (KasNumer != 0) {
    auto line = [&s](const char* key, const std::string& value) {
      s += key;
      s += ';';
      s += value;
      s += "\r\n";
    };
    auto number = [&line](const char* key, const KSKasWartosc<int>& v) {
      // Ustawiona separates a value that was set to 0, which is written, from one that was not
      // set, which gets no line.
      if (v.Ustawiona) line(key, IntToStr(v.Wartosc));
    };
    auto amount = [&line](const char* key, const KSKasWartosc<long double>& v) {
      if (v.Ustawiona) line(key, Whole(v.Wartosc));
    };
    auto date = [&line](const char* key, const KSKasWartosc<double>& v) {
      if (v.Ustawiona) line(key, Compressed(v.Wartosc));
    };
    number("KAS_NR_KASJERA", KasNrKasjera);
    if (KasNazwisko.Ustawiona) line("KAS_NAZWISKO", OneLine(KasNazwisko.Wartosc));
    number("KAS_UPRAWN", KasUprawn);
    date("KAS_ZMSTART", KasZmstart);
    date("KAS_BIEZ", KasBiez);
    amount("KAS_STANKASY", KasStankasy);
    amount("KAS_KARTY", KasKarty);
    amount("KAS_BONY", KasBony);
    amount("KAS_CZEKI", KasCzeki);
    amount("KAS_PRZELEWY", KasPrzelewy);
    amount("KAS_DODFPLAT", KasDodfplat);
    amount("KAS_INNEFPLAT", KasInnefplat);
    number("KAS_PARAGONOW", KasParagonow);
    number("KAS_IL_PAR_ANULOWANYCH", KasIlParAnulowanych);
    amount("KAS_WART_PAR_ANULOWANYCH", KasWartParAnulowanych);
    number("KAS_IL_STORNO", KasIlStorno);
    amount("KAS_WART_STORNO", KasWartStorno);
    int n = 0;
    for (const KSKasWaluta& w : KasWaluty) {
      // Currencies are numbered from 1 in the order they were added, so the first one gives
      // KAS_WAL1_NAZWA, KAS_WAL1_KURS and so on.
      const std::string k = "KAS_WAL" + IntToStr(++n);
      s += k + "_NAZWA;" + FieldName(w.Nazwa) + "\r\n";
      s += k + "_KURS;" + Whole(w.Kurs) + "\r\n";
      s += k + "_STAN;" + Whole(w.Stan) + "\r\n";
      s += k + "_BILANS;" + Whole(w.Bilans) + "\r\n";
    }
  }
  StanKasy = s;
}

// ------------------------------------------------------------ receipts

void KSImpBuf::AddReceipt(HVXParagon* r) {
  // The buffer owns the receipt from this line on, so it is freed even when a later step throws. A
  // null pointer is ignored.
  std::unique_ptr<HVXParagon> owned(r);
  if (!owned) return;
  // Runs before the totals are taken, so they are counted from the receipt as this call leaves it.
  owned->PrzedDodaniem();
  if (LiczParagony) {
    for (const auto& p : owned->Pozycje) *this += *p;
    for (const auto& m : owned->Platnosci) *this += *m;
    // The value is 0 because each position has already added its own amount at the hour of its own
    // time. Here only the receipt and its number of lines are counted, at the receipt's hour.
    AddGodzinowy(HourOf(owned->Data), 0, 1, owned->IloscPozycji());
    AddDiscount(owned->Rabat, true);
  }
  Paragony.push_back(std::move(owned));
}

void KSImpBuf::AddReceiptOtherInfo(HVXOther* o) {
  std::unique_ptr<HVXOther> owned(o);
  if (owned) InneOperacje.push_back(std::move(owned));
}

// The receipt stays owned by the buffer. After a successful write the entry is still counted but
// empty, so the result is then null.
HVXParagon* KSImpBuf::GetReceipts(int i) const {
  if (i < 0 || i >= GetReceiptsCount()) rtl::RaiseListIndex(i);
  return Paragony[static_cast<std::size_t>(i)].get();
}

HVXOther* KSImpBuf::GetReceiptsOther(int i) const {
  if (i < 0 || i >= GetReceiptsOtherCount()) rtl::RaiseListIndex(i);
  return InneOperacje[static_cast<std::size_t>(i)].get();
}

KSImpBuf& KSImpBuf::operator+=(const HVXPosition* p) { return p ? *this += *p : *this; }
KSImpBuf& KSImpBuf::operator+=(const HVXPayment* m) { return m ? *this += *m : *this; }

KSImpBuf& KSImpBuf::operator+=(const HVXPosition& p) {
  const long double value = static_cast<long double>(p.Wartosc);
  const long double quantity = p.Ilosc;
  // A position with a barcode is booked under it; one whose code is empty or blank is booked under
  // its PLU number.
  const std::string kod = rtl::Trim(p.Kod);
  if (kod.empty())
    AddToPlu(IntToStr(p.Plu), quantity, value, idPlu);
  else
    AddToPlu(kod, quantity, value, idKod);
  AddGodzinowy(HourOf(p.Czas), value, 0, 0);
  // Packaging is counted here in addition to its sales row above: 1 goes to packaging sold, 2 to
  // packaging returned.
  if (p.Opakowanie == 1) AddBottlesSaled(value);
  if (p.Opakowanie == 2) AddBottlesTurned(value);
  return *this;
}

KSImpBuf& KSImpBuf::operator+=(const HVXPayment& m) {
  // Amount times the multiplier in hundredths, in 64-bit integers; a product
  // beyond them is taken in extended precision.
  long double amount;
  // An amount of 1000 with a multiplier of 425 gives 425000 / 100 = 4250. Fractions are cut off in
  // both branches: 999 with 33 gives 32967 and then 329.
  std::int64_t product;
  if (__builtin_mul_overflow(m.Kwota, static_cast<std::int64_t>(m.Przelicznik), &product))
    amount = std::trunc(static_cast<long double>(m.Kwota) * m.Przelicznik / 100);
  else
    amount = static_cast<long double>(product / 100);
  switch (m.Rodzaj) {
    case 1: Bony += amount; break;
    case 2: Czeki += amount; break;
    case 3: Karty += amount; break;
    case 4: Inne += amount; break;
    default: break;
  }
  return *this;
}

KSImpBuf& KSImpBuf::operator+=(const KSWymiana& w) {
  Wymiany.Dodaj(w);
  return *this;
}

void KSImpBuf::ConsumeReceipts() {
  // The objects are freed but their slots remain, so the receipt counts do not change.
  // WriteSections skips empty slots, and a second write therefore contains no receipts.
  for (auto& r : Paragony) r.reset();
  for (auto& o : InneOperacje) o.reset();
}

// ------------------------------------------------------------ output

void KSImpBuf::WriteSales(Sink& out, bool stripZeros) {
  platform::Env& env = platform::env();
  const std::uint64_t start = env.TickMs();
  int batch = 0;  // rows between pauses; 0 while it is being measured
  int written = 0, sincePause = 0;
  const Columns& c = *col_;
  for (int i = 0, n = CountPlu(); i < n; ++i) {
    Sprzedaz->SetPosition(i);
    if (c.save->GetAsInteger() == 0) continue;
    const long double quantity = c.quantity->GetAsExtended();
    // A row with no quantity is left out even when it has a value. Because the identifier is
    // resolved only after this, a bad one on a skipped row does not stop the write.
    if (quantity == 0) continue;
    const int id = Resolved(c.identifier->GetAsInteger(), IdentKodem);
    if (id == 0) throw rtl::Exception(kZlyIdent);
    std::string code = OneLine(c.plu->GetAsString());
    std::string line = "PLU;";
    if (id == idPlu) line += code;
    line += ';';
    if (id == idKod) {
      // Leading zeros are dropped from barcodes only, so "00123" is written as "123"; a PLU number
      // goes out as it is stored.
      if (stripZeros) code.erase(0, code.find_first_not_of('0'));
      line += code;
    }
    line += ';' + Whole(quantity) + ';' + Whole(c.value->GetAsExtended());
    out.Line(line);
    ++written;
    // The first stretch sets the batch size: if 500 rows were written by the time 100 ms had
    // passed, a pause follows each further 500. Skipped rows do not count.
    if (batch == 0) {
      // At least one row per batch, however slowly the first ones went.
      if (env.TickMs() - start >= kPacingMeasureMs) batch = std::max(written, 1);
    } else if (++sincePause >= batch) {
      env.Sleep(kPacingPauseMs);
      sincePause = 0;
    }
  }
}

void KSImpBuf::WriteSections(Sink& out, bool stripZeros) {
  out.Line("[TOWAROWE]");
  WriteSales(out, stripZeros);

  // The line break in front of the name leaves an empty line between sections.
  out.Line("\r\n[OPERACJE]");
  for (int i = 0; i < Parametry.Count(); ++i) {
    // name;value: the name ends at the first "=", the value may hold more.
    std::string entry = OneLine(Parametry[i]);
    // Only the first "=" is the separator, so "A=B=C" becomes "A;B=C".
    std::size_t eq = entry.find('=');
    if (eq != std::string::npos) entry[eq] = ';';
    out.Line("KASPAR;" + entry);
  }

  out.Line("\r\n[RAPORT_GODZINOWY]");
  for (int h = 0; h < 24; ++h)
    if (GodzWartosc[h] != 0)
      out.Line("GODZ;" + IntToStr(h) + ';' + Whole(GodzWartosc[h]) + ';' +
               IntToStr(GodzParagony[h]) + ';' + IntToStr(GodzLinie[h]));

  out.Line("\r\n[RAPORT_WALUTOWY]");
  for (const KSWymiany::Pozycja& w : Wymiany.Pozycje)
    out.Line("WALUTA;" + FieldName(w.Nazwa) + ';' + IntToStr(w.Numer) + ';' + IntToStr(w.Kwota));

  out.Line("\r\n[FINANSOWE]");
  // With FiskZPlu the fiscal figures are taken from the goods rows, so no VAT lines are written.
  if (!FiskZPlu) {
    const Columns& c = *col_;
    for (int i = 0, n = Podatki->GetCount(); i < n; ++i) {
      Podatki->SetPosition(i);
      out.Line("VAT;" + IntToStr(c.taxno->GetAsInteger()) + ';' + Whole(c.netto->GetAsExtended()) +
               ';' + Whole(c.vat->GetAsExtended()) + ';' + Whole(c.brutto->GetAsExtended()));
    }
  }
  // These totals are written in this fixed order even when they are zero, unlike the hourly lines,
  // which appear only for hours with a value.
  const std::pair<const char*, long double> totals[] = {
      {"WPLATY;", Wplaty},
      {"WYPLATY;", Wyplaty},
      {"RABATY;", Rabaty},
      {"ZWROT_OPAKOWAN;", ZwrotOpakowan},
      {"SPRZEDAZ_OPAKOWAN;", SprzedazOpakowan},
      {"FPLATN_BON;", Bony},
      {"FPLATN_CZEK;", Czeki},
      {"FPLATN_KARTA;", Karty},
      {"FPLATN_INNE;", Inne}};
  for (const auto& [key, value] : totals) out.Line(key + Whole(value));
  out.Line("IL_KOSZYKOW;" + IntToStr(IlKoszykow));
  out.Line("IL_LINII_PAR;" + IntToStr(IlLiniiPar));

  if (KasAktywna) MakeStanKasyStr();
  if (!StanKasy.empty()) {
    // The trailing line ends are removed because Line adds one itself; otherwise the section would
    // end with extra empty lines.
    std::string body = StanKasy;
    while (!body.empty() && (body.back() == '\r' || body.back() == '\n')) body.pop_back();
    out.Line("\r\n[STAN_KASY]");
    out.Line(body);
  }

  out.Line("\r\n[FLAGI]");
  out.Line("DATA_SPRZEDAZY;" + DataSprzedazy.ToString(fmtDateTimeCompressed));
  const std::pair<const char*, bool> flags[] = {
      {"FISK_Z_PLU;", FiskZPlu},       {"NADPISZ_FISK;", NadpiszFisk},
      {"NADPISZ_OPAK;", NadpiszOpak},  {"PODSUMUJ_OPAK;", PodsumujOpak},
      {"NADPISZ_PLU;", NadpiszPlu},    {"DOKLEJ_PLU;", DoklejPlu}};
  // Flags are written as "T" and "N" here, not with the "T" and "F" that goods lines use for
  // theirs.
  for (const auto& [key, on] : flags) out.Line(std::string(key) + (on ? "T" : "N"));

  if (ZapiszParagony) {
    for (const auto& r : Paragony)
      if (r) out.Add(r->ToString());
    for (const auto& o : InneOperacje)
      if (o) out.Add(o->ToString());
  }
}

// The file belongs to the caller and has to be ready for writing; it is neither opened nor closed
// here.
void KSImpBuf::WriteToFile(TMFile* file, bool stripZeros) {
  if (!file) throw rtl::Exception("KSImpBuf::WriteToFile() - brak pliku");
  Sink out(*file);
  {
    // What was composed before the failure still goes to the file.
    rtl::OnFailure flush([&out] { out.Flush(); });
    WriteSections(out, stripZeros);
    out.Flush();
  }
  // Reached only after a complete write. When writing fails the receipts stay in the buffer and
  // can be written again.
  ConsumeReceipts();
}

void KSImpBuf::Save(const std::string& path, bool stripZeros) {
  const std::string temporary = path + ".tmp";
  auto file = std::make_unique<TMFile>();
  {
    // On any failure up to and including the rename, the temporary file is closed and then
    // deleted. Errors of closing are swallowed so that the original exception is the one the
    // caller sees.
    rtl::OnFailure discard([&] {
      try {
        file->Close();
      } catch (...) {
      }
      platform::env().DeleteFile(temporary);
    });
    file->SetPath(temporary);
    file->SetReadOnly(false);
    file->Open();
    // A temporary file left by an earlier run may be longer than the new content, so it is cut to
    // nothing before writing.
    file->SetPointer(0);
    file->SetEof();
    Sink out(*file);
    WriteSections(out, stripZeros);
    out.Flush();
    file->FlushAndClose();
    // The rename comes after the data is flushed and the file closed, so the target name does not
    // appear with partial content. The receipts are released only once this has succeeded.
    TLTools().RenFile(temporary, path);
  }
  ConsumeReceipts();
}
