/*
 * Shows a picture as a person with a given colour vision would see it, in an overlay that a tap
 * closes. ShowColorVisionPreview picks the source texture, SimulatedPicture makes a reduced,
 * recoloured copy, and a generated chart stands in when there is no usable source. The source is
 * only read, so the game's own picture keeps its colours.
 */
#include "app/color_vision_preview.h"

#include <algorithm>
#include <string>

#include "app/ui_builder.h"
#include "board/board.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

namespace {

constexpr int kPreviewSortingOrder = 900;  // over dialogs and toasts

// Twelve hues across, from dark to light down, and a grey column: what merges shows.
std::shared_ptr<Texture> Chart() {
  constexpr int kHues = 12, kRows = 5;
  auto t = Texture::Create(kHues + 1, kRows);
  t->filterMode = FilterMode::Point;
  for (int row = 0; row < kRows; ++row) {
    // Runs from 0.25 in row 0 to 0.85 in row 4.
    const float light = 0.25f + 0.15f * static_cast<float>(row);
    for (int h = 0; h < kHues; ++h) {
      // A simple hue wheel: each channel a triangle wave over the hue.
      auto channel = [&](float offset) {
        float x = std::fmod(static_cast<float>(h) / kHues + offset, 1.0f) * 6;
        // Zero at x = 0, full from 1 to 3, and zero again from 4 to 6. For h = 0 red has x = 2,
        // green 0 and blue 4, so the first column is pure red.
        float v = std::clamp(std::min(x, 4 - x), 0.0f, 1.0f);
        // Up to 0.5 the hue only gains strength; above that the other channels rise too, towards
        // white. Red in row 2 (light 0.55) comes out as about (1, 0.1, 0.1).
        return std::clamp(light * 2 * v + (light > 0.5f ? (light - 0.5f) * 2 * (1 - v) : 0), 0.0f, 1.0f);
      };
      t->SetPixel(h, row, {channel(0.0f + 1.0f / 3), channel(0.0f), channel(2.0f / 3)});
    }
    t->SetPixel(kHues, row, {light, light, light});
  }
  return t;
}

}  // namespace

std::shared_ptr<Texture> SimulatedPicture(const Texture* source, ColorVisionMode mode, int maxSide) {
  std::shared_ptr<Texture> chart;
  if (!source || source->width() <= 0 || source->height() <= 0) {
    chart = Chart();
    source = chart.get();
  }
  // Rounds up, so the longer side never exceeds maxSide, which must be above zero. A 1000-pixel
  // side with maxSide 400 gives step 3 and 334 samples, the last at 333 * 3 = 999, still inside
  // the source. Small pictures keep step 1 and are not enlarged.
  const int step = std::max(1, (std::max(source->width(), source->height()) + maxSide - 1) / maxSide);
  const int w = (source->width() + step - 1) / step, h = (source->height() + step - 1) / step;
  auto out = Texture::Create(w, h);
  out->filterMode = FilterMode::Point;
  // A picture has few colours: each is simulated once.
  Color32 lastIn{}, lastOut{};
  // Needed for the first pixel: it could equal the default lastIn and would then get a lastOut
  // that was never simulated.
  bool have = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Color32 c = source->GetPixel32(x * step, y * step);
      // Only the previous pixel's colour is remembered, so the saving comes from runs of equal
      // pixels along a row.
      if (!have || !(c == lastIn)) {
        lastIn = c;
        lastOut = Color32::From(ColorVision::Simulate(c.ToColor(), mode));
        have = true;
      }
      out->SetPixel32(x, y, lastOut);
    }
  return out;
}

GameObject* ShowColorVisionPreview(World& world, ColorVisionMode mode) {
  // The open picture, else the last one opened, else the chart.
  const Texture* picture = nullptr;
  if (Board::instance && Board::instance->colorImage && !Board::instance->tiles().empty())
    picture = Board::instance->colorImage.get();
  else if (GameState::colorImage && GameState::colorImage->texture)
    picture = GameState::colorImage->texture.get();
  GameObject* root = world.CreateUIObject("ColorVisionPreview");
  root->AddComponent<Canvas>()->sortingOrder = kPreviewSortingOrder;
  root->AddComponent<CanvasScaler>();
  GameObject* back = MakeStretched(root, "Background");
  Button* close = AddButton(back, {0.08f, 0.08f, 0.10f, 0.96f});
  // The button fills the whole background. Destroying the root takes the picture and caption with
  // it; `world` is held by reference and must outlive the overlay.
  close->onClick.AddListener([&world, root] { world.Destroy(root); });
  GameObject* image = MakeCentred(root, "Picture", {0, 60}, {900, 900});
  Image* img = AddImage(image, Color::White(), false);
  img->sprite = Sprite::Create(SimulatedPicture(picture, mode));
  img->preserveAspect = true;
  const std::string caption = std::string(ColorVision::Name(mode)) + " vision. Tap to close";
  Text* label = AddLabel(MakeCentred(root, "Caption", {0, -520}, {900, 120}), caption, 48, Color::White());
  // The caption lies over the closing button and must let taps through to it.
  label->raycastTarget = false;
  root->SetActive(true);
  return root;
}

}  // namespace tesserae
