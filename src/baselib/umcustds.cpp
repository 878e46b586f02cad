/*
 * Drives a cursor, bookmarks and observers over storage that a concrete class supplies through the
 * Do... methods. Cursor moves ask the storage for a position, read back where it really stands and
 * derive Eof and Bof from the difference. Row operations check the state, call the storage,
 * refresh FPosition, and then adjust bookmarks and notify where needed. Sorting and searching move
 * this same cursor from row to row and leave comparing to the event handlers. A set and its
 * observers point at each other, and TMDataInterface::SetDataSet changes both ends together.
 */
#include "baselib/umcustds.h"

#include <algorithm>
#include <exception>

#include "baselib/mdterror.h"
#include "rtl/scope_guard.h"

// ---- TMCustomDataSet: life, state and checks ----

TMCustomDataSet::TMCustomDataSet(rtl::TComponent* owner)
    : rtl::TComponent(owner), FFields(std::make_unique<TMFields>(this)) {}

// Observers leave first, while FFields still exists for a handler that looks at the set.
// ForgetActive also calls into FFields, so the reset has to come last.
TMCustomDataSet::~TMCustomDataSet() {
  DetachInterfaces();
  FBookmarks.Clear();
  ForgetActive();
  FFields.reset();
}

void TMCustomDataSet::ForgetActive() {
  FBookmarks.Clear();
  FActive = false;
  FPosition = -1;
  FFields->ResetDSIndexes();
}

void TMCustomDataSet::RaiseStateError(int code) { throw EMDataError(code, ""); }

void TMCustomDataSet::SetData(void*) { throw EMDataError(346, ClassName()); }

void TMCustomDataSet::SetActive(bool active) {
  if (active == FActive) return;
  if (active) {
    FFields->ResetDSIndexes();
    {
      // A raise from DoActivate or SetDSIndexes leaves the set closed, with FActive still false
      // and the fields unbound again.
      rtl::OnFailure reset([this] { FFields->ResetDSIndexes(); });
      DoActivate();
      FFields->SetDSIndexes();
    }
    FActive = true;
    // First does nothing until FActive is set. It runs before mdaOpened, so a handler of that
    // action finds the cursor already placed: on row 0, or at -1 with both flags true when there
    // are no rows.
    First();
    NotifyInterfaces(mdaOpened, 0);
    return;
  }
  FBookmarks.Clear();
  // Cleared before the observers are told, so during mdaClosed GetCount answers 0 and GetPosition
  // -1, although DoDeactivate has not run yet.
  FActive = false;
  FPosition = -1;
  try {
    NotifyInterfaces(mdaClosed, 0);
  } catch (const std::exception&) {
    // An observer's failure does not keep the set open.
  }
  FFields->ResetDSIndexes();
  {
    rtl::OnFailure reset([this] { FFields->ResetDSIndexes(); });
    DoDeactivate();
  }
  FFields->ResetDSIndexes();
  FEof = true;
  FBof = true;
}

// ---- cursor ----

int TMCustomDataSet::GetPosition() const {
  if (!FActive || GetIsEmpty()) return -1;
  return FPosition;
}

void TMCustomDataSet::SetPosition(int n) {
  const int old = GetPosition();
  if (n == old || !FActive || GetIsEmpty()) return;
  // Runs after a successful move and after a raise, since the storage may have moved before
  // failing. The notification depends on where the cursor ended, not on n: asked for 12 among 10
  // rows, a clamping storage stops at 9, and observers hear of it only if the cursor was not on 9
  // before.
  auto settle = [this, old] {
    ReapplyPosition();
    if (GetPosition() != old) NotifyInterfaces(mdaPositionChanged, 0);
  };
  {
    rtl::OnFailure failed(settle);
    DoSetPosition(n);
  }
  settle();
}

void TMCustomDataSet::First() {
  if (!FActive) return;
  SetPosition(0);
  // In a set without rows the position is -1, so both flags become true; on row 0 both become
  // false.
  FBof = FEof = GetPosition() != 0;
}

void TMCustomDataSet::Next() {
  if (!FActive || FEof) return;
  // The end is found by trying to pass it. On row 4 of 5 the target is 5, the storage stays on 4,
  // and the mismatch sets FEof; standing on the last row alone does not.
  const int target = GetPosition() + 1;
  SetPosition(target);
  if (GetPosition() != target) FEof = true;
}

void TMCustomDataSet::Prior() {
  if (!FActive || FBof) return;
  const int target = GetPosition() - 1;
  SetPosition(target);
  if (GetPosition() != target) FBof = true;
}

