#include "app/ui_builder.h"

#include "engine/game_object.h"
#include "engine/ui/image.h"
#include "engine/world.h"

namespace tesserae {

GameObject* MakeRect(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size) {
  GameObject* o = parent->world().CreateUIObject(name, parent);
  Transform& t = o->transform();
  t.anchorMin = anchorMin;
  t.anchorMax = anchorMax;
  t.pivot = pivot;
  t.anchoredPosition = position;
  t.sizeDelta = size;
  return o;
}

Image* AddImage(GameObject* o, Color color, bool raycast) {
  auto* image = o->AddComponent<Image>();
  image->color = color;
  image->raycastTarget = raycast;
  return image;
}

}  // namespace tesserae
