// The screen that shows a finished picture, as the board sees it: the home screen's
// controller above the board sets itself here, so the board needs none of its headers.
// Null while no such controller is in the scene.
#pragma once

namespace tesserae {

class CompleteScreen {
 public:
  static inline CompleteScreen* instance = nullptr;

  // The picture is finished: show it after `delay` seconds (the board's zoom-out);
  // `canReplay` is false right after the last paint, true for a picture opened finished.
  virtual void OnComplete(float delay, bool canReplay) = 0;

 protected:
  ~CompleteScreen() = default;
};

}  // namespace tesserae
