// The create screen as the home screen sees it: the layer above sets its manager here
// (GameController::createManager), so the home screen needs none of its headers.
#pragma once

namespace tesserae {

class CreateScreen {
 public:
  // The create button's pick of a photo from the gallery, shown on the create screen.
  virtual void PickFromGallery(int maxSize) = 0;

 protected:
  ~CreateScreen() = default;
};

}  // namespace tesserae
