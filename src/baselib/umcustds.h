// The abstract in-memory data set: fields, cursor with its Eof/Bof flags,
// row operations, bookmarks that travel with their rows, sorting and
// searching through events, and the observers (TMDataInterface) told of
// every change. A concrete class stores the values through the virtual
// operations.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/kelfield.h"
#include "baselib/kellist.h"
#include "rtl/component.h"

// How the current row compares with the reference value.
enum TMDSCompareResult { mcrLess = 0, mcrEqual = 1, mcrGreater = 2 };

// What an observer is told.
enum TMDataInterfaceAction {
  mdaAttached = 0,
  mdaDetached = 1,
  mdaBeginUpdate = 2,
  mdaEndUpdate = 3,
  mdaClosed = 4,
  mdaOpened = 5,
  mdaRowDeleted = 6,
  mdaRowInserted = 7,
  mdaFieldChanged = 8,
  mdaBookmarkChanged = 9,
  mdaPositionChanged = 10,
  mdaScrollUpdate = 11
};

class TMDataInterface;

using TMDataSetDeleteDataEvent = std::function<void(class TMCustomDataSet* Sender, void* D)>;
using TMDataSetNotifyEvent = std::function<void(TMCustomDataSet* Sender)>;
using TMDataSetCompareEvent = std::function<void(TMCustomDataSet* Sender, TMDSCompareResult& AResult)>;
using TMDataSetProgressEvent = std::function<void(TMCustomDataSet* Sender, int AProgress)>;

class TMCustomDataSet : public rtl::TComponent {
  RTL_CLASS(TMCustomDataSet, rtl::TComponent)
 public:
  explicit TMCustomDataSet(rtl::TComponent* owner = nullptr);
  // Detaches the observers and unbinds the fields. A concrete class closes
  // itself in its own destructor (its storage is gone by the time this runs).
  ~TMCustomDataSet() override;

  bool ReadOnly = false;
  virtual bool GetReadOnly() const { return ReadOnly; }
  virtual bool StoreReadOnly() const { return true; }
  virtual bool StoreFields() const { return true; }

  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  bool Active() const { return FActive; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }

  TMFields& Fields() { return *FFields; }
  const TMFields& Fields() const { return *FFields; }
  void SetFields(const TMFields& fields) { FFields->Assign(fields); }
  int GetFieldCount() const { return FFields->Count(); }
  // EMDataError 337 when absent.
  TMField* FieldByName(const std::string& name) const { return FFields->ByName(name); }
  TMField* FindField(const std::string& name) const { return FFields->Find(name); }

  // Rows: 0 while closed.
  int GetCount() const { return FActive ? DoGetCount() : 0; }
  int FetchAll() const { return GetCount(); }
  virtual bool GetCountKnown() const { return true; }
  virtual bool GetIsEmpty() const { return GetCount() <= 0; }

  // The cursor, 0-based; -1 while closed or empty.
  int GetPosition() const;
  // Moves the cursor (the storage clamps it); observers hear of a change.
  void SetPosition(int n);
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(int distance);
  // Cached position := the storage's position.
  void ReapplyPosition() { FPosition = GetRealPosition(); }

  // A new empty row before the current one (the cursor moves to it).
  void Insert();
  // A new empty row after the last one (the cursor moves to it).
  void Append();
  void InsertData(void* data);
  void AppendData(void* data);
  // Removes the current row.
  void Delete();
  // Removes every row.
  void Clear();
  // Swaps the current row with the row at `target` (clamped); the cursor
  // ends on `target` and each bookmark stays with its row.
  void Exchange(int target);

  // User data of the current row.
  virtual void* GetData() const { return nullptr; }
  virtual void SetData(void* data);
  // The current row's storage, and an outside row that replaces it for every
  // field access until null is installed again (answers the previous one).
  virtual void* GetExternalIndexData() const = 0;
  virtual void* UseExternalIndex(void* row) = 0;

  void CopyFieldValuesByName(const TMCustomDataSet& source);
  void CopyFieldValuesByIndex(const TMCustomDataSet& source);

