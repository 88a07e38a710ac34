// A node of the scene: name, tag, active flag, transform and components. Objects are
// owned by their world; pointers stay valid until the end of the frame in which the
// object is destroyed. Templates (prefabs) are plain builder functions that return a
// new object.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/transform.h"

namespace tesserae {

class World;

class GameObject {
 public:
  GameObject(World& world, std::string name, bool isRect);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  std::string name;
  std::string tag;

  World& world() const { return world_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const { return transform_.parent() ? transform_.parent()->gameObject : nullptr; }
  void SetParent(GameObject* p, bool worldPositionStays = true) {
    transform_.SetParent(p ? &p->transform() : nullptr, worldPositionStays);
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  // True from the Destroy call on; the object is freed at the end of that frame.
  bool destroyed() const { return destroyed_ || pendingDestroy_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed()) out.push_back(t);
    return out;
  }
  // Depth first, this object first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->gameObject->template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (Transform* c : transform_.children()) c->gameObject->GetComponentsInChildren<T>(out, includeInactive);
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->parent())
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // A direct or deeper child by name ("a/b" walks a path).
  GameObject* Find(const std::string& path) const;

 private:
  friend class World;
  friend class Transform;
  void Attach(std::unique_ptr<Component> c);
  void OnParentChanged();
  void RefreshActive();  // recomputes activeInHierarchy for this subtree and fires hooks

  World& world_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyed_ = false;
  bool pendingDestroy_ = false;
};

}  // namespace tesserae
