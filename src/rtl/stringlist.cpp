#include "rtl/stringlist.h"

#include <algorithm>

#include "rtl/exception.h"
#include "rtl/sysutils.h"

namespace rtl {

// The copy shares the object pointers but never owns them, otherwise both lists would delete the
// same objects.
TStringList::TStringList(const TStringList& other)
    : TObject(), items_(other.items_), ownsObjects_(false), sorted_(other.sorted_),
      caseSensitive_(other.caseSensitive_), duplicates_(other.duplicates_) {}

TStringList& TStringList::operator=(const TStringList& other) {
  if (this != &other) Assign(other);
  return *this;
}

TStringList::~TStringList() { Clear(); }

void TStringList::Check(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
}

void TStringList::FreeObject(TObject* obj) {
  if (ownsObjects_) delete obj;
}

const std::string& TStringList::Strings(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].s;
}

void TStringList::SetString(int index, const std::string& s) {
  Check(index);
  items_[static_cast<std::size_t>(index)].s = s;
}

TObject* TStringList::Objects(int index) const {
  Check(index);
  return items_[static_cast<std::size_t>(index)].obj;
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

// In a sorted list Find picks the position. A refused duplicate also frees obj if the list owns
// its objects, so the caller must not use it afterwards; with Ignore the index of the existing
// item is returned.
int TStringList::AddObject(const std::string& s, TObject* obj) {
  int index = Count();
  if (sorted_) {
    if (Find(s, index)) {
      if (duplicates_ == Duplicates::Ignore) {
        FreeObject(obj);
        return index;
      }
      if (duplicates_ == Duplicates::Error) {
        FreeObject(obj);
        throw EListError("String list does not allow duplicates");
      }
    }
  }
  items_.insert(items_.begin() + index, Item{s, obj});
  return index;
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, TObject* obj) {
  if (sorted_) throw EListError("Operation not allowed on sorted list");
  if (index < 0 || index > Count()) RaiseListIndex(index);
  items_.insert(items_.begin() + index, Item{s, obj});
}

void TStringList::Delete(int index) {
  Check(index);
  TObject* obj = items_[static_cast<std::size_t>(index)].obj;
  items_.erase(items_.begin() + index);
  FreeObject(obj);
}

void TStringList::Clear() {
  // The list is already empty when the objects are deleted, so a destructor that looks at it finds
  // no dying entries.
  std::vector<Item> old;
  old.swap(items_);
  if (ownsObjects_)
    for (Item& i : old) delete i.obj;
}

void TStringList::Exchange(int a, int b) {
  Check(a);
  Check(b);
  std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
}

void TStringList::Assign(const TStringList& other) {
  if (this == &other) return;
  Clear();
  // Only strings and object pointers are taken over; the sort, case and duplicate settings of this
  // list stay as they were.
  items_ = other.items_;
  if (ownsObjects_)
    for (Item& i : items_) i.obj = nullptr;  // objects stay with their owner
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<std::size_t>(i)].s, s) == 0) return i;
  return -1;
}

int TStringList::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<std::size_t>(i)].s;
    std::size_t eq = s.find('=');
    // Items without an equals sign are skipped, and only the part before the first one is the
    // name.
    if (eq != std::string::npos && CompareStrings(s.substr(0, eq), name) == 0) return i;
  }
  return -1;
}

// Binary search that needs a sorted list. On a miss, index is the place where s belongs.
bool TStringList::Find(const std::string& s, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = CompareStrings(items_[static_cast<std::size_t>(mid)].s, s);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // When duplicates are not accepted, any match will do and the search ends here with index
        // at mid. With Accept it goes on to the left for the first match: searching b in a, b, b,
        // c hits 1, then tries 0, and ends with index 1.
        if (duplicates_ != Duplicates::Accept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

std::string TStringList::Names(int index) const {
  const std::string& s = Strings(index);
  std::size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = Strings(index);
  std::size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

std::string TStringList::Values(const std::string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    // An empty value removes the entry, so this method never stores a name with nothing after the
    // equals sign.
    if (i >= 0) Delete(i);
  } else if (i < 0) {
    Add(name + "=" + value);
  } else {
    SetString(i, name + "=" + value);
  }
}

std::string TStringList::Text() const {
  std::size_t n = 0;
  // The extra 2 is the line break added after each item, the last one included.
  for (const Item& i : items_) n += i.s.size() + 2;
  std::string r;
  r.reserve(n);
  for (const Item& i : items_) {
    r += i.s;
    r += "\r\n";
  }
  return r;
}

// CR LF, a lone CR and a lone LF each end one line, and a NUL ends the text. A break at the very
// end adds no empty line: "a\r\n\nb\n" gives a, an empty line and b.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] != '\0') {
    std::size_t start = i;
    while (i < n && text[i] != '\r' && text[i] != '\n' && text[i] != '\0') ++i;
    lines.emplace_back(text, start, i - start);
    if (i < n && text[i] == '\r') ++i;
    if (i < n && text[i] == '\n') ++i;
  }
  return lines;
}

void TStringList::SetText(const std::string& text) {
  Clear();
  // Goes through Add, so a sorted list orders the lines and applies its duplicate rule.
  for (std::string& l : SplitLines(text)) Add(l);
}

std::string TStringList::CommaText() const {
  std::string r;
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = items_[static_cast<std::size_t>(i)].s;
    if (i) r += ',';
    // An empty item among several is written as a pair of quotes.
    bool quote = s.empty() && Count() > 1;
    for (char c : s)
      if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == ',') quote = true;
    if (quote) {
      r += '"';
      for (char c : s) {
        // A quote inside a quoted item is doubled: x"y becomes "x""y", which SetCommaText turns
        // back.
        if (c == '"') r += '"';
        r += c;
      }
      r += '"';
    } else {
      r += s;
    }
  }
  return r;
}

// Blanks separate items just as commas do, so a b gives two items unless quoted. A quoted item
// with no closing quote runs to the end of the text, and characters directly after a closing quote
// are joined to it: "ab"c gives abc.
void TStringList::SetCommaText(const std::string& text) {
  Clear();
  std::size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    while (i < n && static_cast<unsigned char>(text[i]) <= 32) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      while (i < n && text[i] != ',' && static_cast<unsigned char>(text[i]) > 32) item += text[i++];
    } else {
      while (i < n && text[i] != ',' && static_cast<unsigned char>(text[i]) > 32) item += text[i++];
    }
    Add(item);
    skipBlanks();
    if (i < n && text[i] == ',') {
      ++i;
      skipBlanks();
      // A comma at the end stands for one more, empty item: "a," gives a and an empty string.
      if (i >= n) Add("");
    }
  }
}

void TStringList::Sort() {
  // The stable sort keeps items that compare equal in their earlier order.
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return CompareStrings(a.s, b.s) < 0;
  });
}

void TStringList::SetSorted(bool sorted) {
  // Existing items are put in order before the flag makes lookups rely on Find. Switching the flag
  // off leaves the order as it is.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs) {
  caseSensitive_ = cs;
  // The comparison has changed, so the old order may no longer suit Find.
  if (sorted_) Sort();
}

}  // namespace rtl
