/*
 * Moves values between a named field and its data set, converting among strings, integers, floats,
 * extended numbers and date-times. Reads pass through Fetch, which reports null or hands over a
 * value tagged with its storage type for conversion; the SetAs writers convert to that type first
 * and then store, skipping equal values and notifying the set's interfaces. DSIndex is the
 * binding: below zero, a field reads as null and ignores value writes, though its data set must
 * still be there and open. The collection finds fields by name or index, adds those a database
 * brings, and binds and unbinds them all.
 */
#include "baselib/kelfield.h"

#include <cmath>
#include <limits>

#include "baselib/mdterror.h"
#include "baselib/umcustds.h"
#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace {

// Plain ASCII only, so a letter with a diacritic is refused in a field name.
const char kNameChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_";

// A rounded or truncated number as a 32-bit integer; false outside the range.
template <class T>
bool ToInt32(T v, int& out) {
  // The test is written as a negated "inside" so that NaN, which fails every comparison, is
  // rejected too. It must come before the cast, which is undefined for a value out of range.
  if (!(v >= static_cast<T>(std::numeric_limits<int>::min()) &&
        v <= static_cast<T>(std::numeric_limits<int>::max())))
    return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- TMField: life and naming ----

TMField::TMField(rtl::TCollection* collection) : rtl::TCollectionItem(collection) {}

// A bound field closes its data set before it goes, because the set's open state counts on the
// field's index. Unbound fields leave the set alone, and ResetDSIndexes relies on that. Errors
// from closing are swallowed, since a destructor must not throw.
TMField::~TMField() {
  if (DSIndex < 0) return;
  if (TMCustomDataSet* ds = GetDataSet()) {
    try {
      ds->SetActive(false);
    } catch (const std::exception&) {
      // The field goes away in any case.
    }
  }
}

// Remembers the collection together with the result of the cast, so the two must be updated as a
// pair. FSeenFields is null when there is no collection or it is of another kind.
void TMField::SeeCollection() const {
  const rtl::TCollection* c = Collection();
  FSeenCollection = c;
  FSeenFields = dynamic_cast<TMFields*>(const_cast<rtl::TCollection*>(c));
}

std::string TMField::GetDisplayName() const {
  return FFieldName.empty() ? rtl::TCollectionItem::GetDisplayName() : FFieldName;
}

// A field Total in the collection of a data set named Orders answers Orders.Fields.Total; an
// unnamed field falls back to the inherited path.
std::string TMField::GetNamePath() const {
  if (Collection() && !FFieldName.empty()) return Collection()->GetNamePath() + "." + FFieldName;
  return rtl::TCollectionItem::GetNamePath();
}

// Blanks around the name are dropped before the checks, so " Total " is accepted as "Total", while
// "a-b" raises 332 and "2nd" raises 333. An empty name passes and means unnamed. The errors quote
// the name as it was given.
std::string TMField::ValidateName(const std::string& name) {
  std::string t = rtl::Trim(name);
  if (t.find_first_not_of(kNameChars) != std::string::npos) throw EMDataError(332, name);
  if (!t.empty() && t[0] >= '0' && t[0] <= '9') throw EMDataError(333, name);
  return t;
}

// Two empty names do not count as the same, which lets several unnamed fields share a collection.
// Otherwise case and surrounding blanks make no difference.
bool TMField::IsTheSameName(const std::string& a, const std::string& b) {
  const std::string ta = rtl::Trim(a);
  const std::string tb = rtl::Trim(b);
  if (ta.empty() || tb.empty()) return false;
  return rtl::AnsiCompareText(ta, tb) == 0;
}

void TMField::SetName(const std::string& name) {
  std::string t = rtl::Trim(name);
  // Setting the present name again succeeds even while the data set is open, because this comes
  // before that check. The comparison is exact, so a change of case alone does go through the full
  // path.
  if (t == FFieldName) return;
  CheckNotBoundToOpenSet();
  t = ValidateName(t);
  if (!t.empty()) {
    if (const rtl::TCollection* c = Collection()) {
      for (int i = 0; i < c->Count(); ++i) {
        const auto* other = dynamic_cast<const TMField*>(c->Items(i));
        // The field itself is skipped, so "total" can become "Total"; another field whose name
        // differs only in case is a duplicate.
        if (other && other != this && IsTheSameName(other->FFieldName, t)) throw EMDataError(334, name);
      }
    }
  }
  FFieldName = t;
}

// Sets both types together. They part when FindOrAddDBField gives an existing field the database's
// type, and StorageType then picks between them.
void TMField::SetType(TMFieldType type) {
  if (type == FDataType) return;
  CheckNotBoundToOpenSet();
  FDataType = type;
  DBType = type;
}

// An unbound field may be renamed or retyped even while the data set is open, since no open cursor
// refers to it.
void TMField::CheckNotBoundToOpenSet() const {
  if (DSIndex < 0) return;
  if (const TMCustomDataSet* ds = GetDataSet()) ds->CheckNotActive();
}

void TMField::SetDropList(const rtl::TStringList* list) {
  // A null list is ignored and the present entries stay.
  if (list) FDropList.Assign(*list);
}

// Copies the definition, not the binding: DSIndex, DBIndex, AddedForDB and the event handlers stay
// as they are here. A null or foreign source raises before anything has changed.
void TMField::Assign(const rtl::TObject* source) {
  const auto* f = dynamic_cast<const TMField*>(source);
  if (!f) {
    throw rtl::EConvertError("Cannot assign a " + (source ? source->ClassName() : std::string("nil")) + " to a " +
                             ClassName());
  }
  if (f == this) return;
  try {
    SetName(f->FFieldName);
  } catch (const rtl::Exception&) {
    // A name that is refused, for example because a sibling already has it, leaves this field
    // unnamed and the copy goes on. A refused type below likewise keeps the present one.
    FFieldName.clear();
  }
  try {
    SetType(f->FDataType);
  } catch (const rtl::Exception&) {
  }
  Param = f->Param;
  FEditLimit = f->FEditLimit;
  FEditMask = f->FEditMask;
  FEditStyle = f->FEditStyle;
  FAllowEdit = f->FAllowEdit;
  FDropDownRows = f->FDropDownRows;
  FDropList.Assign(f->FDropList);
}

// ---- TMField: storage ----

void TMField::CheckDataSet(bool allowEmpty) const { CheckedDataSet(allowEmpty); }

// The checks run from the outside in: a data set must exist, then be open, then hold a row unless
// the caller allows an empty one. Each later check depends on the earlier ones.
TMCustomDataSet* TMField::CheckedDataSet(bool allowEmpty) const {
  TMCustomDataSet* ds = GetDataSet();
  if (!ds) throw EMDataError(331, FFieldName);
  ds->CheckActive();
  if (!allowEmpty) ds->CheckNotEmpty();
  return ds;
}

// Reads and writes must both ask here; choosing the type differently on one side would call the
// wrong accessor of the data set.
TMFieldType TMField::StorageType(const TMCustomDataSet* ds) const {
  return ds->UseFieldDBTypes() ? DBType : FDataType;
}

// Checks the data set before looking at the binding, so even an unbound field raises when the set
// is missing or closed. A null answer means unbound, which readers treat as null and writers as
// nothing to do.
TMCustomDataSet* TMField::BoundForValue() const {
  TMCustomDataSet* ds = CheckedDataSet(false);
  return DSIndex >= 0 ? ds : nullptr;
}

void TMField::NotifyChanged() const {
  TMCustomDataSet* ds = GetDataSet();
  // The interfaces get the field's position in the collection, not its DSIndex or DBIndex.
  if (ds && ds->HasInterfaces()) ds->NotifyInterfaces(mdaFieldChanged, Index());
}

// Does not return, which is why the converters below have no value to answer after calling it.
// `inner` is the error that caused this one, or null when a range check failed.
void TMField::ConversionError(int code, const std::exception* inner) const {
  throw EMDataError(code, FFieldName, inner);
}

bool TMField::GetIsNull() const {
  const TMCustomDataSet* ds = BoundForValue();
  return !ds || ds->IsCurrentFieldNull(DSIndex, DBIndex);
}

bool TMField::GetWasNull() const {
  // Previous values may be asked for when the set holds no row, unlike the current ones in
  // GetIsNull.
  const TMCustomDataSet* ds = CheckedDataSet(true);
  return DSIndex < 0 || ds->WasPreviousFieldNull(DSIndex, DBIndex);
}

void TMField::SetNull() {
  TMCustomDataSet* ds = BoundForValue();
  // A field that is already null returns before the read-only check, so clearing it again neither
  // raises nor notifies.
  if (!ds || ds->IsCurrentFieldNull(DSIndex, DBIndex)) return;
  ds->CheckNotReadOnly();
  ds->SetCurrentFieldNull(DSIndex, DBIndex);
  NotifyChanged();
}

// Answers false for an unbound or null field and leaves `out` untouched, so callers must supply
// their own default. On true, `out.type` tells which member holds the value; float and date-time
// share `out.f`. `previous` also decides whether an empty data set is acceptable.
bool TMField::Fetch(bool previous, Stored& out) const {
  const TMCustomDataSet* ds = CheckedDataSet(previous);
  if (DSIndex < 0) return false;
  if (previous ? ds->WasPreviousFieldNull(DSIndex, DBIndex) : ds->IsCurrentFieldNull(DSIndex, DBIndex)) return false;
  out.type = StorageType(ds);
  switch (out.type) {
    case mftString:
      out.s = previous ? ds->GetPreviousStringFieldValue(DSIndex, DBIndex)
                       : ds->GetCurrentStringFieldValue(DSIndex, DBIndex);
      break;
    case mftInteger:
      out.i = previous ? ds->GetPreviousIntegerFieldValue(DSIndex, DBIndex)
                       : ds->GetCurrentIntegerFieldValue(DSIndex, DBIndex);
      break;
    case mftFloat:
      out.f = previous ? ds->GetPreviousFloatFieldValue(DSIndex, DBIndex)
                       : ds->GetCurrentFloatFieldValue(DSIndex, DBIndex);
      break;
    case mftExtended:
      out.x = previous ? ds->GetPreviousExtendedFieldValue(DSIndex, DBIndex)
                       : ds->GetCurrentExtendedFieldValue(DSIndex, DBIndex);
      break;
    case mftDateTime:
      out.f = previous ? ds->GetPreviousDateTimeFieldValue(DSIndex, DBIndex)
                       : ds->GetCurrentDateTimeFieldValue(DSIndex, DBIndex);
      break;
  }
  return true;
}

std::string TMField::AsString(const Stored& v) const {
  switch (v.type) {
    case mftString: return v.s;
    case mftInteger: return IntegerToString(v.i);
    case mftFloat: return FloatToString(v.f);
    case mftExtended: return ExtendedToString(v.x);
    case mftDateTime: return DateTimeToString(v.f);
  }
  // Reached only for a type value outside the enumeration; the sibling methods end the same way.
  return "";
}

int TMField::AsInteger(const Stored& v) const {
  switch (v.type) {
    // Text that is not an integer reads as 0, whereas a float or date-time too large for 32 bits
    // raises.
    case mftString: return StringToInteger(v.s);
    case mftInteger: return v.i;
    case mftFloat: return FloatToInteger(v.f);
    case mftExtended: return ExtendedToInteger(v.x);
    case mftDateTime: return DateTimeToInteger(v.f);
  }
  return 0;
}

double TMField::AsFloat(const Stored& v) const {
  switch (v.type) {
    case mftString: return StringToFloat(v.s);
    case mftInteger: return IntegerToFloat(v.i);
    case mftFloat: return v.f;
    case mftExtended: return ExtendedToFloat(v.x);
    case mftDateTime: return DateTimeToFloat(v.f);
  }
  return 0.0;
}

TMExtended TMField::AsExtended(const Stored& v) const {
  switch (v.type) {
    case mftString: return StringToExtended(v.s);
    case mftInteger: return IntegerToExtended(v.i);
    case mftFloat: return FloatToExtended(v.f);
    case mftExtended: return v.x;
    case mftDateTime: return DateTimeToExtended(v.f);
  }
  return 0.0L;
}

TMDateTime TMField::AsDateTime(const Stored& v) const {
  switch (v.type) {
    // A date kept in a string field uses the compressed format, the one SetAsDateTime writes.
    // StringToDateTime expects the other format and would not match it here.
    case mftString: return StringFieldToDateTime(v.s);
    case mftInteger: return IntegerToDateTime(v.i);
    case mftFloat: return FloatToDateTime(v.f);
    case mftExtended: return ExtendedToDateTime(v.x);
    case mftDateTime: return v.f;
  }
  return kMNullDateTime;
}

std::string TMField::GetAsString() const {
  Stored v;
  if (!Fetch(false, v)) return std::string();
  // A stored string is moved out of the local copy; the other types need converting.
  return v.type == mftString ? std::move(v.s) : AsString(v);
}

int TMField::GetAsInteger() const {
  Stored v;
  return Fetch(false, v) ? AsInteger(v) : 0;
}

double TMField::GetAsFloat() const {
  Stored v;
  return Fetch(false, v) ? AsFloat(v) : 0.0;
}

TMExtended TMField::GetAsExtended() const {
  Stored v;
  return Fetch(false, v) ? AsExtended(v) : 0.0L;
}

TMDateTime TMField::GetAsDateTime() const {
  Stored v;
  return Fetch(false, v) ? AsDateTime(v) : kMNullDateTime;
}

std::string TMField::GetPreviousString() const {
  Stored v;
  // As GetAsString, but from the previous value, which Fetch allows even when the data set is
  // empty.
  if (!Fetch(true, v)) return std::string();
  return v.type == mftString ? std::move(v.s) : AsString(v);
}

int TMField::GetPreviousInteger() const {
  Stored v;
  return Fetch(true, v) ? AsInteger(v) : 0;
}

double TMField::GetPreviousFloat() const {
  Stored v;
  return Fetch(true, v) ? AsFloat(v) : 0.0;
}

TMExtended TMField::GetPreviousExtended() const {
  Stored v;
  return Fetch(true, v) ? AsExtended(v) : 0.0L;
}

TMDateTime TMField::GetPreviousDateTime() const {
  Stored v;
  return Fetch(true, v) ? AsDateTime(v) : kMNullDateTime;
}

// The conversion finishes before the store begins, so text that cannot be converted leaves the old
// value in place and sends no notification. An empty string in an integer field stores 0, not
// null; SetNull is the way to null.
void TMField::SetAsString(const std::string& v) {
  TMCustomDataSet* ds = BoundForValue();
  if (!ds) return;
  switch (StorageType(ds)) {
    case mftString: StoreString(ds, v); break;
    case mftInteger: StoreInteger(ds, StringToInteger(v)); break;
    case mftFloat: StoreFloat(ds, StringToFloat(v)); break;
    case mftExtended: StoreExtended(ds, StringToExtended(v)); break;
    // Text from outside is read in the format that GetAsString produces for a date-time field, so
    // the two round-trip.
    case mftDateTime: StoreDateTime(ds, StringToDateTime(v)); break;
  }
}

void TMField::SetAsInteger(int v) {
  TMCustomDataSet* ds = BoundForValue();
  if (!ds) return;
  switch (StorageType(ds)) {
    case mftString: StoreString(ds, IntegerToString(v)); break;
    case mftInteger: StoreInteger(ds, v); break;
    case mftFloat: StoreFloat(ds, IntegerToFloat(v)); break;
    case mftExtended: StoreExtended(ds, IntegerToExtended(v)); break;
    case mftDateTime: StoreDateTime(ds, IntegerToDateTime(v)); break;
  }
}

void TMField::SetAsFloat(double v) {
  TMCustomDataSet* ds = BoundForValue();
  if (!ds) return;
  switch (StorageType(ds)) {
    case mftString: StoreString(ds, FloatToString(v)); break;
    // Rounds to a whole number and raises 310 when that does not fit 32 bits.
    case mftInteger: StoreInteger(ds, FloatToInteger(v)); break;
    case mftFloat: StoreFloat(ds, v); break;
    case mftExtended: StoreExtended(ds, FloatToExtended(v)); break;
    case mftDateTime: StoreDateTime(ds, FloatToDateTime(v)); break;
  }
}

void TMField::SetAsExtended(TMExtended v) {
  TMCustomDataSet* ds = BoundForValue();
  if (!ds) return;
  switch (StorageType(ds)) {
    case mftString: StoreString(ds, ExtendedToString(v)); break;
    case mftInteger: StoreInteger(ds, ExtendedToInteger(v)); break;
    case mftFloat: StoreFloat(ds, ExtendedToFloat(v)); break;
    case mftExtended: StoreExtended(ds, v); break;
    case mftDateTime: StoreDateTime(ds, ExtendedToDateTime(v)); break;
  }
}

void TMField::SetAsDateTime(TMDateTime v) {
  TMCustomDataSet* ds = BoundForValue();
  if (!ds) return;
  switch (StorageType(ds)) {
    // Uses the compressed format, which AsDateTime expects when it reads the string back.
    case mftString: StoreString(ds, DateTimeToStringField(v)); break;
    // Keeps the whole days; the time of day is lost.
    case mftInteger: StoreInteger(ds, DateTimeToInteger(v)); break;
    case mftFloat: StoreFloat(ds, DateTimeToFloat(v)); break;
    case mftExtended: StoreExtended(ds, DateTimeToExtended(v)); break;
    case mftDateTime: StoreDateTime(ds, v); break;
  }
}

// The Change methods skip the conversion and do not consult StorageType: the value goes to the
// data set's accessor for this very type, so the caller must pick the one that matches how the
// field is stored.
void TMField::ChangeString(const std::string& v) {
  if (TMCustomDataSet* ds = BoundForValue()) StoreString(ds, v);
}
void TMField::ChangeInteger(int v) {
  if (TMCustomDataSet* ds = BoundForValue()) StoreInteger(ds, v);
}
void TMField::ChangeFloat(double v) {
  if (TMCustomDataSet* ds = BoundForValue()) StoreFloat(ds, v);
}
void TMField::ChangeExtended(TMExtended v) {
  if (TMCustomDataSet* ds = BoundForValue()) StoreExtended(ds, v);
}
void TMField::ChangeDateTime(TMDateTime v) {
  if (TMCustomDataSet* ds = BoundForValue()) StoreDateTime(ds, v);
}

// An equal stored value is neither written nor notified.
#define MORVANE_STORE(GetOp, SetOp)                                                   \
  if (!ds->IsCurrentFieldNull(DSIndex, DBIndex) && ds->GetOp(DSIndex, DBIndex) == v) \
    return;                                                                           \
  ds->CheckNotReadOnly();                                                             \
  ds->SetOp(DSIndex, DBIndex, v);                                                     \
  NotifyChanged();

// The macro tests for null first, so writing "" to a null field is a real change and is stored. An
// equal value returns ahead of the read-only check, so rewriting it in a read-only set does not
// raise. The notification comes last, when the new value can already be read.
void TMField::StoreString(TMCustomDataSet* ds, const std::string& v) {
  MORVANE_STORE(GetCurrentStringFieldValue, SetCurrentStringFieldValue)
}
void TMField::StoreInteger(TMCustomDataSet* ds, int v) {
  MORVANE_STORE(GetCurrentIntegerFieldValue, SetCurrentIntegerFieldValue)
}
void TMField::StoreFloat(TMCustomDataSet* ds, double v) {
  // The comparison is exact, without a tolerance: 0.1 + 0.2 differs from a stored 0.3 and is
  // written. NaN equals nothing, so it is written every time.
  MORVANE_STORE(GetCurrentFloatFieldValue, SetCurrentFloatFieldValue)
}
void TMField::StoreExtended(TMCustomDataSet* ds, TMExtended v) {
  MORVANE_STORE(GetCurrentExtendedFieldValue, SetCurrentExtendedFieldValue)
}
void TMField::StoreDateTime(TMCustomDataSet* ds, TMDateTime v) {
  MORVANE_STORE(GetCurrentDateTimeFieldValue, SetCurrentDateTimeFieldValue)
}

#undef MORVANE_STORE

// ---- TMField: conversions ----

int TMField::StringToInteger(const std::string& v) const {
  int x = 0;
  return rtl::TryStrToInt(rtl::Trim(v), x) ? x : 0;
}

std::string TMField::IntegerToString(int v) const { return rtl::IntToStr(v); }

double TMField::StringToFloat(const std::string& v) const {
  try {
    return TfTools().FromString(rtl::Trim(v), 12, true).Value();
  } catch (const std::exception& e) {
    // The parser's error travels along as the inner one, while the new error adds the field's name
    // and the code of the direction that failed. The converters below follow the same pattern.
    ConversionError(302, &e);
  }
}

std::string TMField::FloatToString(double v) const {
  try {
    return TfTools(v).ToString(0, 12);
  } catch (const std::exception& e) {
    ConversionError(309, &e);
  }
}

TMExtended TMField::StringToExtended(const std::string& v) const {
  try {
    return TxfTools().FromString(rtl::Trim(v), 12, true).Value();
  } catch (const std::exception& e) {
    ConversionError(303, &e);
  }
}

std::string TMField::ExtendedToString(TMExtended v) const {
  try {
    return TxfTools(v).ToString(0, 12);
  } catch (const std::exception& e) {
    ConversionError(313, &e);
  }
}

TMDateTime TMField::StringToDateTime(const std::string& v) const {
  try {
    // The date-time format for text exchanged with callers; the pair StringFieldToDateTime and
    // DateTimeToStringField handles the one kept in string fields. The two formats must not be
    // mixed.
    return TdtTools(0.0).FromString(v, fmt4YDateTime).Value();
  } catch (const std::exception& e) {
    ConversionError(304, &e);
  }
}

std::string TMField::DateTimeToString(TMDateTime v) const {
  try {
    return TdtTools(v).ToString(fmt4YDateTime);
  } catch (const std::exception& e) {
    ConversionError(317, &e);
  }
}

TMDateTime TMField::StringFieldToDateTime(const std::string& v) const {
  try {
    return TdtTools(0.0).FromString(v, fmtDateTimeCompressed).Value();
  } catch (const std::exception& e) {
    ConversionError(322, &e);
  }
}

std::string TMField::DateTimeToStringField(TMDateTime v) const {
  try {
    return TdtTools(v).ToString(fmtDateTimeCompressed);
  } catch (const std::exception& e) {
    ConversionError(321, &e);
  }
}

int TMField::FloatToInteger(double v) const {
  int x = 0;
  // The range is tested after rounding: 2147483647.4 becomes 2147483647 and fits, 2147483647.6
  // becomes 2147483648 and raises 310.
  if (!ToInt32(TfTools(v).Round(0), x)) ConversionError(310, nullptr);
  return x;
}

int TMField::ExtendedToInteger(TMExtended v) const {
  int x = 0;
  if (!ToInt32(TxfTools(v).Round(0), x)) ConversionError(314, nullptr);
  return x;
}

int TMField::DateTimeToInteger(TMDateTime v) const {
  int x = 0;
  // Cuts instead of rounding, so an afternoon stays on its own day: 45000.75 gives 45000, where
  // FloatToInteger would give 45001.
  if (!ToInt32(std::trunc(v), x)) ConversionError(318, nullptr);
  return x;
}

// ---- TMField: SQL literals and comparison ----

std::string TMField::ToStringSQL(int maxLength) const {
  // Null is asked for first because GetAsString answers an empty string for it, which would become
  // an ordinary text literal. The other literals do likewise, as their readers answer a default
  // for null.
  return GetIsNull() ? "null" : TxTools(GetAsString()).ToDBField(maxLength);
}

std::string TMField::ToIntegerSQL() const { return GetIsNull() ? "null" : rtl::IntToStr(GetAsInteger()); }

std::string TMField::ToFloatSQL(int minDecimals, int maxDecimals) const {
  return GetIsNull() ? "null" : TfTools(GetAsFloat()).ToDBField(minDecimals, maxDecimals);
}

std::string TMField::ToExtendedSQL(int minDecimals, int maxDecimals) const {
  return GetIsNull() ? "null" : TxfTools(GetAsExtended()).ToDBField(minDecimals, maxDecimals);
}

std::string TMField::ToDateTimeSQL(TdtFormat format) const {
  return GetIsNull() ? "null" : TdtTools(GetAsDateTime()).ToDBField(format);
}

namespace {
template <class T>
int Sign(T a, T b) {
  // Compares rather than subtracts, so large integers cannot overflow. With a NaN on either side
  // the answer is 0.
  return a > b ? 1 : (a < b ? -1 : 0);
}
// Date-times count as real numbers, so one can be compared with a float through GetAsFloat.
bool IsReal(TMFieldType t) { return t == mftFloat || t == mftExtended || t == mftDateTime; }
}  // namespace

int TMField::Compare(const TMField* other, bool ignoreCase) const {
  const bool thisNull = GetIsNull();
  // A missing field counts as null. Nulls sort before values, and two nulls are equal.
  const bool otherNull = !other || other->GetIsNull();
  if (thisNull && otherNull) return 0;
  if (otherNull) return 1;
  if (thisNull) return -1;
  // The declared types decide, not the storage types; the getters used below convert from storage
  // as needed.
  const TMFieldType a = FDataType;
  const TMFieldType b = other->FDataType;
  // One string is enough to compare both as text, so integer 10 against string "9" answers -1,
  // because "1" sorts before "9".
  if (a == mftString || b == mftString) {
    return ignoreCase ? rtl::AnsiCompareText(GetAsString(), other->GetAsString())
                      : rtl::AnsiCompareStr(GetAsString(), other->GetAsString());
  }
  // Two extended values are compared in full precision; mixed with another real type they go
  // through double.
  if (a == mftExtended && b == mftExtended) return Sign(GetAsExtended(), other->GetAsExtended());
  if (a == mftDateTime && b == mftDateTime) return Sign(GetAsDateTime(), other->GetAsDateTime());
  if (IsReal(a) && IsReal(b)) return Sign(GetAsFloat(), other->GetAsFloat());
  // Here at least one side is an integer and the other is converted to match: 5 against 5.3 rounds
  // to 5 and answers 0. A real value too large for 32 bits raises instead.
  return Sign(GetAsInteger(), other->GetAsInteger());
}

void TMField::Refresh() {
  if (TMCustomDataSet* ds = GetDataSet()) ds->NotifyInterfaces(mdaFieldChanged, Index());
}

// ---- TMField: editing hooks ----

std::string TMField::GetEditText() const {
  // A handler replaces the stored value altogether: it starts from an empty text and whatever it
  // leaves is the answer. The last argument is false for editing and true for display.
  if (!OnGetText) return GetAsString();
  std::string text;
  OnGetText(const_cast<TMField*>(this), text, false);
  return text;
}

std::string TMField::GetDisplayText() const {
  if (!OnGetText) return GetAsString();
  std::string text;
  OnGetText(const_cast<TMField*>(this), text, true);
  return text;
}

void TMField::SetEditText(const std::string& s) {
  // With a handler set, nothing is stored unless the handler does so. The -1 says that the text
  // did not come from a list position.
  if (OnSetText)
    OnSetText(this, s, -1);
  else
    SetAsString(s);
}

void TMField::SetFromDropList(const std::string& s, int pos) {
  if (OnSetText)
    OnSetText(this, s, pos);
  else
    SetAsString(s);
}

void TMField::SetFromDateTimeEditor(TMDateTime d) {
  if (OnSetDateTime)
    OnSetDateTime(this, d);
  else
    SetAsDateTime(d);
}

void TMField::RetrieveEditStyle(TMEditStyle& style, bool& allowEdit) {
  style = FEditStyle;
  allowEdit = FAllowEdit;
  // The handler starts from the field's own settings and may override either for this one request.
  if (OnGetEditStyle) OnGetEditStyle(this, style, allowEdit);
}

void TMField::GetDropList(rtl::TStringList& strings, int& rows) {
  // Called before the list is copied, so the handler can still fill FDropList or change the row
  // count.
  if (OnPrepareDropList) OnPrepareDropList(this);
  strings.SetText(FDropList.Text());
  rows = FDropDownRows;
}

void TMField::PrepareCalendar(TMCalendarData& data) {
  if (OnPrepareCalendar) OnPrepareCalendar(this, data);
}

void TMField::GetBoldDays(int year, int month, TKelSetOfIntegers& days) {
  if (OnGetBoldDays) OnGetBoldDays(this, year, month, days);
}

void TMField::RiseBtnClickEvent(bool& down) {
  // The check value is stored before the handler runs, so the handler already sees it. The field's
  // own style decides here, not one that OnGetEditStyle substituted.
  if (FEditStyle == mesRightCheck || FEditStyle == mesLeftCheck) SetAsInteger(down ? 1 : 0);
  if (OnBtnClick) OnBtnClick(this, down);
}

void TMField::GetCheckState(bool& checked, bool& enabled) {
  try {
    checked = !GetIsNull() && GetAsInteger() != 0;
  } catch (const std::exception&) {
    // A closed data set or a value with no integer form shows as unchecked instead of raising. The
    // handler below runs outside this protection and has the last word.
    checked = false;
  }
  enabled = true;
  if (OnGetCheckState) OnGetCheckState(this, checked, enabled);
}

// ---- TMFields ----

TMFields::TMFields(TMCustomDataSet* owner) : FDataSet(owner) {}

// The fields go while this is still a TMFields, so that they find their list.
TMFields::~TMFields() { Clear(); }

rtl::TObject* TMFields::GetOwner() const { return FDataSet; }

std::string TMFields::GetNamePath() const {
  if (FDataSet && !FDataSet->Name().empty()) return FDataSet->Name() + ".Fields";
  return rtl::TCollection::GetNamePath();
}

TMField* TMFields::GetFields(int index) const {
  // Checked here so that a bad index raises 336 with its number. The cast below relies on the
  // collection holding nothing but TMField items.
  if (index < 0 || index >= Count()) throw EMDataError(336, rtl::IntToStr(index));
  return static_cast<TMField*>(Items(index));
}

void TMFields::SetFields(int index, const TMField* field) { GetFields(index)->Assign(field); }

TMField* TMFields::Add() {
  auto* f = dynamic_cast<TMField*>(rtl::TCollection::Add());
  // The inherited method creates the item, so its kind is verified before it is used as a field.
  if (!f) throw EMDataError(335, "");
  return f;
}

// Answers the first match in collection order, or null; ByName is the variant that raises.
TMField* TMFields::Find(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    auto* f = static_cast<TMField*>(Items(i));
    if (f->HasName(name)) return f;
  }
  return nullptr;
}

