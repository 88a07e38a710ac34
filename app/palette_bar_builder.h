// The palette bar of the painting screen, built under the main canvas: a bottom
// strip ("PaletteBar") with the paged scroll view, its page and button templates and
// the selection marker. Buttons are named "NumberButton_<n>". Built active; the
// caller hides the canvas as it sees fit.
#pragma once

namespace tesserae {

class BottomButtons;
class GameObject;
class World;

BottomButtons* BuildPaletteBar(World& world, GameObject* canvasRoot);

}  // namespace tesserae
