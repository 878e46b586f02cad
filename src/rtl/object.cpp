/*
 * Answers class questions by walking the ClassInfo chain from an object's own class up to the
 * root, whose parent is null.
 */
#include "rtl/object.h"



namespace rtl {

namespace {
bool SameAscii(const char* a, const std::string& b) {
  std::size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    char x = a[i], y = b[i];
    // Folds only a to z, so other bytes, accented letters included, must match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return a[i] == 0 && i == b.size();
}
}  // namespace

bool TObject::InheritsFrom(const std::string& name) const {
  for (const ClassInfo* c = &ClassType(); c; c = c->parent)
    if (SameAscii(c->name, name)) return true;
  return false;
}

std::string TObject::ClassParentName() const {
  const ClassInfo* p = ClassType().parent;
  return p ? p->name : "";
}

bool IsNameOfClassOrAncestor(const TObject* obj, const std::string& name) {
  return obj && obj->InheritsFrom(name);
}

}  // namespace rtl
