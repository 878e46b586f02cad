// The row-store data set used throughout the driver: rows in a chunked
// deque, each row one compact block holding its values, a null mark per
// column and the row's user data pointer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/keldeque.h"
#include "baselib/umcustds.h"

// The rows of one TMDataSet and how a row block is laid out.
//
// A row block is [user data pointer][one "has value" bit per column][value
// slots]. Integers (4 bytes), floats and date-times (8 bytes) and extended
// values (10 bytes) sit in their slots; a string slot points to a cell
// holding the text, taken on the first write of a non-empty text and
// overwritten in place while it fits. The text cells of all rows are cut
// from a few large blocks, which go all at once when the last row goes: a
// cell left by a longer text or a deleted row is not used again until then.
// A null value costs nothing beyond its slot, and a row costs one
// allocation.
class TMFieldValueList : public rtl::TObject {
  RTL_CLASS(TMFieldValueList, rtl::TObject)
 public:
  using Row = unsigned char*;

  TMFieldValueList();
  ~TMFieldValueList() override;
  TMFieldValueList(const TMFieldValueList&) = delete;
  TMFieldValueList& operator=(const TMFieldValueList&) = delete;

  // Fixes the columns (rows must be gone).
  void SetLayout(const std::vector<TMFieldType>& types);
  int ColumnCount() const { return static_cast<int>(FTypes.size()); }
  TMFieldType ColumnType(int c) const { return static_cast<TMFieldType>(FTypes[static_cast<std::size_t>(c)]); }
  std::size_t RowSize() const { return FRowSize; }

  // A new row with every value null and no user data.
  Row NewRow() const;
  // Frees the row's block (not its texts, nor its user data).
  void FreeRow(Row row) const;
  // Frees every text cell at once; only while no row is left.
  void ReleaseTexts();
  // Bytes of the blocks the text cells are cut from.
  std::size_t TextBlockBytes() const { return FTextBlockBytes; }

  static void* UserData(Row row);
  static void SetUserData(Row row, void* data);
  // Columns are never negative: the bit arithmetic is done unsigned.
  bool HasValue(Row row, int c) const {
    const unsigned u = static_cast<unsigned>(c);
    return (row[kUserSize + (u >> 3)] >> (u & 7u)) & 1u;
  }
  void SetNull(Row row, int c) const;
  std::string GetString(Row row, int c) const;
  // The text into `out`, reusing its capacity ("" for no text).
  void GetStringInto(Row row, int c, std::string& out) const;
  int GetInteger(Row row, int c) const {
    std::int32_t v;
    std::memcpy(&v, Slot(row, c), sizeof v);
    return v;
  }
  double GetDouble(Row row, int c) const;  // float and date-time columns
  TMExtended GetExtended(Row row, int c) const;
  void SetString(Row row, int c, const std::string& v) const;
  void SetInteger(Row row, int c, int v) const {
    const std::int32_t x = v;
    std::memcpy(Slot(row, c), &x, sizeof x);
    MarkValue(row, c);
  }
  void SetDouble(Row row, int c, double v) const;
  void SetExtended(Row row, int c, TMExtended v) const;

  // The rows, in order.
  mutable TKelDeque Rows{200};
  // An outside row that field access uses instead of the row under the
  // cursor (not owned; null normally).
  Row ExternalRow = nullptr;

 private:
  static constexpr std::size_t kUserSize = sizeof(void*);
  unsigned char* Slot(Row row, int c) const { return row + FOffsets[static_cast<std::size_t>(c)]; }
  void MarkValue(Row row, int c) const {
    const unsigned u = static_cast<unsigned>(c);
    row[kUserSize + (u >> 3)] |= static_cast<unsigned char>(1u << (u & 7u));
  }

  // A text cell of `bytes` bytes from the blocks.
  unsigned char* NewCell(std::size_t bytes) const;
  unsigned char* NewText(const std::string& v) const;

