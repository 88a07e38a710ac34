/*
 * Adds a hidden map overlay to the painting screen and a top-bar button that opens it; a tap on
 * the backdrop closes it. The screen's canvas, board and topTr must be set before the call.
 */
#include "app/overview_map_builder.h"

#include "app/icons.h"
#include "app/painting_screen.h"
#include "app/top_bar_layout.h"
#include "app/ui_builder.h"
#include "board/overview_map.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace tesserae {

namespace {

constexpr Color kBackdrop{0.08f, 0.08f, 0.10f, 0.82f};
constexpr float kMapSide = 860;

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
  // The caption's centre is at -470 and its top at -430, 40 units below the picture's lower edge
  // at 40 - 430 = -390.
  Text* caption = AddLabel(MakeCentred(root, "Caption", {0, -kMapSide / 2 - 40}, {kMapSide, 80}),
                           "Tap the map to go there", 44, Color::White());
  caption->raycastTarget = false;
  backdrop->onClick.AddListener([map] { map->Close(); });
  root->SetActive(false);

  // The pivot is on the left edge, so the button spans kMapButtonLeft to kMapButtonLeft + 110,
  // which the slider sum below relies on.
  GameObject* button = MakeRect(s.topTr->gameObject, "MapButton", {0, 0.5f}, {0, 0.5f}, {0, 0.5f},
                                {PaintingScreen::kMapButtonLeft, 0}, {110, 110});
  Button* open = AddButton(button, ui::kButton);
  AddIcon(MakeCentred(button, "Icon", {0, 0}, {72, 72}), Icon::Map, Color::White());
  // Both click handlers keep a raw pointer to map, so it must live as long as the buttons can be
  // clicked.
  open->onClick.AddListener([map] { map->Open(); });
  // The zoom slider gives the button room: it starts past the button's touch area.
  if (auto* bar = s.topTr->gameObject->GetComponent<TopBarLayout>())
    bar->left = PaintingScreen::kMapButtonLeft + 110 + (ui::kTouch - 110) / 2 + ui::kGap;
  return map;
}

}  // namespace tesserae
