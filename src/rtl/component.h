// Component and collection basics: a component has a name and an owner that
// destroys it; a collection owns its items, each knowing its index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/object.h"

namespace rtl {

class TComponent : public TObject {
  RTL_CLASS(TComponent, TObject)
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  virtual void SetName(const std::string& name) { name_ = name; }
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_.at(static_cast<std::size_t>(index)); }

  // Called by the destructors of derived classes before they tear down
  // their own state (a closing file flushes here).
  virtual void BeforeDestruction() {}

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<TComponent*> components_;  // owned: destroyed with this component
};

class TCollection;

class TCollectionItem : public TObject {
  RTL_CLASS(TCollectionItem, TObject)
 public:
  explicit TCollectionItem(TCollection* collection) : collection_(collection) {}
  TCollection* Collection() const { return collection_; }
  int Index() const;
  virtual std::string GetDisplayName() const { return ClassName(); }
  virtual std::string GetNamePath() const;

 private:
  friend class TCollection;
  TCollection* collection_;
};

class TCollection : public TObject {
  RTL_CLASS(TCollection, TObject)
 public:
  TCollection() = default;
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* Items(int index) const;
  // Creates a new item at the end (NewItem decides its class).
  TCollectionItem* Add();
  // Takes ownership of an item made by the caller.
  TCollectionItem* AddItem(std::unique_ptr<TCollectionItem> item);
  void Delete(int index);
  void Clear();
  int IndexOf(const TCollectionItem* item) const;
  virtual TObject* GetOwner() const { return nullptr; }
  virtual std::string GetNamePath() const { return ClassName(); }

 protected:
  virtual std::unique_ptr<TCollectionItem> NewItem() {
    return std::make_unique<TCollectionItem>(this);
  }
  // Hook after the items changed (added, deleted).
  virtual void Changed() {}

 private:
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

}  // namespace rtl
