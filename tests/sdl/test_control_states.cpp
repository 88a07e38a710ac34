// Every kind of control in its three states, drawn by the game's own renderer (the
// SDL backend on a software surface): pressed and disabled must each read apart from
// the normal look, a press darker, a disabled control closer to the background.
// With TESSERAE_CONTROL_SHEET=FILE the picture is also saved there (docs/look.md
// shows it).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog_builder.h"
#include "app/icons.h"
#include "app/palette_bar_builder.h"
#include "app/ui_builder.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "platform/sdl/sdl_platform.h"

namespace tesserae {
namespace {

constexpr int kWindowWidth = 1200, kWindowHeight = 900;
constexpr float kRatio = 2;
constexpr Color kPageColour{0.96f, 0.95f, 0.93f, 1};
const char* const kStates[] = {"normal", "pressed", "disabled"};

float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// The mean colour of the shot over a rect in screen pixels (y up, as the shot's rows).
Color MeanOver(const Texture& shot, Rect r) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x, ++n) {
      const Color c = shot.GetPixel(x, y);
      sum[0] += c.r;
      sum[1] += c.g;
      sum[2] += c.b;
    }
  if (n == 0) return {};
  return {static_cast<float>(sum[0] / n), static_cast<float>(sum[1] / n), static_cast<float>(sum[2] / n), 1};
}

float Distance(Color a, Color b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b); }

struct Kind {
  std::string name;
  // The three copies' graphics whose look the state changes (what is measured).
  std::vector<const Graphic*> shown;
};

class ControlStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    SdlOptions o;
    o.headless = true;
    o.width = kWindowWidth;
    o.height = kWindowHeight;
    o.pixelRatio = kRatio;
    std::string error;
    platform = SdlPlatform::Create(o, &error);
    ASSERT_TRUE(platform) << error;
    World& w = platform->world();
    canvas = w.CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight)};
    AddImage(MakeStretched(canvas, "Page"), kPageColour, false);
  }

  // A row of the sheet: its name, then a copy of the control in each state's column.
  GameObject* Cell(int row, int column) {
    return MakeRect(canvas, "Cell", {0, 1}, {0, 1}, {0.5f, 0.5f}, {330 + 300.0f * column, -90 - 150.0f * row},
                    {260, 130});
  }
  void Labels(int rows, const std::vector<std::string>& names) {
    for (int c = 0; c < 3; ++c)
      AddLabel(MakeRect(canvas, "State", {0, 1}, {0, 1}, {0.5f, 0.5f}, {330 + 300.0f * c, -24}, {260, 40}), kStates[c],
               30, ui::kInk);
    for (int r = 0; r < rows; ++r) {
      Text* t = AddLabel(MakeRect(canvas, "Kind", {0, 1}, {0, 1}, {0.5f, 0.5f}, {95, -90 - 150.0f * r}, {170, 130}),
                         names[static_cast<size_t>(r)], 28, ui::kInk);
      t->alignment = TextAnchor::MiddleLeft;
    }
  }

  std::unique_ptr<SdlPlatform> platform;
  GameObject* canvas = nullptr;
};