void TMCustomDataSet::Last() {
  const int count = GetCount();
  SetPosition(count - 1);
  FBof = FEof = count == 0 || GetPosition() != count - 1;
}

void TMCustomDataSet::MoveBy(int distance) {
  if (!FActive || FEof || FBof || distance == 0) return;
  const int target = GetPosition() + distance;
  SetPosition(target);
  const int p = GetPosition();
  // From row 3 of 5, a distance of 4 aims at 7 and stops at 4, so FEof is set; a distance of -5
  // aims at -2 and stops at 0, so FBof is set.
  FEof = p < target;
  FBof = p > target;
}

// ---- row operations ----

void TMCustomDataSet::Insert() {
  CheckActive();
  CheckNotReadOnly();
  {
    rtl::OnFailure reapply([this] { ReapplyPosition(); });
    DoInsert();
  }
  ReapplyPosition();
  // The new row has taken the cursor's position, so bookmarks there and above move up by one. This
  // relies on the refreshed FPosition.
  MoveBookmarks(GetPosition(), true);
  NotifyInterfaces(mdaRowInserted, 0);
}

// Asks the virtual CheckCanModify, which a concrete class may redefine, where Insert asks
// CheckNotReadOnly. No bookmark needs moving because the new row comes after the others.
void TMCustomDataSet::Append() {
  CheckActive();
  CheckCanModify();
  {
    rtl::OnFailure reapply([this] { ReapplyPosition(); });
    DoAppend();
  }
  ReapplyPosition();
  NotifyInterfaces(mdaRowInserted, 0);
}

void TMCustomDataSet::InsertData(void* data) {
  Insert();
  SetData(data);
}

void TMCustomDataSet::AppendData(void* data) {
  Append();
  SetData(data);
}

void TMCustomDataSet::DeleteCurrentRow() {
  const int old = GetPosition();
  // The row's own bookmark must go before the shift below, which would otherwise carry it to old -
  // 1 and mark the wrong row.
  SetBookmark(false);
  {
    rtl::OnFailure reapply([this] { ReapplyPosition(); });
    DoDelete();
  }
  ReapplyPosition();
  if (GetPosition() == -1) FBof = FEof = true;
  MoveBookmarks(old, false);
  NotifyInterfaces(mdaRowDeleted, 0);
}

void TMCustomDataSet::Delete() {
  CheckActive();
  CheckNotReadOnly();
  CheckNotEmpty();
  DeleteCurrentRow();
}

void TMCustomDataSet::Clear() {
  CheckActive();
  CheckNotReadOnly();
  if (GetIsEmpty()) return;
  // With nobody to tell, no bookmark to move and no user data to hand out,
  // the storage may drop every row at once.
  if (!HasInterfaces() && FBookmarks.GetCount() == 0 && !OnDeleteData && DoClearRows()) {
    ReapplyPosition();
    FBof = FEof = true;
    return;
  }
  // The slow way deletes row by row, so each row gets its own notification between the begin and
  // end of the update. The loop ends only when the position becomes -1, so a concrete DoDelete
  // must really remove a row.
  BeginUpdate();
  {
    rtl::OnFailure end([this] { EndUpdate(); });
    while (GetPosition() != -1) DeleteCurrentRow();
    FBof = FEof = true;
  }
  EndUpdate();
}

void TMCustomDataSet::Exchange(int target) {
  CheckActive();
  CheckNotReadOnly();
  CheckNotEmpty();
  const int count = GetCount();
  if (target < 0) target = 0;
  if (target > count - 1) target = count - 1;
  const int start = GetPosition();
  if (target == start) return;
  BeginUpdate();
  {
    rtl::OnFailure end([this] {
      ReapplyPosition();
      EndUpdate();
    });
    // Both flags are read before the rows swap. With row 1 marked and row 4 not, exchanging them
    // leaves 4 marked and 1 unmarked.
    const bool startMarked = IsPositionBookmarked(start);
    SetPosition(target);
    const bool targetMarked = IsPositionBookmarked(target);
    // DoExchange swaps the current row with the one given, so the cursor is put on target first
    // and start is passed as the other row.
    DoExchange(start);
    ReapplyPosition();
    // The flags go with their rows.
    SetBookmarkAt(target, startMarked);
    SetBookmarkAt(start, targetMarked);
  }
  EndUpdate();
}

// ---- bookmarks ----