TMField* TMFields::ByName(const std::string& name) const {
  TMField* f = Find(name);
  if (!f) throw EMDataError(337, name);
  return f;
}

TMField* TMFields::ByDSIndex(int index) const {
  // Unbound fields carry a DSIndex of -1, so a search for a negative index would otherwise find
  // the first of them.
  if (index >= 0) {
    for (int i = 0; i < Count(); ++i) {
      auto* f = static_cast<TMField*>(Items(i));
      if (f->DSIndex == index) return f;
    }
  }
  throw EMDataError(338, rtl::IntToStr(index));
}

// Matches a database column to a field. An existing field keeps its declared type and takes just
// the column's type and index; a new one gets both types from the column. The new field is unbound
// until SetDSIndexes runs.
TMField* TMFields::FindOrAddDBField(const std::string& name, TMFieldType type, int dbIndex) {
  TMField* f = Find(name);
  const bool added = !f;
  if (added) {
    f = Add();
    try {
      f->SetName(name);
    } catch (const rtl::Exception&) {
      // The field stays unnamed.
    }
    // Assigned directly, since SetType would also run the check for an open data set.
    f->FDataType = type;
  }
  f->DBType = type;
  f->DBIndex = dbIndex;
  // Marks the field as belonging to this opening, so ResetDSIndexes deletes it while the fields
  // defined beforehand stay.
  if (added) f->AddedForDB = true;
  return f;
}