  std::vector<std::uint8_t> FTypes;
  std::vector<std::uint32_t> FOffsets;
  std::size_t FRowSize = kUserSize;
  // The blocks text cells are cut from; the last one has FBlockLeft bytes
  // free at FBlockFree.
  mutable std::vector<std::unique_ptr<unsigned char[]>> FBlocks;
  mutable unsigned char* FBlockFree = nullptr;
  mutable std::size_t FBlockLeft = 0;
  mutable std::size_t FTextBlockBytes = 0;
};

class TMDataSet : public TMCustomDataSet {
  RTL_CLASS(TMDataSet, TMCustomDataSet)
 public:
  explicit TMDataSet(rtl::TComponent* owner = nullptr);
  ~TMDataSet() override;

  // The storage's cursor: -1 without rows, else the current row index
  // clamped to the rows.
  int GetCurrPos() const;

  bool StoreFields() const override { return true; }
  void* GetData() const override;
  void SetData(void* data) override;
  void* GetExternalIndexData() const override;
  void* UseExternalIndex(void* row) override;

  bool IsCurrentFieldNull(int dsIndex, int dbIndex) const override;
  std::string GetCurrentStringFieldValue(int dsIndex, int dbIndex) const override;
  int GetCurrentIntegerFieldValue(int dsIndex, int dbIndex) const override;
  double GetCurrentFloatFieldValue(int dsIndex, int dbIndex) const override;
  TMExtended GetCurrentExtendedFieldValue(int dsIndex, int dbIndex) const override;
  TMDateTime GetCurrentDateTimeFieldValue(int dsIndex, int dbIndex) const override;
  void SetCurrentFieldNull(int dsIndex, int dbIndex) override;
  void SetCurrentStringFieldValue(int dsIndex, int dbIndex, const std::string& v) override;
  void SetCurrentIntegerFieldValue(int dsIndex, int dbIndex, int v) override;
  void SetCurrentFloatFieldValue(int dsIndex, int dbIndex, double v) override;
  void SetCurrentExtendedFieldValue(int dsIndex, int dbIndex, TMExtended v) override;
  void SetCurrentDateTimeFieldValue(int dsIndex, int dbIndex, TMDateTime v) override;

  // Bytes of one row block with the current columns (without text cells).
  std::size_t RowBlockSize() const { return FValues->RowSize(); }

  // Row-level access for copying whole records without a field call per
  // value. ReadRow answers the row that field access reaches (the outside
  // row, else the cursor row) when the set is open and not empty; WriteRow
  // the same when the set may also be written there silently: writable and
  // without observers. Otherwise null: the caller goes through the fields,
  // which raise the errors and tell the observers.
  using Row = TMFieldValueList::Row;
  Row ReadRow() const;
  Row WriteRow() const;
  // Whether column `c` exists with type `t`; the Row accessors below need it.
  bool ColumnIs(int c, TMFieldType t) const {
    return static_cast<unsigned>(c) < static_cast<unsigned>(FColumnCount) && FValues->ColumnType(c) == t;
  }
  // Values as the fields read them from their own column type: a null
  // value reads 0, 0.0 or "".
  int RowInteger(Row row, int c) const { return FValues->HasValue(row, c) ? FValues->GetInteger(row, c) : 0; }
  TMExtended RowExtended(Row row, int c) const {
    return FValues->HasValue(row, c) ? FValues->GetExtended(row, c) : 0.0L;
  }
  // The text into `out`, reusing its capacity.
  void RowString(Row row, int c, std::string& out) const;
  // Values as the fields store them: an equal value already there stays
  // untouched (equal is not the same bits for 0 and -0: the value stored
  // first stays).
  void SetRowInteger(Row row, int c, int v) const {
    if (!FValues->HasValue(row, c) || FValues->GetInteger(row, c) != v) FValues->SetInteger(row, c, v);
  }
  void SetRowExtended(Row row, int c, TMExtended v) const {
    if (!FValues->HasValue(row, c) || !(FValues->GetExtended(row, c) == v)) FValues->SetExtended(row, c, v);
  }
  void SetRowString(Row row, int c, const std::string& v) const { FValues->SetString(row, c, v); }

