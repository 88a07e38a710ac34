// A scroll view: a content rect moved inside a viewport rect by drags, flicks and
// the mouse wheel.
//
// Implements: horizontal and/or vertical scrolling; unrestricted, elastic (rubber-band
// overshoot, spring back with `elasticity` as the smooth time) and clamped movement;
// inertia (velocity decays by decelerationRate per second); velocity measured from
// the content's movement while dragging; normalised position get/set (0: content's
// left/bottom edge on the viewport's, 1: right/top edge on the viewport's), exact and
// immediate, which a pager relies on; value-changed listeners, called from LateUpdate
// when the position or either rect changed. Content smaller than the viewport does
// not scroll (its bounds are grown to the viewport about its pivot).
// Lacks: scrollbars, masking (the renderer clips nothing), nested scroll hand-over.
//
// Velocity and positions are in the content parent's units (canvas units when the
// viewport is the content's parent, as usual).
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Transform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Transform* content = nullptr;
  Transform* viewport = nullptr;  // null: this object's rect
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;  // seconds to spring back, roughly
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  float scrollSensitivity = 1;      // canvas units a wheel step
  Vec2 velocity;                    // units per second
  UIEvent<Vec2> onValueChanged;

  Transform& viewRect() const;
  bool isDragging() const { return dragging_; }
  void StopMovement() { velocity = {}; }

  Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vec2 p) {
    SetNormalizedPosition(p.x, 0);
    SetNormalizedPosition(p.y, 1);
  }
  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  // Public and virtual (from the handler interfaces): a pager on the same object may
  // derive from this or sit beside it, since the event system calls every handler
  // on the object.
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void Start() override { UpdatePrevData(); }
  void OnDisable() override;
  void LateUpdate() override;

 private:
  struct Bounds {
    Vec2 min, max;
    Vec2 size() const { return max - min; }
    bool operator==(const Bounds&) const = default;
  };
  bool IsActive() const;
  // Both in the viewport's local space (relative to its pivot).
  void ComputeBounds(Bounds& view, Bounds& contentBounds) const;
  // The move (viewport units) that brings the content, shifted by `delta`, back
  // inside the viewport; zero when it is inside or the movement is unrestricted.
  Vec2 CalculateOffset(Vec2 delta) const;
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  void SetContentAnchoredPosition(Vec2 position);
  void UpdatePrevData();
  // Content-parent units per viewport unit is 1 / this, per axis.
  Vec2 ViewUnitsPerParentUnit() const;
  Vec2 ParentToView(Vec2 d) const { return d * ViewUnitsPerParentUnit(); }
  Vec2 ViewToParent(Vec2 d) const;
  Vec2 WorldToParent(Vec2 d) const;

  bool dragging_ = false;
  bool scrolling_ = false;
  Vec2 pointerStart_;  // world, at drag begin
  Vec2 contentStart_;  // anchoredPosition at drag begin
  Vec2 prevPosition_;
  Bounds prevView_, prevContent_;
};

}  // namespace tesserae
