// Root object of the run-time library: every class knows its name and the
// names of its ancestors, so code can test "is this a kind of X" by name.
#pragma once

#include <string>

namespace rtl {

// The name of one class and its parent's entry (null for the root).
struct ClassInfo {
  const char* name;
  const ClassInfo* parent;
};

class TObject {
 public:
  virtual ~TObject() = default;

  static const ClassInfo& StaticClass() {
    static const ClassInfo info{"TObject", nullptr};
    return info;
  }
  virtual const ClassInfo& ClassType() const { return StaticClass(); }

  std::string ClassName() const { return ClassType().name; }
  // True when this class or one of its ancestors is called `name`
  // (compared without regard to letter case).
  bool InheritsFrom(const std::string& name) const;
  // The names of this class and its ancestors, this class first.
  std::string ClassParentName() const;
};

// True when the class of `obj` or one of its ancestors is called `name`
// (case-insensitive); false for a null object.
bool IsNameOfClassOrAncestor(const TObject* obj, const std::string& name);

}  // namespace rtl

// Gives a class derived from TObject its own class name entry.
#define RTL_CLASS(Name, Parent)                                            \
 public:                                                                   \
  static const ::rtl::ClassInfo& StaticClass() {                           \
    static const ::rtl::ClassInfo info{#Name, &Parent::StaticClass()};     \
    return info;                                                           \
  }                                                                        \
  const ::rtl::ClassInfo& ClassType() const override { return StaticClass(); }
