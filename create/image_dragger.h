// Moves a photo with the pointer while the player drags, and keeps it covering an
// area of its parent (the create screen's frame): a drag past an edge stops there.
//
// Put it on the object that takes the drags (the create screen's panel), before any
// component that reacts to the moved photo: handlers on one object hear a drag in the
// order they were added.
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class Transform;

class ImageDragger : public Component, public IDragHandler {
 public:
  // The photo's rect; its anchors sit at the parent's lower-left corner.
  Transform* target = nullptr;
  // The area from the parent's lower-left corner, in parent units, that the photo
  // must cover after every move.
  Vec2 coverSize{200, 200};

  void OnDrag(PointerEventData& eventData) override;
  // Puts the photo back over the whole cover area, moving it as little as possible.
  void KeepCovering();
};

}  // namespace tesserae
