// The game's one icon set: back (and forward, its mirror), find, print, fill, settings, share, watch,
// download and map, each drawn from vector outlines (strokes and filled shapes on a 24-unit
// grid) and rasterised when first asked for, at the pixel size it shows at, so it is
// crisp at any pixel ratio. White on clear: an Image's colour tints it.
#pragma once
#include <memory>

#include "engine/math.h"

namespace tesserae {

class GameObject;
class Image;
class Sprite;

enum class Icon { Back, Forward, Find, Print, Fill, Settings, Share, Watch, Download, Map };

namespace icons {
// The icon rasterised at `pixels` a side (4 × 4 samples a pixel); cached.
std::shared_ptr<Sprite> Sprite(Icon icon, int pixels);
// Whether a point of the 24-unit grid (y down) is ink: the outlines themselves.
bool Inside(Icon icon, float x, float y);
}  // namespace icons

// An image of `icon` on `o`, rasterised for the size `o` shows at on this screen.
Image* AddIcon(GameObject* o, Icon icon, Color tint);

}  // namespace tesserae
