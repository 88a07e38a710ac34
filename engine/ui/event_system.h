// Pointer input turned into events: UI raycasts, pointer down/up/click, drag
// begin/drag/end, scroll; and world pointer events for grid targets (a board's tiles),
// where hit-testing is the target's own look-up, not one collider per cell.
//
// On a mobile platform every touch is a pointer; elsewhere the left mouse button is.
#pragma once
#include <vector>

#include "engine/math.h"

namespace tesserae {

class World;
class GameObject;
class Camera;
class Graphic;

struct PointerEventData {
  int pointerId = -1;  // -1: the mouse; else the finger id
  Vec2 position;
  Vec2 delta;
  Vec2 pressPosition;
  Vec2 scrollDelta;
  bool dragging = false;
  bool eligibleForClick = false;
  GameObject* pointerEnter = nullptr;  // top object under the pointer
  GameObject* pointerPress = nullptr;  // handler that took the press
  GameObject* pointerDrag = nullptr;   // handler that takes the drag
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
// Something that wants the layout pass before raycasts and rendering (grid layouts).
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayout() = 0;
};

// A grid of cells in the world seen through a camera. The event system sends: down on
// the cell pressed, over for the cell under the pointer every frame, and up-as-button
// to the cell pressed when the pointer is released over that same cell.
class IWorldPointerTarget {
 public:
  virtual ~IWorldPointerTarget() = default;
  virtual const Camera* PointerCamera() const = 0;
  // -1 when no cell is there.
  virtual int HitTest(Vec2 worldPoint) const = 0;
  virtual void OnWorldPointerDown(int /*cell*/) {}
  virtual void OnWorldPointerOver(int /*cell*/) {}
  virtual void OnWorldPointerUpAsButton(int /*cell*/) {}
  // The cells a held pointer's path crossed between two frames' positions, in order,
  // leaving out the cells at its two ends (they get "over" of their own). A pointer
  // moves further than a cell between frames on a fast drag; these get "over" too.
  virtual void CellsBetween(Vec2 /*fromWorld*/, Vec2 /*toWorld*/, std::vector<int>& /*out*/) const {}
};

class EventSystem {
 public:
  explicit EventSystem(World& world) : world_(world) {}

  float pixelDragThreshold = 10;

  // UI objects under a screen point, top first.
  std::vector<GameObject*> RaycastAll(Vec2 screenPoint);
  // The object that would take a click at this point: the nearest click handler
  // above the top hit, or null.
  GameObject* ClickTargetAt(Vec2 screenPoint);
  // Whether any pointer is over a UI object now (for the board's checks).
  bool IsPointerOverGameObject(int pointerId = -1);
  // The position of the primary pointer (mouse, or first touch on mobile).
  Vec2 PrimaryPointerPosition() const;

  void RegisterWorldTarget(IWorldPointerTarget* t);
  void UnregisterWorldTarget(IWorldPointerTarget* t);

  // Drops every pointer's hold on `object` (pressed, hovered or dragged). The world
  // calls it when the object is deactivated or freed, so a release after a dialog
  // closed under a held pointer reaches nothing rather than freed memory.
  void LetGo(const GameObject* object);

  // Called by the world, in frame order.
  void Process();
  void UpdateLayout();

  // The pointer being dragged, if any (for tests and dumps).
  const std::vector<PointerEventData>& pointers() const { return pointers_; }

 private:
  void ProcessWorldTargets();
  void PressPointer(PointerEventData& p);
  void MovePointer(PointerEventData& p);
  void ReleasePointer(PointerEventData& p);
  PointerEventData& PointerFor(int id);
  void CollectGraphics(std::vector<Graphic*>& out);
  // Calls f on every active handler of T on o; stops if a handler frees or deactivates
  // o, and then returns false.
  template <class T, class F>
  bool Send(GameObject* o, F&& f);

  World& world_;
  std::vector<PointerEventData> pointers_;
  std::vector<IWorldPointerTarget*> worldTargets_;
  struct WorldPress {
    IWorldPointerTarget* target = nullptr;
    int cell = -1;
    Vec2 lastWorld;  // where the held pointer was last frame
  };
  std::vector<int> between_;
  std::vector<WorldPress> worldPresses_;
  struct Sending {
    const GameObject* object;
    bool gone;
  };
  std::vector<Sending> sending_;  // objects whose handlers are being called, innermost last
  unsigned letGos_ = 0;           // objects let go of so far
};

// Finds the first component on `object` or its parents that implements T.
template <class T>
GameObject* FindEventHandler(GameObject* object);

}  // namespace tesserae
