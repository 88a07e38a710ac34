/*
 * Turns the frame's mouse or touch input into calls on UI components and on world targets. Process
 * lays out the UI, serves the world targets, then steps each pointer through PressPointer,
 * MovePointer and ReleasePointer, whose state lives in pointers_ between frames. A handler may
 * destroy objects while it runs, so pointer handlers are called through Send, and LetGo clears an
 * object from the pointers and marks it gone in every Send under way.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <utility>

#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace tesserae {

// Climbs from the object to the nearest one with an enabled component of type T, so a press on a
// label inside a button finds the button. Null in gives null out.
template <class T>
GameObject* FindEventHandler(GameObject* object) {
  for (GameObject* o = object; o; o = o->parent())
    for (auto& c : o->components())
      if (!c->destroyed() && c->isActiveAndEnabled() && dynamic_cast<T*>(c.get())) return o;
  return nullptr;
}

// Calls f on each enabled T of the object and returns whether the object is still there
// afterwards; a null object gives false. The handlers are gathered first, because a call may
// change the component list.
template <class T, class F>
bool EventSystem::Send(GameObject* o, F&& f) {
  if (!o) return false;
  std::vector<T*> handlers;
  for (auto& c : o->components())
    if (auto* h = dynamic_cast<T*>(c.get()); h && c->isActiveAndEnabled()) handlers.push_back(h);
  sending_.push_back({o, false});
  // An index, not a reference: a handler can start another Send, which may move the entries of
  // sending_ as it grows.
  size_t depth = sending_.size();
  for (T* h : handlers) {
    f(h);
    if (sending_[depth - 1].gone) break;  // the rest of the handlers may be freed
  }
  bool kept = !sending_[depth - 1].gone;
  sending_.pop_back();
  return kept;
}

// Makes every stored use of the object harmless to follow: sends stop after the current handler,
// and pointers lose their press, click or drag on it. The count lets PressPointer notice that
// something went, without touching a pointer that may be stale.
void EventSystem::LetGo(const GameObject* object) {
  ++letGos_;
  for (Sending& s : sending_)
    if (s.object == object) s.gone = true;
  for (PointerEventData& p : pointers_) {
    if (p.pointerEnter == object) p.pointerEnter = nullptr;
    if (p.pointerPress == object) {
      p.pointerPress = nullptr;
      p.eligibleForClick = false;
    }
    if (p.pointerDrag == object) {
      p.pointerDrag = nullptr;
      p.dragging = false;
    }
  }
}

namespace {

// Parents come before their children and siblings in order, so a later entry is drawn over an
// earlier one. An inactive object cuts off its whole branch.
void Walk(GameObject* o, std::vector<Graphic*>& out) {
  if (!o->activeInHierarchy()) return;
  for (auto& c : o->components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
  for (Transform* k : o->transform().children()) Walk(k->gameObject, out);
}
}  // namespace

void EventSystem::CollectGraphics(std::vector<Graphic*>& out) {
  // Draw order: canvases by sorting order (stable), then depth first in each.
  std::vector<std::pair<int, GameObject*>> canvases;
  // A Canvas is looked for on root objects alone; one further down does not change the order.
  for (GameObject* r : world_.roots())
    if (r->activeInHierarchy())
      if (auto* c = r->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) canvases.push_back({c->sortingOrder, r});
  std::stable_sort(canvases.begin(), canvases.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [order, root] : canvases) Walk(root, out);
}

// Goes through the draw order backwards, so the first hit is the topmost graphic, which is the one
// callers use.
std::vector<GameObject*> EventSystem::RaycastAll(Vec2 p) {
  std::vector<Graphic*> graphics;
  CollectGraphics(graphics);
  std::vector<GameObject*> hits;
  for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget || !g->BlocksRaycasts()) continue;
    if (g->Raycast(p)) hits.push_back(g->gameObject());
  }
  return hits;
}

GameObject* EventSystem::ClickTargetAt(Vec2 p) {
  auto hits = RaycastAll(p);
  return hits.empty() ? nullptr : FindEventHandler<IPointerClickHandler>(hits.front());
}

// The id is ignored: the answer is for the primary pointer.
bool EventSystem::IsPointerOverGameObject(int) { return !RaycastAll(PrimaryPointerPosition()).empty(); }

Vec2 EventSystem::PrimaryPointerPosition() const {
  const Input& in = world_.input;
  if (world_.application.isMobilePlatform) {
    if (in.touchCount() > 0) return in.GetTouch(0).position;
    // With no touch this frame, the first pointer still kept gives its last position.
    for (auto& p : pointers_) return p.position;
    return in.mousePosition;
  }
  return in.mousePosition;
}

void EventSystem::RegisterWorldTarget(IWorldPointerTarget* t) {
  if (std::find(worldTargets_.begin(), worldTargets_.end(), t) == worldTargets_.end()) worldTargets_.push_back(t);
}

void EventSystem::UnregisterWorldTarget(IWorldPointerTarget* t) {
  std::erase(worldTargets_, t);
  // The presses hold the bare target pointer, so they must go with the registration.
  std::erase_if(worldPresses_, [t](const WorldPress& w) { return w.target == t; });
}

// Finds the pointer's entry or adds one. The reference is into pointers_, so do not keep it past a
// call that adds or removes entries.
PointerEventData& EventSystem::PointerFor(int id) {
  for (auto& p : pointers_)
    if (p.pointerId == id) return p;
  pointers_.push_back({});
  pointers_.back().pointerId = id;
  return pointers_.back();
}

void EventSystem::PressPointer(PointerEventData& p) {
  auto hits = RaycastAll(p.position);
  GameObject* top = hits.empty() ? nullptr : hits.front();
  p.pointerEnter = top;
  p.pressPosition = p.position;
  p.eligibleForClick = true;
  p.dragging = false;
  p.delta = {};
  GameObject* down = FindEventHandler<IPointerDownHandler>(top);
  // Compared after the down call: any change means that top and hits may name destroyed objects,
  // so the raycast is done again.
  unsigned letGos = letGos_;
  if (down && !Send<IPointerDownHandler>(down, [&](auto* h) { h->OnPointerDown(p); })) down = nullptr;
  if (letGos != letGos_) {
    // The down handler closed something: what was under the pointer may be gone.
    hits = RaycastAll(p.position);
    top = hits.empty() ? nullptr : hits.front();
    p.pointerEnter = top;
  }
  // The press goes to the down handler if there is one and it outlived its call, else to the
  // nearest click handler, so an object with only a click handler can still be clicked.
  p.pointerPress = down ? down : FindEventHandler<IPointerClickHandler>(top);
  // Looked up apart from the press: for a button in a scroll view, the button takes the press and
  // the view the drag.
  p.pointerDrag = FindEventHandler<IDragHandler>(top);
  if (p.pointerDrag)
    Send<IInitializePotentialDragHandler>(p.pointerDrag, [&](auto* h) { h->OnInitializePotentialDrag(p); });
}

void EventSystem::MovePointer(PointerEventData& p) {
  if (!p.pointerDrag) return;
  // Measured from where the press began, not from the last frame, so slow movement adds up: at 4
  // pixels a frame, a threshold of 10 is passed on the third.
  if (!p.dragging && Vec2::Distance(p.position, p.pressPosition) >= pixelDragThreshold) {
    Send<IBeginDragHandler>(p.pointerDrag, [&](auto* h) { h->OnBeginDrag(p); });
    p.dragging = true;
    // A drag takes the press away from a button under it.
    if (p.pointerPress && p.pointerPress != p.pointerDrag) {
      Send<IPointerUpHandler>(p.pointerPress, [&](auto* h) { h->OnPointerUp(p); });
      p.eligibleForClick = false;
      p.pointerPress = nullptr;
    }
  }
  // The drag target is tested again, because the begin or up handler may have led to its being let
  // go.
  if (p.dragging && (p.delta.x != 0 || p.delta.y != 0) && p.pointerDrag)
    Send<IDragHandler>(p.pointerDrag, [&](auto* h) { h->OnDrag(p); });
}

// The order is up, click, end of drag. Each step reads the pointer's fields anew, since LetGo may
// have cleared them during the step before.
void EventSystem::ReleasePointer(PointerEventData& p) {
  if (p.pointerPress) Send<IPointerUpHandler>(p.pointerPress, [&](auto* h) { h->OnPointerUp(p); });
  // Raycast after the up: its handler may have destroyed what was under the pointer.
  auto hits = RaycastAll(p.position);
  GameObject* top = hits.empty() ? nullptr : hits.front();
  GameObject* click = FindEventHandler<IPointerClickHandler>(top);
  // A click needs the release to lead to the same object that took the press, though the graphic
  // hit may be another of its children.
  if (p.pointerPress && p.pointerPress == click && p.eligibleForClick)
    Send<IPointerClickHandler>(click, [&](auto* h) { h->OnPointerClick(p); });
  if (p.pointerDrag && p.dragging) Send<IEndDragHandler>(p.pointerDrag, [&](auto* h) { h->OnEndDrag(p); });
  p.pointerPress = nullptr;
  p.pointerDrag = nullptr;
  p.dragging = false;
  p.eligibleForClick = false;
}

// Gives each world target its down, over and up calls for the primary pointer. No UI raycast is
// made here, so a target under the UI is asked all the same.
void EventSystem::ProcessWorldTargets() {
  if (worldTargets_.empty()) return;
  const Input& in = world_.input;
  bool mobile = world_.application.isMobilePlatform;
  bool pressed, released, present;
  Vec2 pos;
  if (mobile) {
    // The first finger stands for the mouse, as a touch screen's mouse emulation does.
    present = in.touchCount() > 0;
    pos = present ? in.GetTouch(0).position : Vec2{};
    pressed = present && in.GetTouch(0).phase == TouchPhase::Began;
    released = present && (in.GetTouch(0).phase == TouchPhase::Ended || in.GetTouch(0).phase == TouchPhase::Canceled);
  } else {
    present = true;
    pos = in.mousePosition;
    pressed = in.GetMouseButtonDown(0);
    released = in.GetMouseButtonUp(0);
  }
  // A copy, because callbacks may register or unregister targets during the loop.
  std::vector<IWorldPointerTarget*> targets = worldTargets_;
  for (IWorldPointerTarget* t : targets) {
    const Camera* cam = t->PointerCamera();
    if (!cam) continue;
    Vec3 w = cam->ScreenToWorldPoint({pos.x, pos.y, 0});
    int cell = present ? t->HitTest(w.xy()) : -1;
    if (pressed && cell >= 0) {
      // One press per target: a new one replaces any that never saw its release.
      std::erase_if(worldPresses_, [t](const WorldPress& p) { return p.target == t; });
      worldPresses_.push_back({t, cell, w.xy()});
      t->OnWorldPointerDown(cell);
    }
    // The target may have unregistered itself in a callback.
    if (std::find(worldTargets_.begin(), worldTargets_.end(), t) == worldTargets_.end()) continue;
    // A held pointer: the cells it crossed since last frame, before the one under it.
    const bool held = present && !pressed && !released && (mobile || in.GetMouseButton(0));
    // Looked up only after the down callback, which may have changed worldPresses_.
    auto press =
        std::find_if(worldPresses_.begin(), worldPresses_.end(), [t](const WorldPress& p) { return p.target == t; });
    if (held && press != worldPresses_.end()) {
      between_.clear();
      t->CellsBetween(press->lastWorld, w.xy(), between_);
      // Stored before the callbacks below, as they may erase presses and leave this iterator
      // invalid.
      press->lastWorld = w.xy();
      for (int c : between_) {
        // The cell under the pointer gets its own call after the loop, so it is not sent twice.
        if (c == cell) continue;
        t->OnWorldPointerOver(c);
        if (std::find(worldTargets_.begin(), worldTargets_.end(), t) == worldTargets_.end()) break;
      }
      if (std::find(worldTargets_.begin(), worldTargets_.end(), t) == worldTargets_.end()) continue;
    }
    // Needs no held button, so a mouse that merely hovers is reported too.
    if (cell >= 0 && (!mobile || present)) t->OnWorldPointerOver(cell);
    if (std::find(worldTargets_.begin(), worldTargets_.end(), t) == worldTargets_.end()) continue;
    if (released) {
      auto it =
          std::find_if(worldPresses_.begin(), worldPresses_.end(), [t](const WorldPress& p) { return p.target == t; });
      if (it != worldPresses_.end()) {
        int pressedCell = it->cell;
        // The press ends wherever the pointer is released, and is erased before the callback,
        // which may itself change the list. Only a release on the pressed cell counts: pressed on
        // 5 and released on 6 calls nothing.
        worldPresses_.erase(it);
        if (pressedCell == cell) t->OnWorldPointerUpAsButton(pressedCell);
      }
    }
  }
}

void EventSystem::Process() {
  // Layout comes first so that the racasts below test this frame's rectangles.
  UpdateLayout();
  ProcessWorldTargets();
  const Input& in = world_.input;
  if (world_.application.isMobilePlatform) {
    for (const Touch& t : in.touches()) {
      PointerEventData& p = PointerFor(t.fingerId);
      p.delta = t.position - p.position;
      p.position = t.position;
      if (t.phase == TouchPhase::Began) {
        p.delta = {};
        PressPointer(p);
      } else if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
        ReleasePointer(p);
      } else {
        MovePointer(p);
      }
    }
    // Fingers that have lifted or are no longer listed lose their entry, after their release was
    // handled above, so a reused id starts afresh.
    std::erase_if(pointers_, [&](const PointerEventData& p) {
      return std::none_of(in.touches().begin(), in.touches().end(), [&](const Touch& t) {
        return t.fingerId == p.pointerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
      });
    });
  } else {
    // The mouse is pointer -1, and its entry stays from frame to frame.
    PointerEventData& p = PointerFor(-1);
    p.delta = in.mousePosition - p.position;
    p.position = in.mousePosition;
    // Separate tests, not alternatives: a button pressed and released within one frame still gets
    // both calls.
    if (in.GetMouseButtonDown(0)) PressPointer(p);
    if (in.GetMouseButton(0) && !in.GetMouseButtonDown(0)) MovePointer(p);
    if (in.GetMouseButtonUp(0)) ReleasePointer(p);
    if (in.mouseScrollDelta.x != 0 || in.mouseScrollDelta.y != 0) {
      auto hits = RaycastAll(p.position);
      p.scrollDelta = in.mouseScrollDelta;
      if (GameObject* s = FindEventHandler<IScrollHandler>(hits.empty() ? nullptr : hits.front()))
        Send<IScrollHandler>(s, [&](auto* h) { h->OnScroll(p); });
    }
  }
}

void EventSystem::UpdateLayout() {
  // Gathered from all roots before the first one runs, so a layout that changes the hierarchy does
  // not disturb the walk.
  std::vector<ILayoutController*> controllers;
  for (GameObject* r : world_.roots()) {
    if (!r->activeInHierarchy()) continue;
    std::vector<Component*> comps;
    r->GetComponentsInChildren<Component>(comps);
    for (Component* c : comps)
      if (auto* l = dynamic_cast<ILayoutController*>(c); l && c->isActiveAndEnabled()) controllers.push_back(l);
  }
  for (ILayoutController* l : controllers) l->SetLayout();
}

// The template's body is in this source file, so code elsewhere can link only to the types
// instantiated here; another handler type used outside needs its own line.
template GameObject* FindEventHandler<IPointerClickHandler>(GameObject*);
template GameObject* FindEventHandler<IPointerDownHandler>(GameObject*);
template GameObject* FindEventHandler<IDragHandler>(GameObject*);

}  // namespace tesserae
