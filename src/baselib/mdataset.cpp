/*
 * Keeps a table in memory as one raw allocation per row, held by pointer in a deque, with text
 * characters in shared blocks beside it. Activation turns the field types into byte offsets; the
 * typed getters and setters check column and type, find the row, then copy bytes at the offset.
 * The cursor is a row number clamped to the rows present, with the row pointer cached next to it,
 * so code that puts another row at that number must refresh or forget the cache. Text space is
 * given back only when the last row goes, or on clearing or deactivation.
 */
#include "baselib/mdataset.h"

#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "rtl/scope_guard.h"

namespace {

// The extended value keeps its 10 significant bytes where long double is the
// x87 format; elsewhere the whole object.
constexpr std::size_t kExtendedSize =
    std::numeric_limits<long double>::digits == 64 ? 10 : sizeof(long double);

// SetLayout spaces the slots by these sizes and SetNull zeroes by them. A string slot holds just
// the pointer to its text cell.
std::size_t SlotSize(TMFieldType t) {
  switch (t) {
    case mftString: return sizeof(void*);
    case mftInteger: return 4;
    case mftFloat: return 8;
    case mftExtended: return kExtendedSize;
    case mftDateTime: return 8;
  }
  return 8;
}

// A text cell: its length and capacity, then the characters.
struct TextHeader {
  // Falls below capacity when a shorter text reuses the cell.
  std::uint32_t length;
  std::uint32_t capacity;
};

// Text blocks: large enough that a table of goods needs a few hundred; a
// text too long for a quarter of one gets a block of its own.
constexpr std::size_t kTextBlock = 256 * 1024;

}  // namespace

// Cells are cut one after another from the current block and never returned singly. A 5-character
// text with its 8-byte header needs 13 bytes and takes 16.
unsigned char* TMFieldValueList::NewCell(std::size_t bytes) const {
  // Cells start on 8-byte boundaries.
  const std::size_t need = (bytes + 7) & ~static_cast<std::size_t>(7);
  if (need > kTextBlock / 4) {
    auto own = std::make_unique_for_overwrite<unsigned char[]>(need);
    unsigned char* cell = own.get();
    // Kept before the current block, which goes on giving cells.
    FBlocks.insert(FBlocks.end() - (FBlocks.empty() ? 0 : 1), std::move(own));
    FTextBlockBytes += need;
    return cell;
  }
  // The old block's tail is given up. As need is at most 65536 here, less than a quarter of a
  // block is lost.
  if (need > FBlockLeft) {
    FBlocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(kTextBlock));
    FBlockFree = FBlocks.back().get();
    FBlockLeft = kTextBlock;
    FTextBlockBytes += kTextBlock;
  }
  unsigned char* cell = FBlockFree;
  FBlockFree += need;
  FBlockLeft -= need;
  return cell;
}

unsigned char* TMFieldValueList::NewText(const std::string& v) const {
  unsigned char* cell = NewCell(sizeof(TextHeader) + v.size());
  TextHeader h{static_cast<std::uint32_t>(v.size()), static_cast<std::uint32_t>(v.size())};
  std::memcpy(cell, &h, sizeof h);
  std::memcpy(cell + sizeof h, v.data(), v.size());
  return cell;
}

// Every cell pointer dies here, so no row left in the deque may still hold one. Zeroing FBlockLeft
// makes the next text open a new block.
void TMFieldValueList::ReleaseTexts() {
  FBlocks.clear();
  FBlockFree = nullptr;
  FBlockLeft = 0;
  FTextBlockBytes = 0;
}

// ---- TMFieldValueList ----

TMFieldValueList::TMFieldValueList() = default;

// The handler is set only now: the dataset frees a row itself after DoDeleteCurrent, and an
// earlier handler would free it twice.
TMFieldValueList::~TMFieldValueList() {
  // Rows left behind are freed without their user data's event.
  Rows.OnDeleteData = [this](TKelDeque*, void* d) { FreeRow(static_cast<Row>(d)); };
  Rows.Clear();
}

