// Small building blocks the scene set-up shares: a rect transform placed by anchors,
// pivot, anchored position and size, and a plain coloured image on it.
#pragma once
#include <string>

#include "engine/math.h"

namespace tesserae {

class GameObject;
class Image;

GameObject* MakeRect(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size);
Image* AddImage(GameObject* o, Color color, bool raycast = true);

}  // namespace tesserae
