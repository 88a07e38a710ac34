// The create screen's scene content, built into a given panel (the home screen's
// "CreateScreen"): the photo under a square frame with shades around it, a bar with
// the back and apply buttons, and the controls: zoom out and in, the grey preview and
// the pixel-size slider. The panel gets the ImageDragger and then the CreateManager,
// in that order, so each drag moves the photo before the crop is rebuilt.
//
// Names for scripts: "CreateBackButton", "ApplyButton", "ZoomOutButton",
// "ZoomInButton", "PixelSizeSlider", "StyleClassicButton", "StyleSmoothButton", and
// for Smooth "ColoursSlider" and "DitherButton"; the photo "Photo" inside
// "FrameSpace", the preview "Preview", what it says "PreviewStats". The back button calls
// GameController::OnBackFromCreateScreen (or just hides the panel when there is no controller). Values chosen here are
// listed in docs/create.md.
#pragma once

namespace tesserae {

class CreateManager;
class GameObject;
class Texture;

struct CreateScreenOptions {
  float frameOnScreen = 800;  // canvas units a side of the frame
  float topBarHeight = 150;
  float controlsHeight = 640;
  // The slider's range: divisor = min + max − value, so the right end (max) is a
  // divisor of min, the finest grid; with min 1 that is the whole crop.
  float sliderMin = 1;
  float sliderMax = 10;
};

// Fills `panel` (stretched over its parent) and returns its CreateManager. The
// panel's active state is left as it was; the screen resets itself each time it is
// shown.
CreateManager* BuildCreateScreen(GameObject* panel, const CreateScreenOptions& options = {});

}  // namespace tesserae