  // Sorts ascending by OnCacheCurrentValue/OnCompareCurrentValue; bookmarks
  // are dropped.
  void QuickSort();
  // Binary search for the reference value set by the caller in a sorted set:
  // 0 with the cursor on an equal row, 1 on a greater row, -1 on a lesser one
  // (-1 for an empty set).
  int QuickFind();
  void DoSortCacheValue(int i);
  // 1 when row i is less than the reference, 0 equal, -1 greater.
  int DoSortCompareValues(int i);
  void DoSortExchange(int a, int b);
  void DoSortRange(int left, int right);

  // Bookmarks: positions that move with their rows.
  void SetBookmark(bool on);
  bool GetBookmark() const;
  void MoveBookmarks(int position, bool inserted);
  bool GotoFirstBookmark();
  bool GotoNextBookmark();
  bool IsPositionBookmarked(int position) const { return FBookmarks.Contains(position); }
  int GetBookmarkCount() const { return FBookmarks.GetCount(); }
  int GetBookmarkPositions(int i) const { return FBookmarks.GetValues(i); }
  void ClearBookmarks() { FBookmarks.Clear(); }

  // Observers.
  void BeginUpdate() { NotifyInterfaces(mdaBeginUpdate, 0); }
  void EndUpdate() { NotifyInterfaces(mdaEndUpdate, 0); }
  // Saves the position (restored by EndScrollUpdate).
  void BeginScrollUpdate();
  void EndScrollUpdate();
  int GetScrollUpdateCount() const { return FScrollStack.GetCount(); }
  void NotifyInterfaces(TMDataInterfaceAction action, int param);
  bool HasInterfaces() const { return !FInterfaces.empty(); }
  void CreateInterfaceList() {}
  void DetachInterfaces();
  void DestroyInterfaceList() { DetachInterfaces(); }

  // EMDataError 341, 342, 343, 344.
  void CheckActive() const {
    if (!FActive) RaiseStateError(341);
  }
  void CheckNotActive() const {
    if (FActive) RaiseStateError(342);
  }
  void CheckNotEmpty() const {
    if (GetIsEmpty()) RaiseStateError(343);
  }
  void CheckNotReadOnly() const {
    if (GetReadOnly()) RaiseStateError(344);
  }
  virtual void CheckCanModify() const { CheckNotReadOnly(); }
  virtual bool UseFieldDBTypes() const { return false; }

  // Storage operations, addressed by the field's two column numbers.
  virtual bool IsCurrentFieldNull(int dsIndex, int dbIndex) const = 0;
  virtual std::string GetCurrentStringFieldValue(int dsIndex, int dbIndex) const = 0;
  virtual int GetCurrentIntegerFieldValue(int dsIndex, int dbIndex) const = 0;
  virtual double GetCurrentFloatFieldValue(int dsIndex, int dbIndex) const = 0;
  virtual TMExtended GetCurrentExtendedFieldValue(int dsIndex, int dbIndex) const = 0;
  virtual TMDateTime GetCurrentDateTimeFieldValue(int dsIndex, int dbIndex) const = 0;
  virtual void SetCurrentFieldNull(int /*dsIndex*/, int /*dbIndex*/) {}
  virtual void SetCurrentStringFieldValue(int /*dsIndex*/, int /*dbIndex*/,
                                          const std::string& /*v*/) {}
  virtual void SetCurrentIntegerFieldValue(int /*dsIndex*/, int /*dbIndex*/, int /*v*/) {}
  virtual void SetCurrentFloatFieldValue(int /*dsIndex*/, int /*dbIndex*/, double /*v*/) {}
  virtual void SetCurrentExtendedFieldValue(int /*dsIndex*/, int /*dbIndex*/, TMExtended /*v*/) {}
  virtual void SetCurrentDateTimeFieldValue(int /*dsIndex*/, int /*dbIndex*/, TMDateTime /*v*/) {}
  virtual bool WasPreviousFieldNull(int /*dsIndex*/, int /*dbIndex*/) const { return true; }
  virtual std::string GetPreviousStringFieldValue(int /*dsIndex*/, int /*dbIndex*/) const {
    return "";
  }
  virtual int GetPreviousIntegerFieldValue(int /*dsIndex*/, int /*dbIndex*/) const { return 0; }
  virtual double GetPreviousFloatFieldValue(int /*dsIndex*/, int /*dbIndex*/) const { return 0.0; }
  virtual TMExtended GetPreviousExtendedFieldValue(int /*dsIndex*/, int /*dbIndex*/) const {
    return 0.0L;
  }
  virtual TMDateTime GetPreviousDateTimeFieldValue(int /*dsIndex*/, int /*dbIndex*/) const {
    return 0.0;
  }