// A row is the user pointer, one presence bit per column, then the slots, packed without padding
// and therefore reached by memcpy. Nine columns take (9 + 7) / 8 = 2 bytes of bits, so the first
// slot is at kUserSize + 2. Rows made under another layout would be misread, so none may exist
// here.
void TMFieldValueList::SetLayout(const std::vector<TMFieldType>& types) {
  FTypes.assign(types.begin(), types.end());
  FOffsets.resize(types.size());
  std::size_t off = kUserSize + (types.size() + 7) / 8;
  for (std::size_t c = 0; c < types.size(); ++c) {
    FOffsets[c] = static_cast<std::uint32_t>(off);
    off += SlotSize(types[c]);
  }
  FRowSize = off;
}

// All zero bytes make a complete empty row: no user data, every column null, no text cells.
TMFieldValueList::Row TMFieldValueList::NewRow() const {
  auto row = static_cast<Row>(::operator new(FRowSize));
  std::memset(row, 0, FRowSize);
  return row;
}

void TMFieldValueList::FreeRow(Row row) const {
  // The row's texts stay in their blocks until the last row goes.
  ::operator delete(row);
}

void* TMFieldValueList::UserData(Row row) {
  void* d;
  std::memcpy(&d, row, sizeof d);
  return d;
}

void TMFieldValueList::SetUserData(Row row, void* data) { std::memcpy(row, &data, sizeof data); }

// Column 10 has bit 2 of the second mark byte. Zeroing a string slot drops its cell, whose space
// stays taken until ReleaseTexts.
void TMFieldValueList::SetNull(Row row, int c) const {
  row[kUserSize + c / 8] &= static_cast<unsigned char>(~(1u << (c % 8)));
  std::memset(Slot(row, c), 0, SlotSize(ColumnType(c)));
}

// A missing cell reads as empty for a null column and for an empty text alike; only HasValue tells
// them apart.
std::string TMFieldValueList::GetString(Row row, int c) const {
  const unsigned char* cell;
  std::memcpy(&cell, Slot(row, c), sizeof cell);
  if (!cell) return std::string();
  TextHeader h;
  std::memcpy(&h, cell, sizeof h);
  return std::string(reinterpret_cast<const char*>(cell + sizeof h), h.length);
}

void TMFieldValueList::GetStringInto(Row row, int c, std::string& out) const {
  const unsigned char* cell;
  std::memcpy(&cell, Slot(row, c), sizeof cell);
  if (!cell) {
    out.clear();
    return;
  }
  TextHeader h;
  std::memcpy(&h, cell, sizeof h);
  out.assign(reinterpret_cast<const char*>(cell + sizeof h), h.length);
}

// Serves float and date-time columns, which share the 8-byte double slot.
double TMFieldValueList::GetDouble(Row row, int c) const {
  double v;
  std::memcpy(&v, Slot(row, c), sizeof v);
  return v;
}

TMExtended TMFieldValueList::GetExtended(Row row, int c) const {
  // Zeroed first because only kExtendedSize bytes are copied, which may leave the object's padding
  // untouched.
  TMExtended v = 0;
  std::memcpy(&v, Slot(row, c), kExtendedSize);
  return v;
}