void TMCustomDataSet::SetBookmarkAt(int position, bool on) {
  if (on)
    FBookmarks.Add(position);
  else
    FBookmarks.Remove(position);
}

void TMCustomDataSet::SetBookmark(bool on) {
  CheckActive();
  CheckNotEmpty();
  const int p = GetPosition();
  if (IsPositionBookmarked(p) == on) return;
  SetBookmarkAt(p, on);
  NotifyInterfaces(mdaBookmarkChanged, p);
}

bool TMCustomDataSet::GetBookmark() const {
  if (!FActive || GetIsEmpty()) return false;
  return IsPositionBookmarked(GetPosition());
}

// Takes out the bookmarks at or above position and puts them back one higher or lower. With 2, 4
// and 5 marked, an insert at 4 gives 2, 5 and 6. For a delete, the bookmark of the removed row
// must already be gone.
void TMCustomDataSet::MoveBookmarks(int position, bool inserted) {
  std::vector<int> moved;
  int v = 0;
  if (!FBookmarks.GetLast(v) || v < position) return;
  for (int i = FBookmarks.GetCount() - 1; i >= 0 && FBookmarks.GetValues(i) >= position; --i) {
    moved.push_back(FBookmarks.GetValues(i));
    FBookmarks.Delete(i);
  }
  // `moved` runs from the highest down: an insert adds them in that order,
  // a delete from the lowest up.
  if (inserted) {
    for (int m : moved) FBookmarks.Add(m + 1);
  } else {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) FBookmarks.Add(*it - 1);
  }
}

bool TMCustomDataSet::GotoFirstBookmark() {
  if (!FActive || GetIsEmpty()) return false;
  int b = 0;
  if (!FBookmarks.GetFirst(b)) return false;
  SetPosition(b);
  if (GetPosition() == b) return true;
  // The cursor could not reach this bookmark, so it is dropped. The answer is false even if others
  // remain; a further call tries the next one.
  FBookmarks.Remove(b);
  return false;
}

bool TMCustomDataSet::GotoNextBookmark() {
  if (!FActive || GetIsEmpty()) return false;
  int b = GetPosition();
  if (!FBookmarks.GetNext(b)) return false;
  SetPosition(b);
  if (GetPosition() == b) return true;
  FBookmarks.Remove(b);
  return false;
}

// ---- sorting and searching ----

void TMCustomDataSet::DoSortCacheValue(int i) {
  SetPosition(i);
  OnCacheCurrentValue(this);
}

int TMCustomDataSet::DoSortCompareValues(int i) {
  SetPosition(i);
  // A handler that leaves the result alone counts as equal. The sign tells which way to go on: 1
  // means the reference lies further up, -1 further down.
  TMDSCompareResult r = mcrEqual;
  OnCompareCurrentValue(this, r);
  switch (r) {
    case mcrLess: return 1;
    case mcrEqual: return 0;
    case mcrGreater: return -1;
  }
  return 0;
}

// Leaves the bookmarks where they are, which is why QuickSort clears them first. Equal or
// out-of-range indexes are ignored.
void TMCustomDataSet::DoSortExchange(int a, int b) {
  const int count = GetCount();
  if (a == b || a < 0 || b < 0 || a >= count || b >= count) return;
  SetPosition(a);
  DoExchange(b);
  ReapplyPosition();
}

// Partitions around the middle row, with j climbing from the left and i descending from the right,
// then recurses into both parts. For 3, 1, 2 the pivot is 1; swapping rows 0 and 1 gives 1, 3, 2,
// and the range 1 to 2 is sorted next.
void TMCustomDataSet::DoSortRange(int left, int right) {
  int pivot = (left + right) / 2;
  int i = right;
  int j = left;
  do {
    DoSortCacheValue(pivot);
    while (j != pivot && DoSortCompareValues(j) > 0) ++j;
    while (i != pivot && DoSortCompareValues(i) < 0) --i;
    if (i >= j) {
      // The pivot index follows the pivot row.
      if (pivot == j)
        pivot = i;
      else if (pivot == i)
        pivot = j;
      if (i != j) DoSortExchange(j, i);
      --i;
      ++j;
    }
  } while (i >= j);
  if (left < i) DoSortRange(left, i);
  if (j < right) DoSortRange(j, right);
  // Ranges finish from left to right, so the figure never falls. Ten rows end at 9 * 100 / 10 =
  // 90, not 100.
  if (OnProgress) OnProgress(this, right * 100 / GetCount());
}