void TMFields::SetDBIndex(const std::string& name, int dbIndex) {
  if (TMField* f = Find(name)) f->DBIndex = dbIndex;
}

void TMFields::ResetDSIndexes() {
  // Runs backwards because deleting an item shifts those after it. DSIndex is cleared before the
  // deletion, or the field's destructor would try to close the data set.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* f = static_cast<TMField*>(Items(i));
    f->DSIndex = -1;
    if (f->AddedForDB)
      Delete(i);
    else
      f->DBIndex = -1;
  }
}

void TMFields::SetDSIndexes() {
  // Binds each field to its present position, so it must run after the last field has been added
  // or removed.
  for (int i = 0; i < Count(); ++i) static_cast<TMField*>(Items(i))->DSIndex = i;
}

void TMFields::RefreshAll() {
  // The -1 takes the place of a field's index and stands for the whole collection.
  if (FDataSet) FDataSet->NotifyInterfaces(mdaFieldChanged, -1);
}

void TMFields::Assign(const TMFields& source) {
  // Without this check, Clear would empty the source as well.
  if (&source == this) return;
  Clear();
  // Each field joins the collection before it is filled, so its name is checked against those
  // copied earlier. Pointers to the former fields are no longer valid.
  for (int i = 0; i < source.Count(); ++i) Add()->Assign(source.GetFields(i));
}
