#include "app/overview_map_builder.h"

#include <cmath>
#include <memory>

#include "app/painting_screen.h"
#include "app/top_bar_layout.h"
#include "app/ui_builder.h"
#include "board/overview_map.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace tesserae {

namespace {

constexpr Color kBackdrop{0.08f, 0.08f, 0.10f, 0.82f};
constexpr float kMapSide = 860;

// A folded map: three panels, their folds, and a marked spot; white on clear.
std::shared_ptr<Sprite> MapIcon() {
  constexpr int kSize = 96, kSamples = 4;
  auto tex = Texture::Create(kSize, kSize);
  auto ink = [](float x, float y) {
    // Panels between x 14 and 82, zig-zagging 6 up and down at the folds.
    if (x < 14 || x > 82) return false;
    const float panel = (x - 14) / (68.0f / 3);
    const float shift =
        (static_cast<int>(panel) % 2 == 0 ? panel - std::floor(panel) : 1 - (panel - std::floor(panel))) * 6;
    const float bottom = 18 + shift, top = 78 + shift;
    if (y < bottom || y > top) return false;
    const bool frame = y < bottom + 6 || y > top - 6 || x < 20 || x > 76;
    const bool fold = std::fabs(x - (14 + 68.0f / 3)) < 3 || std::fabs(x - (14 + 2 * 68.0f / 3)) < 3;
    const float dx = x - 59, dy = y - 52;
    const bool spot = dx * dx + dy * dy < 64;
    return frame || fold || spot;
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      float cover = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          cover += ink(x + (sx + 0.5f) / kSamples, y + (sy + 0.5f) / kSamples) ? 1.0f : 0.0f;
      if (cover > 0) tex->SetPixel(x, y, {1, 1, 1, cover / (kSamples * kSamples)});
    }
  return Sprite::Create(tex);
}

}  // namespace

OverviewMap* BuildOverviewMap(PaintingScreen& s) {
  GameObject* root = MakeStretched(s.canvas, "OverviewMap");
  Button* backdrop = AddButton(root, kBackdrop);
  GameObject* pictureObject = MakeCentred(root, "MapPicture", {0, 40}, {kMapSide, kMapSide});
  Image* picture = AddImage(pictureObject, Color::White());
  auto* map = pictureObject->AddComponent<OverviewMap>();
  map->board = s.board;
  map->picture = picture;
  map->root = root;
  Text* caption = AddLabel(MakeCentred(root, "Caption", {0, -kMapSide / 2 - 40}, {kMapSide, 80}),
                           "Tap the map to go there", 44, Color::White());
  caption->raycastTarget = false;
  backdrop->onClick.AddListener([map] { map->Close(); });
  root->SetActive(false);

  GameObject* button = MakeRect(s.topTr->gameObject, "MapButton", {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                                {PaintingScreen::kMapButtonLeft, 0}, {110, 110});
  Button* open = AddButton(button, ui::kButton);
  Image* icon = AddImage(MakeCentred(button, "Icon", {0, 0}, {72, 72}), Color::White(), false);
  icon->sprite = MapIcon();
  open->onClick.AddListener([map] { map->Open(); });
  // The zoom slider gives the button room: it starts past the button's touch area.
  if (auto* bar = s.topTr->gameObject->GetComponent<TopBarLayout>())
    bar->left = PaintingScreen::kMapButtonLeft + 110 + (ui::kTouch - 110) / 2 + ui::kGap;
  return map;
}

}  // namespace tesserae
