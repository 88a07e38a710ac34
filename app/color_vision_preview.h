// The colour-vision preview: the open picture in full colour (or the last one opened,
// or, before any, a chart of hues and lightness) as a player with that colour vision sees it, over the
// whole screen with the mode's name, until tapped. Colours that merge here are the ones
// the patterns tell apart.
#pragma once
#include <memory>

#include "services/color_vision.h"

namespace tesserae {

class GameObject;
class Texture;
class World;

// The picture the preview shows: `source` (or the chart when null) seen through `mode`,
// at most `maxSide` texels a side.
std::shared_ptr<Texture> SimulatedPicture(const Texture* source, ColorVisionMode mode, int maxSide = 512);
// Builds and shows the overlay ("ColorVisionPreview"); a tap anywhere destroys it.
GameObject* ShowColorVisionPreview(World& world, ColorVisionMode mode);

}  // namespace tesserae