 protected:
  int DoGetCount() const override { return FValues->Rows.GetCount(); }
  void DoInsert() override;
  void DoAppend() override;
  void DoDelete() override;
  void DoExchange(int other) override;
  bool DoClearRows() override;
  void DoActivate() override;
  void DoDeactivate() override;
  void DoSetPosition(int n) override;
  int GetRealPosition() const override { return GetCurrPos(); }

 private:
  // The row under the cursor (null without rows).
  Row CursorRow() const;
  // The row field access goes to: the external row, else the cursor row.
  Row ValueRow() const { return FValues->ExternalRow ? FValues->ExternalRow : CursorRow(); }
  // The row for a value of column `c` of type `t`; null when there is none
  // or the column is not of that type.
  Row ValueRowFor(int c, TMFieldType t) const;
  // Frees a row taken out of the deque, then hands its user data to
  // OnDeleteData.
  void ReleaseRow(Row row);
  void ForgetCachedRow() const { FCachedPos = -1; }

  int FCurrentRow = -1;
  int FColumnCount = 0;  // fixed at opening; the types are in FValues
  std::unique_ptr<TMFieldValueList> FValues;
  // The row block last fetched from the deque and its position.
  mutable Row FCachedRow = nullptr;
  mutable int FCachedPos = -1;
};

// Typed copies of one record into and out of the row that a data set's
// fields reach, without a field call per value: straight into the row block
// where the set allows it (TMDataSet::WriteRow, ReadRow), through the fields
// otherwise, so that observers hear of every change and a read-only, closed
// or empty set raises what its fields raise. A value whose column has
// another type goes through its field's own conversion. Both ways store and
// read the same values. The fields given must be the set's own.
class TMRowWriter {
 public:
  explicit TMRowWriter(const TMDataSet& ds) : ds_(ds), row_(ds.WriteRow()) {}
  // Whether the values go straight into the row block.
  bool Direct() const { return row_ != nullptr; }
  void Integer(TMField* f, int v) const {
    if (row_ && ds_.ColumnIs(f->DSIndex, mftInteger))
      ds_.SetRowInteger(row_, f->DSIndex, v);
    else
      f->SetAsInteger(v);
  }
  void Extended(TMField* f, TMExtended v) const {
    if (row_ && ds_.ColumnIs(f->DSIndex, mftExtended))
      ds_.SetRowExtended(row_, f->DSIndex, v);
    else
      f->SetAsExtended(v);
  }
  void String(TMField* f, const std::string& v) const {
    if (row_ && ds_.ColumnIs(f->DSIndex, mftString))
      ds_.SetRowString(row_, f->DSIndex, v);
    else
      f->SetAsString(v);
  }

 private:
  const TMDataSet& ds_;
  TMDataSet::Row row_;
};

class TMRowReader {
 public:
  explicit TMRowReader(const TMDataSet& ds) : ds_(ds), row_(ds.ReadRow()) {}
  bool Direct() const { return row_ != nullptr; }
  int Integer(const TMField* f) const {
    return row_ && ds_.ColumnIs(f->DSIndex, mftInteger) ? ds_.RowInteger(row_, f->DSIndex)
                                                        : f->GetAsInteger();
  }
  TMExtended Extended(const TMField* f) const {
    return row_ && ds_.ColumnIs(f->DSIndex, mftExtended) ? ds_.RowExtended(row_, f->DSIndex)
                                                         : f->GetAsExtended();
  }
  // The text into `out`, reusing its capacity.
  void String(const TMField* f, std::string& out) const {
    if (row_ && ds_.ColumnIs(f->DSIndex, mftString))
      ds_.RowString(row_, f->DSIndex, out);
    else
      out = f->GetAsString();
  }
  std::string String(const TMField* f) const {
    std::string out;
    String(f, out);
    return out;
  }

 private:
  const TMDataSet& ds_;
  TMDataSet::Row row_;
};