TEST_F(ControlStatesTest, PressedAndDisabledReadApartFromNormalOnEveryKindOfControl) {
  World& w = platform->world();
  std::vector<Kind> kinds;
  std::vector<Button*> buttons[3];
  std::vector<Slider*> sliders;

  auto textButton = [&](int column) {
    GameObject* cell = Cell(0, column);
    GameObject* o = MakeCentred(cell, "Button", {0, 0}, {240, 100});
    Button* b = AddButton(o, ui::kAccent);
    AddLabel(MakeStretched(o, "Label"), "Share", ui::kTypeLabel, Color::White());
    return b;
  };
  auto iconButton = [&](int column) {
    GameObject* o = MakeCentred(Cell(1, column), "IconButton", {0, 0}, {110, 110});
    Button* b = AddButton(o, ui::kButton);
    AddIcon(MakeCentred(o, "Icon", {0, 0}, {72, 72}), Icon::Find, Color::White());
    return b;
  };
  auto toggle = [&](int column) {
    GameObject* o = MakeCentred(Cell(2, column), "Toggle", {0, 0}, {192, 96});
    auto* image = o->AddComponent<Image>();
    image->sprite = DialogBuilder::SwitchSprite(true);
    image->preserveAspect = true;
    auto* b = o->AddComponent<Button>();
    b->targetGraphic = image;
    return b;
  };
  Kind text{"button", {}}, icon{"icon button", {}}, sw{"switch", {}}, palette{"palette entry", {}}, slide{"slider", {}};
  for (int c = 0; c < 3; ++c) {
    for (auto* b : {textButton(c), iconButton(c), toggle(c)}) buttons[c].push_back(b);
    text.shown.push_back(buttons[c][0]->targetGraphic);
    icon.shown.push_back(buttons[c][1]->targetGraphic);
    sw.shown.push_back(buttons[c][2]->targetGraphic);
    GameObject* o = MakeCentred(Cell(4, c), "Slider", {0, 0}, {240, 48});
    Slider* s = AddSlider(o, ui::kSliderTrack, ui::kAccent, ui::kButton, 40, {40, 16});
    s->SetValue(0.5f);
    sliders.push_back(s);
  }

  // Three swatches of a page, in the palette's own bar, each moved into its column.
  BottomButtons* bar = BuildPaletteBar(w, canvas);
  bar->scrollRect->gameObject()->GetComponent<Image>()->SetEnabled(false);
  const Color swatch{0.85f, 0.45f, 0.30f, 1};
  bar->selectedNumber = -1;
  bar->LoadButtons({swatch, swatch, swatch}, {480, 1, 3, 1, 160});
  for (int c = 0; c < 3; ++c) {
    NumberButton* n = bar->numButtons[static_cast<size_t>(c)];
    Transform& t = n->transform();
    t.SetParent(&Cell(3, c)->transform(), false);
    t.anchorMin = t.anchorMax = t.pivot = {0.5f, 0.5f};
    t.anchoredPosition = {0, 0};
    t.sizeDelta = {130, 130};
    buttons[c].push_back(n->gameObject()->GetComponent<Button>());
    palette.shown.push_back(buttons[c].back()->targetGraphic);
  }
  kinds = {text, icon, sw, palette, slide};
  Labels(5, {"button", "icon button", "switch", "palette entry", "slider"});
  platform->RunFrames(2);
  bar->numButtons[2]->CompletePainting();  // a finished number: its disabled look

  // Held down in the middle column, off in the last.
  PointerEventData press;
  for (Button* b : buttons[1]) b->OnPointerDown(press);
  for (Button* b : buttons[2]) b->interactable = false;
  // The slider follows the pointer while held: hold it where the handle is.
  press.position = press.pressPosition = sliders[1]->handleRect->WorldRect().center();
  w.input.QueueMouseMove(press.position);
  platform->RunFrames(1);
  sliders[1]->OnPointerDown(press);
  sliders[2]->interactable = false;
  for (Slider* s : sliders) kinds[4].shown.push_back(s->targetGraphic);
  platform->RunFrames(2);
  std::shared_ptr<Texture> shot = platform->Screenshot();
  ASSERT_TRUE(shot);
  if (const char* out = std::getenv("TESSERAE_CONTROL_SHEET")) {
    EXPECT_TRUE(ImageCodec::SavePng(out, *shot));
  }

  // The raised button's shadow falls below it: a grey band along its foot, its top
  // edge the accent.
  const Rect raised = kinds[0].shown[0]->transform().WorldRect();
  const float third = raised.width / 3;
  const Color foot = MeanOver(*shot, {raised.x + third, raised.y + 1, third, 1});
  const Color head = MeanOver(*shot, {raised.x + third, raised.yMax() - 2, third, 1});
  EXPECT_LT(std::fabs(foot.b - foot.r), 0.1f) << "no grey shadow under the button";
  EXPECT_LT(Luminance(foot), Luminance(kPageColour) - 0.05f);
  EXPECT_GT(head.b - head.r, 0.3f) << "the button's top edge is not its colour";

  // A held button's label sinks with its body, and comes back when let go.
  auto labelY = [&](int column) { return buttons[column][0]->gameObject()->Find("Label")->transform().WorldRect().y; };
  EXPECT_FLOAT_EQ(labelY(1), labelY(0) - std::round(ui::kDepth * kRatio));
  EXPECT_FLOAT_EQ(labelY(2), labelY(0));
  buttons[1][0]->OnPointerUp(press);
  EXPECT_FLOAT_EQ(labelY(1), labelY(0));

  const float page = Luminance(kPageColour);
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    ASSERT_EQ(k.shown.size(), 3u);
    // Each copy's own drawn rect, so all three are measured alike.
    Color looks[3];
    for (int c = 0; c < 3; ++c) looks[c] = MeanOver(*shot, k.shown[static_cast<size_t>(c)]->transform().WorldRect());
    EXPECT_GT(Distance(looks[1], looks[0]), 0.1f) << "pressed reads as normal";
    EXPECT_GT(Distance(looks[2], looks[0]), 0.1f) << "disabled reads as normal";
    EXPECT_GT(Distance(looks[2], looks[1]), 0.1f) << "disabled reads as pressed";
    EXPECT_LT(Luminance(looks[1]), Luminance(looks[0])) << "a press darkens";
    EXPECT_LT(std::fabs(Luminance(looks[2]) - page), std::fabs(Luminance(looks[0]) - page))
        << "disabled stands out less from the page";
  }
}

}  // namespace
}  // namespace tesserae
