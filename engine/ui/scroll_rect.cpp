/*
 * Scrolls a content rect inside a view by writing its anchoredPosition. Drag and wheel handlers
 * move the content at once; LateUpdate then springs it back from an edge or lets it glide,
 * measures the drag's speed for the glide after release, and tells listeners when anything moved.
 * Edges are tested in the view's units while positions and velocity are in the content's parent's
 * units, so offsets are converted on the way between them.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/world.h"

namespace tesserae {

namespace {

float AxisOf(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
float& Axis(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// How far the content shows when pulled `over` past an edge: it follows the finger
// less and less, never beyond the viewport's size.
float RubberDelta(float over, float viewSize) {
  if (viewSize <= 0) return 0;
  // With a view of 400, a pull of 100 shows about 48: 1 - 1 / 1.1375 is 0.121, times 400. The
  // result keeps the sign of the pull.
  return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}

// Critically damped spring toward `target` (the closed form from Game Programming
// Gems 4, "Critically Damped Ease-In/Ease-Out Smoothing"); never overshoots.
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  // The floor keeps a zero smoothing time from dividing by zero.
  smoothTime = std::max(0.0001f, smoothTime);
  float omega = 2 / smoothTime;
  float x = omega * dt;
  float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float temp = (speed + omega * change) * dt;
  // The caller keeps the speed between frames, so a glide that runs past an edge flows into the
  // spring without a jolt.
  speed = (speed - omega * temp) * decay;
  float out = target + (change + temp) * decay;
  if ((target - current > 0) == (out > target)) {
    out = target;
    speed = 0;
  }
  return out;
}

// An axis with a zero divisor passes through undivided, so a rect scaled to zero gives no
// infinities.
Vec2 SafeDiv(Vec2 a, Vec2 b) { return {b.x != 0 ? a.x / b.x : a.x, b.y != 0 ? a.y / b.y : a.y}; }

}  // namespace

Transform& ScrollRect::viewRect() const { return viewport ? *viewport : transform(); }

bool ScrollRect::IsActive() const { return isActiveAndEnabled() && content; }

Vec2 ScrollRect::ViewUnitsPerParentUnit() const {
  // One parent unit covers ps world units, and one view unit covers vs, hence the ratio. Without a
  // content parent, a scale of one stands in.
  Vec3 ps = content && content->parent() ? content->parent()->lossyScale() : Vec3::One();
  Vec3 vs = viewRect().lossyScale();
  return SafeDiv({ps.x, ps.y}, {vs.x, vs.y});
}

Vec2 ScrollRect::ViewToParent(Vec2 d) const { return SafeDiv(d, ViewUnitsPerParentUnit()); }

Vec2 ScrollRect::WorldToParent(Vec2 d) const {
  Vec3 ps = content && content->parent() ? content->parent()->lossyScale() : Vec3::One();
  return SafeDiv(d, {ps.x, ps.y});
}

void ScrollRect::ComputeBounds(Bounds& view, Bounds& cb) const {
  const Transform& v = viewRect();
  Rect vr = v.rect();
  view = {{vr.x, vr.y}, {vr.xMax(), vr.yMax()}};
  if (!content) {
    cb = {};
    return;
  }
  // Going through world space lets the content sit under a parent scaled differently from the
  // view.
  Rect wr = content->WorldRect();
  Vec3 a = v.InverseTransformPoint({wr.x, wr.y, 0});
  Vec3 b = v.InverseTransformPoint({wr.xMax(), wr.yMax(), 0});
  Vec2 size{std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  Vec2 center{(a.x + b.x) / 2, (a.y + b.y) / 2};
  // Content smaller than the view is treated as view-sized, grown away from its
  // pivot: a short list pinned at the top stays at the top.
  Vec2 viewSize = view.size();
  for (int axis = 0; axis < 2; ++axis) {
    float excess = AxisOf(viewSize, axis) - AxisOf(size, axis);
    if (excess > 0) {
      // For a view 400 high and content 100 high with pivot y 1, the centre drops by 300 * 0.5 =
      // 150 and the height becomes 400, which leaves the top edge where it was.
      Axis(center, axis) -= excess * (AxisOf(content->pivot, axis) - 0.5f);
      Axis(size, axis) = AxisOf(viewSize, axis);
    }
  }
  cb = {center - size * 0.5f, center + size * 0.5f};
}

// Returns the correction, in view units, that would close the gap between the content and the
// view's edge if the content were first moved by `delta`. Nothing is moved here, so callers can
// try a position before setting it. Zero means no gap, or unrestricted movement.
Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  Vec2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Bounds view, cb;
  ComputeBounds(view, cb);
  Vec2 min = cb.min + delta, max = cb.max + delta;
  if (horizontal) {
    float minOffset = view.min.x - min.x;
    float maxOffset = view.max.x - max.x;
    // A negative minOffset means the content starts inside the view's left edge, leaving a gap
    // there. The small tolerance keeps rounding errors from counting as gaps.
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    float minOffset = view.min.y - min.y;
    float maxOffset = view.max.y - max.y;
    // Vertically the top edge wins, so a list shorter than its view rests at the top.
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

float ScrollRect::NormalizedPosition(int axis) const {
  Bounds view, cb;
  ComputeBounds(view, cb);
  float contentSize = AxisOf(cb.size(), axis), viewSize = AxisOf(view.size(), axis);
  // With nothing hidden there is no range to divide by, so the answer is just one end or the
  // other.
  if (contentSize <= viewSize || Approximately(contentSize, viewSize))
    return AxisOf(view.min, axis) > AxisOf(cb.min, axis) ? 1.0f : 0.0f;
  // 0 is the left or bottom end, 1 the right or top. Content of 1000 in a view of 400 hides 600;
  // with 150 of it before the view's start, the result is 0.25.
  return (AxisOf(view.min, axis) - AxisOf(cb.min, axis)) / (contentSize - viewSize);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  if (!content) return;
  Bounds view, cb;
  ComputeBounds(view, cb);
  float hidden = AxisOf(cb.size(), axis) - AxisOf(view.size(), axis);
  // The inverse of NormalizedPosition: 0.25 of 600 hidden puts the content's start 150 before the
  // view's. The value isn't clamped, so one outside 0..1 goes past the edge.
  float wantedMin = AxisOf(view.min, axis) - value * hidden;
  Vec2 deltaView;
  Axis(deltaView, axis) = wantedMin - AxisOf(cb.min, axis);
  Vec2 position = content->anchoredPosition;
  Axis(position, axis) += AxisOf(ViewToParent(deltaView), axis);
  // Exact, not "moved far enough": a pager sets this every frame while it glides.
  if (AxisOf(position, axis) != AxisOf(content->anchoredPosition, axis)) {
    content->anchoredPosition = position;
    Axis(velocity, axis) = 0;
  }
}

// Keeps an axis that may not scroll where it is. Content must be set; the callers check it first.
void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
  if (!horizontal) position.x = content->anchoredPosition.x;
  if (!vertical) position.y = content->anchoredPosition.y;
  content->anchoredPosition = position;
}

void ScrollRect::UpdatePrevData() {
  if (content) prevPosition_ = content->anchoredPosition;
  ComputeBounds(prevView_, prevContent_);
}

// Stops a glide before any drag begins, so old speed doesn't carry into the new drag.
void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { velocity = {}; }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!IsActive()) return;
  // From where the drag was recognised, not the press: the threshold is not a jump.
  pointerStart_ = e.position;
  contentStart_ = content->anchoredPosition;
  dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || !IsActive()) return;
  // Measured from the drag's start rather than added up per event, so the rubber band's shortening
  // doesn't compound.
  Vec2 position = contentStart_ + WorldToParent(e.position - pointerStart_);
  Vec2 offset = CalculateOffset(ParentToView(position - content->anchoredPosition));
  position = position + ViewToParent(offset);
  if (movementType == MovementType::Elastic) {
    Bounds view, cb;
    ComputeBounds(view, cb);
    Vec2 rubber{offset.x != 0 ? RubberDelta(offset.x, view.size().x) : 0,
                offset.y != 0 ? RubberDelta(offset.y, view.size().y) : 0};
    // The offset has already put the content on the edge and points against the pull, so
    // subtracting the rubber lets it out again by the shortened amount. A pull of 100 in a view of
    // 400 ends about 48 past the edge.
    position = position - ViewToParent(rubber);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { dragging_ = false; }

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive()) return;
  // Wheel up shows what is above, so the content moves down.
  Vec2 delta{e.scrollDelta.x, -e.scrollDelta.y};
  if (vertical && !horizontal) {
    // With one scrolling axis, the stronger wheel direction drives it, so a sideways wheel still
    // moves a vertical list.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (e.scrollDelta.x != 0 || e.scrollDelta.y != 0) scrolling_ = true;
  Vec2 position = content->anchoredPosition + delta * scrollSensitivity;
  if (movementType == MovementType::Clamped)
    position = position + ViewToParent(CalculateOffset(ParentToView(position - content->anchoredPosition)));
  SetContentAnchoredPosition(position);
}

// A drag cut off by disabling may get no end event; a leftover dragging_ would hold off the spring
// and the glide.
void ScrollRect::OnDisable() {
  dragging_ = false;
  scrolling_ = false;
  velocity = {};
}

void ScrollRect::LateUpdate() {
  if (!content) return;
  float dt = world().time.deltaTime;
  Vec2 offset = CalculateOffset({});
  // No time passed means no movement, and the speed measurement below divides by dt.
  if (dt > 0) {
    if (!dragging_ && (offset != Vec2{} || velocity != Vec2{})) {
      Vec2 position = content->anchoredPosition;
      Vec2 offsetParent = ViewToParent(offset);
      for (int axis = 0; axis < 2; ++axis) {
        float& v = Axis(velocity, axis);
        if (movementType == MovementType::Elastic && AxisOf(offset, axis) != 0) {
          // A wheel nudge springs back slower than a released drag.
          float smoothTime = elasticity * (scrolling_ ? 3.0f : 1.0f);
          float current = AxisOf(content->anchoredPosition, axis);
          Axis(position, axis) = SmoothDamp(current, current + AxisOf(offsetParent, axis), v, smoothTime, dt);
          if (std::fabs(v) < 1) v = 0;
        } else if (inertia) {
          // The rate is the share of speed left after one second, whatever the frame rate: at
          // 0.25, half a second leaves half.
          v *= std::pow(decelerationRate, dt);
          // Decay alone would never reach zero, so speeds under one unit a second are cut to rest.
          if (std::fabs(v) < 1) v = 0;
          Axis(position, axis) += v * dt;
        } else {
          v = 0;
        }
      }
      if (movementType == MovementType::Clamped)
        position = position + ViewToParent(CalculateOffset(ParentToView(position - content->anchoredPosition)));
      SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia) {
      // Must run before UpdatePrevData replaces last frame's position. The blend smooths uneven
      // pointer steps: at dt 0.02 the velocity goes a fifth of the way to the measured one.
      // Holding still before release lets it fade, so the content isn't flung.
      Vec2 measured = (content->anchoredPosition - prevPosition_) * (1 / dt);
      float t = Clamp01(dt * 10);
      velocity = velocity + (measured - velocity) * t;
    }
  }
  Bounds view, cb;
  ComputeBounds(view, cb);
  if (view != prevView_ || cb != prevContent_ || content->anchoredPosition != prevPosition_) {
    // Stored before the listeners run, so if one of them moves the content, the next frame sees
    // the change and reports it too.
    UpdatePrevData();
    onValueChanged.Invoke(normalizedPosition());
  }
  // Cleared last, so the slower spring applies only to frames that had a wheel event.
  scrolling_ = false;
}

}  // namespace tesserae
