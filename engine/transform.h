// Position in the hierarchy. A plain transform keeps a local position and scale; a
// rect transform (UI) derives its local position from anchors, pivot and size inside
// its parent's rectangle, as a UI layout engine does. There is no rotation: nothing in
// the game turns.
#pragma once
#include <vector>

#include "engine/math.h"

namespace tesserae {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject* owner, bool isRect) : gameObject(owner), isRect(isRect) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject* const gameObject;
  const bool isRect;

  Transform* parent() const { return parent_; }
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(i); }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(parent_ ? parent_->childCount() : 0); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  bool IsChildOf(const Transform* other) const;  // true for itself too
  // Keeps the world position unless told otherwise. A null parent makes it a root.
  void SetParent(Transform* newParent, bool worldPositionStays = true);

  Vec3 localPosition() const;
  void SetLocalPosition(Vec3 p);
  Vec3 position() const;  // world
  void SetPosition(Vec3 p);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 lossyScale() const;
  Vec3 TransformPoint(Vec3 local) const { return position() + lossyScale() * local; }
  Vec3 InverseTransformPoint(Vec3 world) const;

  // Rect transform fields (ignored unless isRect). Canvas units.
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{};
  Vec2 sizeDelta{100, 100};

  // The rectangle in local space, relative to the pivot.
  Rect rect() const;
  // Sets the size on one axis (0 x, 1 y) whatever the anchors are.
  void SetSizeWithCurrentAnchors(int axis, float size);
  void SetSize(Vec2 size) {
    SetSizeWithCurrentAnchors(0, size.x);
    SetSizeWithCurrentAnchors(1, size.y);
  }
  // Fill the parent: anchors 0..1, no size delta, centred.
  void Stretch();
  // The rectangle in world space (screen pixels for a UI object).
  Rect WorldRect() const;

 private:
  friend class GameObject;
  friend class World;
  Vec2 ParentSize() const;
  Vec2 AnchorReference() const;  // pivot position for anchoredPosition 0, in parent local space

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};
  Vec3 localScale_{1, 1, 1};
};

}  // namespace tesserae
