// The columns of an in-memory data set: TMField describes one column (name,
// type, editing hints) and reads or writes its value in the current row,
// converting between the five value types; TMFields is the data set's list.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "baselib/keltools.h"
#include "rtl/component.h"
#include "rtl/stringlist.h"

class TMCustomDataSet;
class TMFields;
class TKelSetOfIntegers;

// The five value types of a column.
enum TMFieldType { mftString = 0, mftInteger = 1, mftFloat = 2, mftExtended = 3, mftDateTime = 4 };

enum TMEditStyle { mesStatic, mesEdit, mesButton, mesUpDown, mesDrop, mesCalendar, mesRightCheck, mesLeftCheck };

enum TMAlignment { maLeftTop, maRightBottom, maCenter };

// The 80-bit extended float and the date-time (days since 1899-12-30, the
// fraction being the time of day).
using TMExtended = long double;
using TMDateTime = double;

// What a calendar editor is prepared with; handed through to the field's
// event unchanged.
struct TMCalendarData {
  TMDateTime MinDate = 0;
  TMDateTime MaxDate = 0;
  TMDateTime SelectedDate = 0;
  int Param = 0;
};

// The date-time a null field reads as: 1970-01-01.
inline constexpr TMDateTime kMNullDateTime = 25569.0;

using TMFieldGetTextEvent = std::function<void(class TMField* Sender, std::string& Text, bool DisplayText)>;
using TMFieldSetTextEvent = std::function<void(TMField* Sender, const std::string& Value, int DropPos)>;
using TMFieldNotifyEvent = std::function<void(TMField* Sender)>;
using TMFieldSetDateTimeEvent = std::function<void(TMField* Sender, TMDateTime Value)>;
using TMFieldPrepareCalendarEvent = std::function<void(TMField* Sender, TMCalendarData& CalData)>;
using TMFieldGetBoldDaysEvent =
    std::function<void(TMField* Sender, int Year, int Month, TKelSetOfIntegers& BoldDays)>;
using TMFieldBtnClickEvent = std::function<void(TMField* Sender, bool& Down)>;
using TMFieldGetCheckStateEvent = std::function<void(TMField* Sender, bool& AChecked, bool& AEnabled)>;
using TMFieldGetEditStyleEvent = std::function<void(TMField* Sender, TMEditStyle& AEditStyle, bool& AAllowEdit)>;

class TMField : public rtl::TCollectionItem {
  RTL_CLASS(TMField, rtl::TCollectionItem)
 public:
  explicit TMField(rtl::TCollection* collection);
  // Closes the data set first when the field is bound to it.
  ~TMField() override;
  TMField(const TMField&) = delete;
  TMField& operator=(const TMField&) = delete;

  // The list and the data set the field belongs to (null when none).
  TMFields* GetFields() const {
    if (Collection() != FSeenCollection) SeeCollection();
    return FSeenFields;
  }
  inline TMCustomDataSet* GetDataSet() const;
  std::string GetDisplayName() const override;
  std::string GetNamePath() const override;

  // Names: letters, digits and "_", not beginning with a digit, unique in
  // the list without regard to letter case and surrounding blanks. The empty
  // name is valid and never clashes.
  const std::string& FieldName() const { return FFieldName; }
  void SetName(const std::string& name);
  // The trimmed name, or EMDataError 332 / 333.
  static std::string ValidateName(const std::string& name);
  static bool IsTheSameName(const std::string& a, const std::string& b);
  bool HasName(const std::string& name) const { return IsTheSameName(FFieldName, name); }

  TMFieldType DataType() const { return FDataType; }
  // Sets both the type and the storage type; the data set must be closed.
  void SetType(TMFieldType type);

  // Value access in the current row. Reads of a null or unbound field give
  // "", 0, 0.0 or 1970-01-01; writes to an unbound field are ignored.
  bool GetIsNull() const;
  bool GetWasNull() const;
  void SetNull();

  std::string GetAsString() const;
  int GetAsInteger() const;
  double GetAsFloat() const;
  TMExtended GetAsExtended() const;
  TMDateTime GetAsDateTime() const;
  void SetAsString(const std::string& v);
  void SetAsInteger(int v);
  void SetAsFloat(double v);
  void SetAsExtended(TMExtended v);
  void SetAsDateTime(TMDateTime v);

  // The row image before the change, for data sources that keep one.
  std::string GetPreviousString() const;
  int GetPreviousInteger() const;
  double GetPreviousFloat() const;
  TMExtended GetPreviousExtended() const;
  TMDateTime GetPreviousDateTime() const;

