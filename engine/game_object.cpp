/*
 * Keeps an object's effective active state in step with its own switch, its destroyed flag and its
 * parent. SetActive and OnParentChanged both end in RefreshActive, which caches the result, tells
 * the world about the components and then recurses into the children. Attach registers a component
 * at once but leaves Awake until the object is active in the hierarchy.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <sstream>

#include "engine/ui/event_system.h"
#include "engine/world.h"

namespace tesserae {

GameObject::GameObject(World& world, std::string name_, bool isRect)
    : name(std::move(name_)), world_(world), transform_(this, isRect) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  RefreshActive();
}

void GameObject::Attach(std::unique_ptr<Component> owned) {
  Component* c = owned.get();
  c->gameObject_ = this;
  components_.push_back(std::move(owned));
  world_.Register(c);
  if (!activeInHierarchy_) return;
  c->awoken_ = true;
  c->Awake();
  // Tested again because Awake may have disabled or destroyed the component, or deactivated this
  // object.
  if (c->enabled_ && activeInHierarchy_ && !c->destroyed_) world_.OnComponentActivated(c);
}

void GameObject::OnParentChanged() {
  auto& roots = world_.roots_;
  auto it = std::find(roots.begin(), roots.end(), this);
  if (parent() && it != roots.end()) roots.erase(it);
  // The search result keeps a parentless object from being listed twice.
  if (!parent() && it == roots.end() && !destroyed_) roots.push_back(this);
  RefreshActive();
}

void GameObject::RefreshActive() {
  bool now = activeSelf_ && !destroyed_ && (!parent() || parent()->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  // Stored before any hook runs, so a nested call compares against the new state and the children
  // read it from their parent.
  activeInHierarchy_ = now;
  // Hooks may add or remove components and children: walk copies.
  std::vector<Component*> comps;
  for (auto& c : components_) comps.push_back(c.get());
  if (now) {
    for (Component* c : comps) {
      if (!activeInHierarchy_) break;  // a hook deactivated us again
      if (c->destroyed_) continue;
      if (!c->awoken_) {
        // Set before the call, so a re-entrant refresh cannot wake the component twice.
        c->awoken_ = true;
        c->Awake();
      }
      if (c->enabled_ && activeInHierarchy_) world_.OnComponentActivated(c);
    }
  } else {
    world_.eventSystem().LetGo(this);
    for (Component* c : comps) {
      world_.StopRoutinesOf(c);
      world_.OnComponentDeactivated(c);
    }
  }
  std::vector<Transform*> kids = transform_.children();
  for (Transform* k : kids) k->gameObject->RefreshActive();
}

// With "a/b", "a" must be a direct child; if it has no "b", the next child named "a" is tried. A
// bare "b" checks the direct children first, then searches each subtree in order. Returns null
// when nothing matches.
GameObject* GameObject::Find(const std::string& path) const {
  std::string first = path, rest;
  if (auto slash = path.find('/'); slash != std::string::npos) {
    first = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (Transform* c : transform_.children()) {
    GameObject* o = c->gameObject;
    if (o->name == first) {
      if (rest.empty()) return o;
      if (GameObject* deeper = o->Find(rest)) return deeper;
    }
  }
  if (rest.empty())
    for (Transform* c : transform_.children())
      if (GameObject* deeper = c->gameObject->Find(path)) return deeper;
  return nullptr;
}

}  // namespace tesserae
