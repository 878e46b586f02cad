// A list of strings, each with an optional object, as the driver's
// framework uses it: text splitting and joining, name=value entries,
// sorting and case-insensitive search.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace rtl {

enum class Duplicates { Ignore, Accept, Error };

class TStringList : public TObject {
  RTL_CLASS(TStringList, TObject)
 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  TStringList(const TStringList& other);
  TStringList& operator=(const TStringList& other);
  ~TStringList() override;

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }

  // Access by index; an index outside the list raises EListError.
  const std::string& Strings(int index) const;
  void SetString(int index, const std::string& s);
  const std::string& operator[](int index) const { return Strings(index); }
  TObject* Objects(int index) const;

  // Appends (or inserts in order when sorted); answers the index.
  int Add(const std::string& s);
  int AddObject(const std::string& s, TObject* obj);
  void Insert(int index, const std::string& s);
  void InsertObject(int index, const std::string& s, TObject* obj);
  void Delete(int index);
  void Clear();
  void Exchange(int a, int b);
  void Assign(const TStringList& other);  // strings and object pointers, not ownership

  // Case-insensitive (locale) unless CaseSensitive; binary search when sorted.
  int IndexOf(const std::string& s) const;
  int IndexOfName(const std::string& name) const;
  // Sorted lists: finds s or the place where it would go.
  bool Find(const std::string& s, int& index) const;

  // name=value entries.
  std::string Names(int index) const;
  std::string ValueFromIndex(int index) const;
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);

  // Every string followed by CR LF.
  std::string Text() const;
  // Splits at CR LF, CR or LF (a NUL ends the text); a final line break
  // adds no empty string.
  void SetText(const std::string& text);
  // Strings joined with the delimiter, quoted when they hold blanks,
  // quotes or the delimiter.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);

  void Sort();
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool cs);
  void SetDuplicates(Duplicates d) { duplicates_ = d; }
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool owns) { ownsObjects_ = owns; }
  void SetCapacity(int capacity) { items_.reserve(capacity > 0 ? capacity : 0); }
  int Capacity() const { return static_cast<int>(items_.capacity()); }

  // Compares two strings the way this list orders and searches them.
  int CompareStrings(const std::string& a, const std::string& b) const;

 private:
  struct Item {
    std::string s;
    TObject* obj;
  };
  void Check(int index) const;
  void FreeObject(TObject* obj);

  std::vector<Item> items_;
  bool ownsObjects_ = false;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  Duplicates duplicates_ = Duplicates::Ignore;
};

// Splits a text into lines the way a string list splits its text.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace rtl
