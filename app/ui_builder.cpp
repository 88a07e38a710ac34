/*
 * Creates UI objects under a parent and gives them the images, labels, buttons and sliders that
 * share one look. The rect makers all come down to MakeRect, and the Add functions put components
 * on an object the caller already has. Rounded sprites and the depth a button sinks by are worked
 * out from the screen's pixel ratio at the time of the call.
 */
#include "app/ui_builder.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {
constexpr Vec2 kCentre{0.5f, 0.5f};
}  // namespace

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

GameObject* MakeCentred(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
  return MakeRect(parent, name, kCentre, kCentre, kCentre, position, size);
}

GameObject* MakeStretched(GameObject* parent, const std::string& name) {
  // With the anchors on the parent's corners, the size is a difference from the parent's own, so
  // zero fills it exactly and keeps doing so when the parent is resized.
  return MakeRect(parent, name, {0, 0}, {1, 1}, kCentre, {0, 0}, {0, 0});
}

Image* AddImage(GameObject* o, Color color, bool raycast) {
  auto* image = o->AddComponent<Image>();
  image->color = color;
  image->raycastTarget = raycast;
  return image;
}

Text* AddLabel(GameObject* o, const std::string& text, float fontSize, Color color) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

void MakeRounded(Image* image, float radius, Relief relief, float margin) {
  image->sprite = rounded::Sprite(radius, ui::kDepth, relief, image->world().screen.pixelRatio, margin);
  // Slicing stretches the middle of the sprite and leaves the corners their size, so one sprite
  // serves any rect; the aspect must be free to follow the rect.
  image->type = Image::Type::Sliced;
  image->preserveAspect = false;
}

namespace {
// The values are given by position (raised, pressed, shadowless), so their order must follow
// SpriteState's own.
SpriteState Reliefs(World& w, float radius) {
  const float ratio = w.screen.pixelRatio;
  return {rounded::Sprite(radius, ui::kDepth, Relief::Raised, ratio),
          rounded::Sprite(radius, ui::kDepth, Relief::Pressed, ratio),
          rounded::Sprite(radius, ui::kDepth, Relief::Shadowless, ratio)};
}
}  // namespace

Button* AddButton(GameObject* o, Color color) {
  Image* image = AddImage(o, color);
  image->minRaycastSize = {ui::kTouch, ui::kTouch};
  MakeRounded(image, ui::kRadius, Relief::Raised);
  auto* button = o->AddComponent<Button>();
  button->targetGraphic = image;
  button->sprites = Reliefs(o->world(), ui::kRadius);
  // kDepth is in CSS px and the sink in screen pixels: 2 at a ratio of 2.6 is 5.2, which rounds to
  // 5.
  button->sinkPixels = std::round(ui::kDepth * o->world().screen.pixelRatio);  // as the sprite sinks
  return button;
}

// Does nothing to an object that has no Graphic.
void EnsureTouchArea(GameObject* o) {
  if (auto* g = o->GetComponent<Graphic>()) g->minRaycastSize = {ui::kTouch, ui::kTouch};
}

Slider* AddSlider(GameObject* o, Color track, Color fill, Color handle, float inset, Vec2 handleSize) {
  MakeRounded(AddImage(o, track), ui::kTrackRadius);
  // The fill starts at the track's own left end and ends under the handle's centre.
  GameObject* fillArea = MakeRect(o, "Fill Area", {0, 0}, {1, 1}, kCentre, {-inset / 4, 0}, {-inset / 2, 0});
  GameObject* fillRect = MakeRect(fillArea, "Fill", {0, 0}, {0, 1}, kCentre, {0, 0}, {0, 0});
  // The fill takes no pointer events, so a press on it reaches the track behind.
  MakeRounded(AddImage(fillRect, fill, false), ui::kTrackRadius);
  // Narrower than the track by `inset`, half of it at each end. On a track 400 wide with an inset
  // of 40, this area runs from 20 to 380 and the fill's from 0 to 380, so at the full value the
  // fill ends where the handle's centre stands. Changing the inset of one area without the other
  // would pull them apart.
  GameObject* slideArea = MakeRect(o, "Handle Slide Area", {0, 0}, {1, 1}, kCentre, {0, 0}, {-inset, 0});
  GameObject* handleRect = MakeRect(slideArea, "Handle", {0, 0}, {0, 1}, kCentre, {0, 0}, handleSize);
  Image* handleImage = AddImage(handleRect, handle);
  MakeRounded(handleImage, ui::kTrackRadius, Relief::Raised);
  // The track catches the pointer too: a finger-tall band along it.
  o->GetComponent<Image>()->minRaycastSize = {0, ui::kTouch};
  auto* slider = o->AddComponent<Slider>();
  slider->fillRect = &fillRect->transform();
  slider->handleRect = &handleRect->transform();
  slider->targetGraphic = handleImage;
  // Made with the track's radius, as the handle's own sprite is, so that the handle keeps its
  // corners when its state changes.
  slider->sprites = Reliefs(o->world(), ui::kTrackRadius);
  // A handle is small and dark: held, it darkens more than a button does, to show.
  slider->colors.pressedColor = {0.6f, 0.6f, 0.6f, 1};
  return slider;
}

}  // namespace tesserae