  // Write a value already in the storage type; an equal value is neither
  // written nor notified.
  void ChangeString(const std::string& v);
  void ChangeInteger(int v);
  void ChangeFloat(double v);
  void ChangeExtended(TMExtended v);
  void ChangeDateTime(TMDateTime v);

  // Conversions between the value types; the failing ones raise
  // EMDataError 301..322 with the field's name.
  int StringToInteger(const std::string& v) const;
  std::string IntegerToString(int v) const;
  double StringToFloat(const std::string& v) const;
  std::string FloatToString(double v) const;
  TMExtended StringToExtended(const std::string& v) const;
  std::string ExtendedToString(TMExtended v) const;
  TMDateTime StringToDateTime(const std::string& v) const;
  std::string DateTimeToString(TMDateTime v) const;
  // The storage form of a date-time in a string column.
  TMDateTime StringFieldToDateTime(const std::string& v) const;
  std::string DateTimeToStringField(TMDateTime v) const;
  double IntegerToFloat(int v) const { return v; }
  int FloatToInteger(double v) const;
  TMExtended IntegerToExtended(int v) const { return v; }
  int ExtendedToInteger(TMExtended v) const;
  TMDateTime IntegerToDateTime(int v) const { return v; }
  int DateTimeToInteger(TMDateTime v) const;
  TMExtended FloatToExtended(double v) const { return v; }
  double ExtendedToFloat(TMExtended v) const { return static_cast<double>(v); }
  TMDateTime FloatToDateTime(double v) const { return v; }
  double DateTimeToFloat(TMDateTime v) const { return v; }
  TMDateTime ExtendedToDateTime(TMExtended v) const { return static_cast<TMDateTime>(v); }
  TMExtended DateTimeToExtended(TMDateTime v) const { return v; }

  // SQL literals of the current value; "null" for a null value.
  std::string ToStringSQL(int maxLength) const;
  std::string ToIntegerSQL() const;
  std::string ToFloatSQL(int minDecimals, int maxDecimals) const;
  std::string ToExtendedSQL(int minDecimals, int maxDecimals) const;
  std::string ToDateTimeSQL(TdtFormat format) const;

  // Nulls first, then by text when either side is a string column, else by
  // number: < 0, 0, > 0 (numbers give -1, 0, 1).
  int Compare(const TMField* other, bool ignoreCase) const;

  // Tells the data set's observers that this field changed.
  void Refresh();
  // Copies the definition of another field (not its events).
  virtual void Assign(const rtl::TObject* source);

  // Editing hooks of a grid or editor.
  std::string GetEditText() const;
  std::string GetDisplayText() const;
  void SetEditText(const std::string& s);
  void RetrieveEditStyle(TMEditStyle& style, bool& allowEdit);
  void GetDropList(rtl::TStringList& strings, int& rows);
  void SetFromDropList(const std::string& s, int pos);
  void SetFromDateTimeEditor(TMDateTime d);
  void PrepareCalendar(TMCalendarData& data);
  void GetBoldDays(int year, int month, TKelSetOfIntegers& days);
  void RiseBtnClickEvent(bool& down);
  void GetCheckState(bool& checked, bool& enabled);