  TMDataSetDeleteDataEvent OnDeleteData;
  TMDataSetNotifyEvent OnCacheCurrentValue;
  TMDataSetCompareEvent OnCompareCurrentValue;
  TMDataSetProgressEvent OnProgress;

 protected:
  virtual int DoGetCount() const = 0;
  virtual void DoInsert() {}
  virtual void DoAppend() {}
  virtual void DoDelete() {}
  // Swaps the current row with the row at `other`; the cursor stays.
  virtual void DoExchange(int /*other*/) {}
  // Removes every row at once, answering true; false where the storage
  // removes them only one by one.
  virtual bool DoClearRows() { return false; }
  virtual void DoActivate() = 0;
  virtual void DoDeactivate() = 0;
  virtual void DoSetPosition(int n) = 0;
  virtual int GetRealPosition() const = 0;

  // Marks the set closed without touching the storage (for destructors).
  void ForgetActive();
  // Raises the EMDataError of a wrong state (no parameter).
  [[noreturn]] static void RaiseStateError(int code);

 private:
  friend class TMDataInterface;
  // Delete without the checks: one row of Delete or Clear.
  void DeleteCurrentRow();
  void SetBookmarkAt(int position, bool on);

  bool FEof = true;
  bool FBof = true;
  bool FActive = false;
  std::unique_ptr<TMFields> FFields;
  std::vector<TMDataInterface*> FInterfaces;  // not owned
  TKelSetOfIntegers FBookmarks{100};
  int FPosition = -1;
  TKelListOfIntegers FScrollStack{100};
};

using TMDataInterfaceNotifyEvent =
    std::function<void(TMDataInterface* Sender, TMDataInterfaceAction Action, int Param)>;

// An observer of one data set (a grid, an editor): hears of its changes and
// forwards editing to its fields by name.
class TMDataInterface : public rtl::TComponent {
  RTL_CLASS(TMDataInterface, rtl::TComponent)
 public:
  explicit TMDataInterface(rtl::TComponent* owner = nullptr, rtl::TObject* control = nullptr);
  ~TMDataInterface() override;

  TMCustomDataSet* DataSet() const { return FDataSet; }
  rtl::TObject* Control() const { return FControl; }
  void SetDataSet(TMCustomDataSet* ds);
  void NotifyOwner(TMCustomDataSet* ds, TMDataInterfaceAction action, int param);

  std::string GetEditText(const std::string& name);
  std::string GetDisplayText(const std::string& name);
  void SetEditText(const std::string& name, const std::string& text);
  void GetDropList(const std::string& name, rtl::TStringList& strings, int& rows);
  void SetFromDropList(const std::string& name, const std::string& text, int pos);
  void SetFromDateTimeEditor(const std::string& name, TMDateTime d);
  void PrepareCalendar(const std::string& name, TMCalendarData& data);
  void RiseBtnClickEvent(const std::string& name, bool& down);

  TMDataInterfaceNotifyEvent OnNotify;

 private:
  // The named field when the set is assigned, active and not empty (and
  // writable when `forWriting`); else null.
  TMField* UsableField(const std::string& name, bool forWriting) const;

  TMCustomDataSet* FDataSet = nullptr;
  rtl::TObject* FControl;
  bool FDetaching = false;  // telling the handler of mdaDetached
};
