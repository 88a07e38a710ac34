// The overview map's top-bar button ("MapButton") and the map itself ("OverviewMap",
// hidden, over the painting screen).
#pragma once

namespace tesserae {

class OverviewMap;
struct PaintingScreen;
OverviewMap* BuildOverviewMap(PaintingScreen& screen);

}  // namespace tesserae