void TMCustomDataSet::QuickSort() {
  CheckActive();
  CheckNotReadOnly();
  if (GetIsEmpty()) return;
  if (!OnCacheCurrentValue || !OnCompareCurrentValue) throw EMDataError(347, "");
  BeginUpdate();
  {
    rtl::OnFailure end([this] {
      ReapplyPosition();
      EndUpdate();
    });
    FBookmarks.Clear();
    DoSortRange(0, GetCount() - 1);
    SetPosition(0);
  }
  EndUpdate();
}

// Steps through the rows with a halving step that never drops below 1, until a row is equal or the
// reference falls between two neighbours. For 10, 20 up to 70 and reference 55, it visits rows 3,
// 4 and 5; row 5 is greater and row 4 was the previous one, so it answers 1 on row 5. Among
// several equal rows it stops at the first one it meets.
int TMCustomDataSet::QuickFind() {
  CheckActive();
  if (GetIsEmpty()) return -1;
  if (!OnCompareCurrentValue) throw EMDataError(348, "");
  const int count = GetCount();
  int step = count / 2;
  int pos = step;
  int prev = -1;
  int result = 0;
  BeginScrollUpdate();
  {
    rtl::OnFailure end([this] { EndScrollUpdate(); });
    for (;;) {
      const int c = DoSortCompareValues(pos);
      if (c == 0) {
        result = 0;
        break;
      }
      step = std::max(step / 2, 1);
      if (c < 0) {  // the row is greater than the reference
        if (pos - step == prev) {
          result = 1;
          break;
        }
        prev = pos;
        pos -= step;
        if (pos < 0) {
          pos = 0;
          result = 1;
          break;
        }
      } else {  // the row is less than the reference
        if (pos + step == prev) {
          result = -1;
          break;
        }
        prev = pos;
        pos += step;
        if (pos > count - 1) {
          pos = count - 1;
          result = -1;
          break;
        }
      }
    }
  }
  EndScrollUpdate();
  // Must follow EndScrollUpdate, which puts the cursor back where the search began and would undo
  // this move.
  SetPosition(pos);
  return result;
}

// ---- observers ----

void TMCustomDataSet::BeginScrollUpdate() {
  FScrollStack.Add(GetPosition());
  NotifyInterfaces(mdaScrollUpdate, 0);
}

// Begin and end calls nest, the last saved position being restored first. Without a saved one the
// cursor stays put, but the observers are still told.
void TMCustomDataSet::EndScrollUpdate() {
  int p = GetPosition();
  if (!FScrollStack.GetIsEmpty()) {
    const int last = FScrollStack.GetCount() - 1;
    p = FScrollStack.GetValues(last);
    FScrollStack.Delete(last);
  }
  {
    rtl::OnFailure notify([this] { NotifyInterfaces(mdaScrollUpdate, 0); });
    SetPosition(p);
  }
  NotifyInterfaces(mdaScrollUpdate, 0);
}

void TMCustomDataSet::NotifyInterfaces(TMDataInterfaceAction action, int param) {
  if (FInterfaces.empty()) return;
  // An observer may detach itself (or others) while being told.
  const std::vector<TMDataInterface*> snapshot = FInterfaces;
  for (TMDataInterface* i : snapshot) {
    // The pointer is looked up in the live list before it is used, since an earlier handler may
    // have destroyed that observer. Observers attached during the round are not told of this
    // action.
    if (std::find(FInterfaces.begin(), FInterfaces.end(), i) != FInterfaces.end()) i->NotifyOwner(this, action, param);
  }
}

void TMCustomDataSet::DetachInterfaces() {
  // The list shrinks because SetDataSet(nullptr) erases the observer from it. Taking the last
  // entry afresh on each pass allows for handlers that detach other observers.
  while (!FInterfaces.empty()) {
    try {
      FInterfaces.back()->SetDataSet(nullptr);
    } catch (...) {
      // A failing handler does not keep its observer on a set going away.
    }
  }
}

// ---- copying values ----

namespace {
// The source's type picks the pair of accessors. Null is handled first, so that it arrives as null
// and not as some value of that type.
void CopyValue(const TMField& from, TMField& to) {
  if (from.GetIsNull()) {
    to.SetNull();
    return;
  }
  switch (from.DataType()) {
    case mftString: to.SetAsString(from.GetAsString()); break;
    case mftInteger: to.SetAsInteger(from.GetAsInteger()); break;
    case mftFloat: to.SetAsFloat(from.GetAsFloat()); break;
    case mftExtended: to.SetAsExtended(from.GetAsExtended()); break;
    case mftDateTime: to.SetAsDateTime(from.GetAsDateTime()); break;
  }
}
}  // namespace

