// The palette bar of the painting screen, built under the main canvas: a bottom
// strip ("PaletteBar") with the paged scroll view (laid along the bottom or down the
// right side by the board), its page and button templates and the selection marker.
// Buttons are named "NumberButton_<n>". Built active; the caller hides the canvas as
// it sees fit.
//
// The fill tool's toggle ("FillToolButton") sits above the bar's right end (left of
// its foot at the side), with a bucket icon on white when off and on blue when on;
// the number picker's ("PickerButton") beside it (above it at the side), with a
// pipette.
#pragma once

namespace tesserae {

class BottomButtons;
class FillTool;
class GameObject;
class NumberPicker;
class World;

BottomButtons* BuildPaletteBar(World& world, GameObject* canvasRoot);
// The toggle, on the bar that BuildPaletteBar made; the caller gives it the board.
FillTool* BuildFillToggle(BottomButtons* bar);
// The picker's toggle, left of the fill toggle.
NumberPicker* BuildPickerToggle(FillTool* fill, BottomButtons* bar);

}  // namespace tesserae
