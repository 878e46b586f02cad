/*
 * Implements ownership for two kinds of parent. A component registers itself with its owner and is
 * deleted by it, while a collection holds its items by unique_ptr and tells derived classes about
 * changes through Changed. In both, an element leaves the list before it is destroyed.
 */
#include "rtl/component.h"

#include <algorithm>

#include "rtl/exception.h"

namespace rtl {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Children go in reverse order of registration. The list is read afresh in each round, because
  // deleting one child may remove others.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    components_.pop_back();
    // With the owner cleared, the child's destructor skips its search of this list.
    c->owner_ = nullptr;
    delete c;
  }
  if (owner_) {
    auto& v = owner_->components_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

int TCollectionItem::Index() const { return collection_ ? collection_->IndexOf(this) : -1; }

std::string TCollectionItem::GetNamePath() const {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

// Changed called from here runs the empty base version, as the derived part is already gone.
TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  return items_[static_cast<std::size_t>(index)].get();
}

TCollectionItem* TCollection::Add() { return AddItem(NewItem()); }

TCollectionItem* TCollection::AddItem(std::unique_ptr<TCollectionItem> item) {
  if (!item) return nullptr;
  // Overwrites the collection the item was constructed with.
  item->collection_ = this;
  items_.push_back(std::move(item));
  Changed();
  return items_.back().get();
}

void TCollection::Delete(int index) {
  if (index < 0 || index >= Count()) RaiseListIndex(index);
  std::unique_ptr<TCollectionItem> gone = std::move(items_[static_cast<std::size_t>(index)]);
  items_.erase(items_.begin() + index);
  gone.reset();
  Changed();
}

void TCollection::Clear() {
  if (items_.empty()) return;
  std::vector<std::unique_ptr<TCollectionItem>> old;
  old.swap(items_);
  old.clear();
  Changed();
}

int TCollection::IndexOf(const TCollectionItem* item) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

}  // namespace rtl