void TMCustomDataSet::CopyFieldValuesByName(const TMCustomDataSet& source) {
  const TMFields& from = source.Fields();
  for (int i = 0; i < from.Count(); ++i) {
    const TMField* f = from.GetFields(i);
    if (TMField* to = FindField(f->FieldName())) CopyValue(*f, *to);
  }
}

void TMCustomDataSet::CopyFieldValuesByIndex(const TMCustomDataSet& source) {
  const int n = std::min(source.Fields().Count(), FFields->Count());
  for (int i = 0; i < n; ++i) CopyValue(*source.Fields().GetFields(i), *FFields->GetFields(i));
}

// ---- TMDataInterface ----

TMDataInterface::TMDataInterface(rtl::TComponent* owner, rtl::TObject* control)
    : rtl::TComponent(owner), FControl(control) {}

// An exception leaving a destructor would end the program. By the time the handler's exception
// arrives here, the observer is already off the set's list.
TMDataInterface::~TMDataInterface() {
  try {
    SetDataSet(nullptr);
  } catch (const std::exception&) {
  }
}

void TMDataInterface::SetDataSet(TMCustomDataSet* ds) {
  // While the mdaDetached handler runs, a nested call returns at once, so the handler cannot start
  // a second detach or attach to another set.
  if (ds == FDataSet || FDetaching) return;
  if (TMCustomDataSet* old = FDataSet) {
    // The observer hears of the detaching while still attached, so that it
    // may read the set a last time; it leaves the set's list whatever the
    // handler does.
    auto leave = [this, old] {
      auto& list = old->FInterfaces;
      list.erase(std::remove(list.begin(), list.end(), this), list.end());
      FDataSet = nullptr;
      FDetaching = false;
    };
    FDetaching = true;
    {
      rtl::OnFailure left(leave);
      if (OnNotify) OnNotify(this, mdaDetached, 0);
    }
    leave();
  }
  if (ds) {
    // Both ends are linked before mdaAttached, so the handler can already use the set. If the
    // earlier mdaDetached handler raised, this point is not reached and the observer stays without
    // a set.
    FDataSet = ds;
    ds->FInterfaces.push_back(this);
    if (OnNotify) OnNotify(this, mdaAttached, 0);
  }
}

void TMDataInterface::NotifyOwner(TMCustomDataSet* ds, TMDataInterfaceAction action, int param) {
  if (ds == FDataSet && OnNotify) OnNotify(this, action, param);
}

TMField* TMDataInterface::UsableField(const std::string& name, bool forWriting) const {
  if (!FDataSet || !FDataSet->Active() || FDataSet->GetIsEmpty()) return nullptr;
  if (forWriting && FDataSet->GetReadOnly()) return nullptr;
  // FindField makes an unknown name a null here, where FieldByName would raise 337. The callers
  // then answer an empty string or do nothing.
  return FDataSet->FindField(name);
}

std::string TMDataInterface::GetEditText(const std::string& name) {
  TMField* f = UsableField(name, false);
  return f ? f->GetEditText() : std::string();
}

std::string TMDataInterface::GetDisplayText(const std::string& name) {
  TMField* f = UsableField(name, false);
  return f ? f->GetDisplayText() : std::string();
}

void TMDataInterface::SetEditText(const std::string& name, const std::string& text) {
  if (TMField* f = UsableField(name, true)) f->SetEditText(text);
}

// Without a usable field, strings and rows keep what the caller put in them, so they need sensible
// values beforehand.
void TMDataInterface::GetDropList(const std::string& name, rtl::TStringList& strings, int& rows) {
  if (TMField* f = UsableField(name, false)) f->GetDropList(strings, rows);
}

void TMDataInterface::SetFromDropList(const std::string& name, const std::string& text, int pos) {
  if (TMField* f = UsableField(name, true)) f->SetFromDropList(text, pos);
}

void TMDataInterface::SetFromDateTimeEditor(const std::string& name, TMDateTime d) {
  if (TMField* f = UsableField(name, true)) f->SetFromDateTimeEditor(d);
}

void TMDataInterface::PrepareCalendar(const std::string& name, TMCalendarData& data) {
  if (TMField* f = UsableField(name, false)) f->PrepareCalendar(data);
}

void TMDataInterface::RiseBtnClickEvent(const std::string& name, bool& down) {
  if (TMField* f = UsableField(name, true)) f->RiseBtnClickEvent(down);
}