// A text that fits the cell's capacity is written in place: a cell made for 10 characters takes 4,
// and later 9 again. A longer one gets a new cell, and the old one stays unused until
// ReleaseTexts.
void TMFieldValueList::SetString(Row row, int c, const std::string& v) const {
  unsigned char* slot = Slot(row, c);
  unsigned char* cell;
  std::memcpy(&cell, slot, sizeof cell);
  // The header stores lengths in 32 bits. Checked before any write, so the old value survives the
  // throw.
  if (v.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  if (cell) {
    TextHeader h;
    std::memcpy(&h, cell, sizeof h);
    if (v.size() <= h.capacity) {
      h.length = static_cast<std::uint32_t>(v.size());
      std::memcpy(cell, &h, sizeof h);
      if (!v.empty()) std::memcpy(cell + sizeof h, v.data(), v.size());
      MarkValue(row, c);
      return;
    }
  }
  // An empty text needs no cell; the mark alone tells it from null.
  unsigned char* fresh = v.empty() ? nullptr : NewText(v);
  // Slot and mark change only once the new cell exists, so a failed allocation leaves the column
  // as it was.
  std::memcpy(slot, &fresh, sizeof fresh);
  MarkValue(row, c);
}

void TMFieldValueList::SetDouble(Row row, int c, double v) const {
  std::memcpy(Slot(row, c), &v, sizeof v);
  MarkValue(row, c);
}

void TMFieldValueList::SetExtended(Row row, int c, TMExtended v) const {
  std::memcpy(Slot(row, c), &v, kExtendedSize);
  MarkValue(row, c);
}

// ---- TMDataSet ----

TMDataSet::TMDataSet(rtl::TComponent* owner)
    : TMCustomDataSet(owner), FValues(std::make_unique<TMFieldValueList>()) {}

TMDataSet::~TMDataSet() {
  // Observers go first: they are not told of the closing.
  DetachInterfaces();
  // Closed here because FValues no longer exists when the base destructor runs.
  try {
    SetActive(false);
  } catch (...) {
    // A failing observer or user-data handler must not stop the teardown.
  }
  ForgetActive();
}

// Clamps on reading and leaves FCurrentRow alone. With 3 rows, -1 reads as 0 and 7 as 2; without
// rows the answer is -1.
int TMDataSet::GetCurrPos() const {
  const int count = FValues->Rows.GetCount();
  if (count <= 0) return -1;
  if (FCurrentRow < 0) return 0;
  return FCurrentRow < count ? FCurrentRow : count - 1;
}

// The cache is keyed by position alone, so it cannot notice a different row at the same number. A
// miss also moves the deque's own position.
TMDataSet::Row TMDataSet::CursorRow() const {
  const int p = GetCurrPos();
  if (p < 0) return nullptr;
  if (p != FCachedPos) {
    FValues->Rows.SetCurrentPosition(p);
    FCachedRow = static_cast<Row>(FValues->Rows.GetCurrentData());
    FCachedPos = p;
  }
  return FCachedRow;
}

// A wrong column or type gives null, on which getters answer zero or empty text and setters do
// nothing; values are never converted between types.
TMDataSet::Row TMDataSet::ValueRowFor(int c, TMFieldType t) const {
  if (c < 0 || c >= FColumnCount || FValues->ColumnType(c) != t) return nullptr;
  return ValueRow();
}

// User data is read before the row is freed, and the event comes last so that a throwing handler
// cannot leak the row.
void TMDataSet::ReleaseRow(Row row) {
  void* data = TMFieldValueList::UserData(row);
  FValues->FreeRow(row);
  if (data && OnDeleteData) OnDeleteData(this, data);
}

void* TMDataSet::GetData() const {
  if (!Active()) return nullptr;
  Row row = CursorRow();
  return row ? TMFieldValueList::UserData(row) : nullptr;
}

void TMDataSet::SetData(void* data) {
  if (!Active()) return;
  if (Row row = CursorRow()) TMFieldValueList::SetUserData(row, data);
}

// The handle is the row's own address, valid only as long as that row exists.
void* TMDataSet::GetExternalIndexData() const { return Active() ? CursorRow() : nullptr; }

// Answers the row set before, so the caller can put it back.
void* TMDataSet::UseExternalIndex(void* row) {
  if (!Active()) return nullptr;
  Row previous = FValues->ExternalRow;
  FValues->ExternalRow = static_cast<Row>(row);
  return previous;
}

// A bad column or a missing row counts as null. The type is not checked, since the marks are the
// same for all types.
bool TMDataSet::IsCurrentFieldNull(int dsIndex, int) const {
  if (dsIndex < 0 || dsIndex >= FColumnCount) return true;
  Row row = ValueRow();
  return !row || !FValues->HasValue(row, dsIndex);
}

// Null needs no test: NewRow and SetNull leave the slot zeroed, which reads as empty text.
std::string TMDataSet::GetCurrentStringFieldValue(int dsIndex, int) const {
  Row row = ValueRowFor(dsIndex, mftString);
  return row ? FValues->GetString(row, dsIndex) : std::string();
}

int TMDataSet::GetCurrentIntegerFieldValue(int dsIndex, int) const {
  Row row = ValueRowFor(dsIndex, mftInteger);
  return row ? FValues->GetInteger(row, dsIndex) : 0;
}

double TMDataSet::GetCurrentFloatFieldValue(int dsIndex, int) const {
  Row row = ValueRowFor(dsIndex, mftFloat);
  return row ? FValues->GetDouble(row, dsIndex) : 0.0;
}

TMExtended TMDataSet::GetCurrentExtendedFieldValue(int dsIndex, int) const {
  Row row = ValueRowFor(dsIndex, mftExtended);
  return row ? FValues->GetExtended(row, dsIndex) : 0.0L;
}

TMDateTime TMDataSet::GetCurrentDateTimeFieldValue(int dsIndex, int) const {
  Row row = ValueRowFor(dsIndex, mftDateTime);
  return row ? FValues->GetDouble(row, dsIndex) : 0.0;
}

// Null applies to every type, so the range is checked here instead of through ValueRowFor.
void TMDataSet::SetCurrentFieldNull(int dsIndex, int) {
  if (dsIndex < 0 || dsIndex >= FColumnCount) return;
  if (Row row = ValueRow()) FValues->SetNull(row, dsIndex);
}

void TMDataSet::SetCurrentStringFieldValue(int dsIndex, int, const std::string& v) {
  if (Row row = ValueRowFor(dsIndex, mftString)) FValues->SetString(row, dsIndex, v);
}

void TMDataSet::SetCurrentIntegerFieldValue(int dsIndex, int, int v) {
  if (Row row = ValueRowFor(dsIndex, mftInteger)) FValues->SetInteger(row, dsIndex, v);
}

void TMDataSet::SetCurrentFloatFieldValue(int dsIndex, int, double v) {
  if (Row row = ValueRowFor(dsIndex, mftFloat)) FValues->SetDouble(row, dsIndex, v);
}

void TMDataSet::SetCurrentExtendedFieldValue(int dsIndex, int, TMExtended v) {
  if (Row row = ValueRowFor(dsIndex, mftExtended)) FValues->SetExtended(row, dsIndex, v);
}

void TMDataSet::SetCurrentDateTimeFieldValue(int dsIndex, int, TMDateTime v) {
  if (Row row = ValueRowFor(dsIndex, mftDateTime)) FValues->SetDouble(row, dsIndex, v);
}

TMDataSet::Row TMDataSet::ReadRow() const {
  if (!Active() || FValues->Rows.GetCount() <= 0) return nullptr;
  return ValueRow();
}

// Null tells the caller not to write through the row: interfaces are attached, the set is
// read-only, or ReadRow has no row.
TMDataSet::Row TMDataSet::WriteRow() const {
  if (HasInterfaces() || GetReadOnly()) return nullptr;
  return ReadRow();
}

void TMDataSet::RowString(Row row, int c, std::string& out) const {
  if (FValues->HasValue(row, c))
    FValues->GetStringInto(row, c, out);
  else
    out.clear();
}

void TMDataSet::DoInsert() {
  TKelDeque& rows = FValues->Rows;
  Row row = FValues->NewRow();
  const int p = GetCurrPos();
  {
    // Until the deque holds the row nothing else owns it, so a throwing insertion must free it.
    rtl::OnFailure free([this, row] { FValues->FreeRow(row); });
    if (p >= 0) rows.SetCurrentPosition(p);
    rows.DoInsertBeforeCurrent(row);
  }
  // The new row takes the cursor's number: inserted at 2, it pushes the former row 2 to 3. The
  // cache must follow, as the same number now means another row.
  FCurrentRow = p < 0 ? 0 : p;
  FCachedRow = row;
  FCachedPos = FCurrentRow;
}

void TMDataSet::DoAppend() {
  TKelDeque& rows = FValues->Rows;
  Row row = FValues->NewRow();
  const int count = rows.GetCount();
  {
    rtl::OnFailure free([this, row] { FValues->FreeRow(row); });
    if (count > 0) rows.SetCurrentPosition(count - 1);
    rows.DoInsertAfterCurrent(row);
  }
  // The count before insertion is the new row's number: after rows 0 to 2 comes 3.
  FCurrentRow = count;
  FCachedRow = row;
  FCachedPos = count;
}

void TMDataSet::DoDelete() {
  TKelDeque& rows = FValues->Rows;
  const int p = GetCurrPos();
  if (p < 0) return;
  rows.SetCurrentPosition(p);
  Row row = static_cast<Row>(rows.GetCurrentData());
  rows.DoDeleteCurrent();  // the deque has no delete handler: the row is ours
  ForgetCachedRow();
  const int count = rows.GetCount();
  // Deleting row 1 of 3 leaves the cursor at 1, on the former row 2; deleting row 2 moves it back
  // to 1.
  FCurrentRow = count == 0 ? -1 : (p < count ? p : count - 1);
  // With the last row go the texts, before the user data's event, which
  // may raise.
  if (count == 0) FValues->ReleaseTexts();
  // Comes after cursor and cache are settled, so the handler finds the set already without this
  // row.
  ReleaseRow(row);
}

// Unlike DoDeactivate, frees rows without the OnDeleteData event and keeps the layout, so new rows
// can follow at once.
bool TMDataSet::DoClearRows() {
  // From the end, where the deque removes cheaply; nothing here raises.
  TKelDeque& rows = FValues->Rows;
  while (!rows.GetIsEmpty()) {
    rows.SetCurrentPosition(rows.GetCount() - 1);
    Row row = static_cast<Row>(rows.GetCurrentData());
    rows.DoDeleteCurrent();
    FValues->FreeRow(row);
  }
  FValues->ReleaseTexts();
  FCurrentRow = -1;
  ForgetCachedRow();
  return true;
}

void TMDataSet::DoExchange(int other) {
  const int count = FValues->Rows.GetCount();
  const int p = GetCurrPos();
  if (p < 0) return;
  if (other < 0) other = 0;
  if (other > count - 1) other = count - 1;
  if (other == p) return;
  FValues->Rows.SetCurrentPosition(p);
  FValues->Rows.Exchange(other);
  // The cursor keeps its number, but that number may now name the other row.
  ForgetCachedRow();
}

void TMDataSet::DoSetPosition(int n) {
  const int count = FValues->Rows.GetCount();
  if (count <= 0) return;
  // The cache needs no reset: CursorRow compares positions and fetches again when they differ.
  FCurrentRow = n < 0 ? 0 : (n > count - 1 ? count - 1 : n);
}

// Fixes the column order and types for as long as the set is open; value access then goes by
// FColumnCount and the layout.
void TMDataSet::DoActivate() {
  std::vector<TMFieldType> types;
  const TMFields& fields = Fields();
  types.reserve(static_cast<std::size_t>(fields.Count()));
  for (int i = 0; i < fields.Count(); ++i) types.push_back(fields.GetFields(i)->DataType());
  FValues->SetLayout(types);
  FColumnCount = static_cast<int>(types.size());
  FCurrentRow = -1;
  FValues->ExternalRow = nullptr;
  ForgetCachedRow();
}

void TMDataSet::DoDeactivate() {
  // Every row is freed even when a user-data handler fails; the first
  // failure passes on afterwards.
  std::exception_ptr failure;
  TKelDeque& rows = FValues->Rows;
  while (!rows.GetIsEmpty()) {
    rows.SetCurrentPosition(rows.GetCount() - 1);
    Row row = static_cast<Row>(rows.GetCurrentData());
    rows.DoDeleteCurrent();
    try {
      ReleaseRow(row);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  FValues->ReleaseTexts();
  // With no columns, every index fails the range checks.
  FColumnCount = 0;
  FCurrentRow = -1;
  FValues->ExternalRow = nullptr;
  FValues->SetLayout({});
  ForgetCachedRow();
  // Raised last, when all state is already reset.
  if (failure) std::rethrow_exception(failure);
}