  int EditLimit() const { return FEditLimit; }
  void SetEditLimit(int v) { FEditLimit = v < 0 ? 0 : v; }
  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& v) { FEditMask = v; }
  TMEditStyle EditStyle() const { return FEditStyle; }
  void SetEditStyle(TMEditStyle v) { FEditStyle = v; }
  bool AllowEdit() const { return FAllowEdit; }
  void SetAllowEdit(bool v) { FAllowEdit = v; }
  TMAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TMAlignment v) { FAlignment = v; }
  const rtl::TStringList& DropList() const { return FDropList; }
  // Copies the list; null changes nothing.
  void SetDropList(const rtl::TStringList* list);
  int DropDownRows() const { return FDropDownRows; }
  void SetDropDownRows(int v) { FDropDownRows = v < 1 ? 1 : v; }
  int Param = 0;

  // Raises 331 without a data set, 341 when it is closed, 343 when it is
  // empty (unless `allowEmpty`).
  void CheckDataSet(bool allowEmpty) const;

  TMFieldGetTextEvent OnGetText;
  TMFieldSetTextEvent OnSetText;
  TMFieldNotifyEvent OnPrepareDropList;
  TMFieldSetDateTimeEvent OnSetDateTime;
  TMFieldPrepareCalendarEvent OnPrepareCalendar;
  TMFieldGetBoldDaysEvent OnGetBoldDays;
  TMFieldBtnClickEvent OnBtnClick;
  TMFieldGetCheckStateEvent OnGetCheckState;
  TMFieldGetEditStyleEvent OnGetEditStyle;

  // Binding to the storage of an open data set.
  int DSIndex = -1;  // column in the data set's storage, -1 while unbound
  int DBIndex = -1;  // column in an outside data source
  TMFieldType DBType = mftString;  // storage type when the data set uses it
  bool AddedForDB = false;         // made by TMFields::FindOrAddDBField

 private:
  friend class TMFields;
  // A value as the storage holds it.
  struct Stored {
    TMFieldType type = mftString;
    std::string s;
    int i = 0;
    double f = 0;
    TMExtended x = 0;
  };
  // Reads the current (or previous) value; false when the field is unbound
  // or the value is null.
  bool Fetch(bool previous, Stored& out) const;
  std::string AsString(const Stored& v) const;
  int AsInteger(const Stored& v) const;
  double AsFloat(const Stored& v) const;
  TMExtended AsExtended(const Stored& v) const;
  TMDateTime AsDateTime(const Stored& v) const;
  void StoreString(TMCustomDataSet* ds, const std::string& v);
  void StoreInteger(TMCustomDataSet* ds, int v);
  void StoreFloat(TMCustomDataSet* ds, double v);
  void StoreExtended(TMCustomDataSet* ds, TMExtended v);
  void StoreDateTime(TMCustomDataSet* ds, TMDateTime v);

  TMFieldType StorageType(const TMCustomDataSet* ds) const;
  // A field bound to the storage of an open set keeps its name and type
  // (EMDataError 342).
  void CheckNotBoundToOpenSet() const;
  // CheckDataSet, answering the data set.
  TMCustomDataSet* CheckedDataSet(bool allowEmpty) const;
  // The data set after CheckDataSet(false), null when the field is unbound.
  TMCustomDataSet* BoundForValue() const;
  void NotifyChanged() const;
  [[noreturn]] void ConversionError(int code, const std::exception* inner) const;

  std::string FFieldName;
  TMFieldType FDataType = mftString;
  int FEditLimit = 0;
  std::string FEditMask;
  TMEditStyle FEditStyle = mesEdit;
  bool FAllowEdit = true;
  TMAlignment FAlignment = maLeftTop;
  rtl::TStringList FDropList;
  int FDropDownRows = 7;

  void SeeCollection() const;
  // The list last seen as the owning collection, to avoid a cast per access.
  mutable const rtl::TCollection* FSeenCollection = nullptr;
  mutable TMFields* FSeenFields = nullptr;
};

class TMFields : public rtl::TCollection {
  RTL_CLASS(TMFields, rtl::TCollection)
 public:
  explicit TMFields(TMCustomDataSet* owner);
  ~TMFields() override;

  TMCustomDataSet* GetDataSet() const { return FDataSet; }
  rtl::TObject* GetOwner() const override;
  std::string GetNamePath() const override;

  int Count() const { return rtl::TCollection::Count(); }
  // Index outside the list: EMDataError 336.
  TMField* GetFields(int index) const;
  // The field at `index` copies the definition of `field`.
  void SetFields(int index, const TMField* field);
  TMField* operator[](int index) const { return GetFields(index); }
  TMField* Add();
  // Null when no field has that name.
  TMField* Find(const std::string& name) const;
  // EMDataError 337 when no field has that name.
  TMField* ByName(const std::string& name) const;
  // EMDataError 338 when no field is bound to that column.
  TMField* ByDSIndex(int index) const;
  TMField* FindOrAddDBField(const std::string& name, TMFieldType type, int dbIndex);
  void SetDBIndex(const std::string& name, int dbIndex);
  // Unbinds every field; fields added for an outside source are destroyed.
  void ResetDSIndexes();
  // Binds every field to the column of its index.
  void SetDSIndexes();
  // Tells the observers that every field changed.
  void RefreshAll();
  // Makes this list a copy of the definitions in `source`.
  void Assign(const TMFields& source);

 protected:
  std::unique_ptr<rtl::TCollectionItem> NewItem() override { return std::make_unique<TMField>(this); }

 private:
  TMCustomDataSet* FDataSet;
};

inline TMCustomDataSet* TMField::GetDataSet() const {
  TMFields* f = GetFields();
  return f ? f->GetDataSet() : nullptr;
}
