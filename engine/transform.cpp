/*
 * Works out world position and scale on demand by walking up the parent chain; nothing is cached,
 * so a change to a parent shows in the next read below it. World setters run the other way,
 * turning a world point into the parent's space before storing it. Plain and rect transforms part
 * ways only in localPosition() and SetLocalPosition(), and the rest builds on those two.
 */
#include "engine/transform.h"

#include <algorithm>

#include "engine/game_object.h"

namespace tesserae {

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  // The removal comes first, so the index counts the remaining siblings. For A in A, B, C, index 3
  // clamps to 2 and gives B, C, A; SetAsLastSibling relies on that clamp.
  s.erase(std::find(s.begin(), s.end(), this));
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
  // Both are read before relinking, because they are computed through parent_.
  Vec3 world = position();
  Vec3 worldScale = lossyScale();
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
  }
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    // A world scale of 2 under a parent scaled by 4 becomes a local 0.5. A zero parent scale can't
    // be divided out, so the world value is kept as the local one.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    SetPosition(world);
  }
  gameObject->OnParentChanged();
}

Vec2 Transform::ParentSize() const {
  if (parent_ && parent_->isRect) {
    Rect r = parent_->rect();
    return {r.width, r.height};
  }
  return {0, 0};
}

Vec2 Transform::AnchorReference() const {
  if (!parent_ || !parent_->isRect) return {0, 0};
  Rect pr = parent_->rect();
  // The pivot picks a point between the anchors. With a parent rect from x -100 to 100, anchors 0
  // and 1 and pivot 0.25, the reference is -100 + 200 × 0.25 = -50.
  Vec2 a{anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x, anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y};
  return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Vec3 Transform::localPosition() const {
  if (!isRect) return localPosition_;
  Vec2 p = AnchorReference() + anchoredPosition;
  return {p.x, p.y, localPosition_.z};
}

void Transform::SetLocalPosition(Vec3 p) {
  if (!isRect) {
    localPosition_ = p;
    return;
  }
  // Inverse of localPosition(): the anchors stay put and the offset absorbs the move. Only z is
  // stored directly.
  anchoredPosition = Vec2{p.x, p.y} - AnchorReference();
  localPosition_.z = p.z;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition();
  return parent_->TransformPoint(localPosition());
}

void Transform::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Vec3 s = lossyScale();
  Vec3 d = world - position();
  // On an axis with zero scale every local coordinate lands on the same world one, so 0 stands for
  // them all.
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(d.x, s.x), safeDiv(d.y, s.y), safeDiv(d.z, s.z)};
}

Rect Transform::rect() const {
  Vec2 ps = ParentSize();
  // A parent 200 wide with anchors 0 and 1 and a sizeDelta of -20 gives 180; with equal anchors
  // the parent's size drops out.
  float w = ps.x * (anchorMax.x - anchorMin.x) + sizeDelta.x;
  float h = ps.y * (anchorMax.y - anchorMin.y) + sizeDelta.y;
  return {-pivot.x * w, -pivot.y * h, w, h};
}

void Transform::SetSizeWithCurrentAnchors(int axis, float size) {
  Vec2 ps = ParentSize();
  if (axis == 0)
    sizeDelta.x = size - ps.x * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - ps.y * (anchorMax.y - anchorMin.y);
}

void Transform::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

Rect Transform::WorldRect() const {
  Rect r = rect();
  Vec3 s = lossyScale();
  Vec3 p = position();
  return {p.x + r.x * s.x, p.y + r.y * s.y, r.width * s.x, r.height * s.y};
}

}  // namespace tesserae
