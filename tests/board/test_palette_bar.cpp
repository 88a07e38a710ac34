/*
 * Builds the palette bar on a bare canvas in a headless world, fills it through Load and checks
 * the pages, buttons, selection marker and GameState that result. Load hands the colours and grid
 * shape to LoadButtons and runs one frame, after which the tests measure rectangles or tap
 * buttons. Taps go in as screen input and come back as a changed GameState, a marker with a new
 * parent and a logged click sound. GameState is static and outlives a world, so it is reset on
 * both sides of a test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/audio_builder.h"
#include "app/palette_bar_builder.h"
#include "board/bottom_buttons.h"
#include "board/number_button.h"
#include "board/snap_scroll_rect.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/game_state.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

using testing::HeadlessWorld;

constexpr float kWidth = 1080;  // canvas units on the default 1080 × 1920 screen

// The palette bar on a canvas of its own, with the sound player; no board.
class PaletteBarTest : public ::testing::Test {
 protected:
  // The state is reset before the world is built, so the bar starts from defaults. The closing
  // frame lets the new objects run once before a test loads colours or reads the marker.
  void SetUp() override {
    Log::SetEcho(false);
    GameState::Reset();
    hw = std::make_unique<HeadlessWorld>();
    BuildAudio(world());
    GameObject* canvas = world().CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();
    bar = BuildPaletteBar(world(), canvas);
    hw->Frames(1);
  }
  // The world goes before the reset, so nothing its objects do while being destroyed can leave a
  // value behind for the next test. The bar belongs to the world, so its pointer is dead from here
  // on.
  void TearDown() override {
    hw.reset();
    GameState::Reset();
  }
  World& world() { return hw->world(); }

  // Distinct mid-grey-ish colours unless given.
  static std::vector<Color> Palette(int count) {
    std::vector<Color> colors;
    // Red rises and blue falls by 0.02 a step, so a colour identifies its button. The largest
    // palette used here, 30 colours, ends at red 0.78 and blue 0.32, still inside 0 to 1.
    for (int i = 0; i < count; ++i) colors.push_back({0.2f + 0.02f * i, 0.5f, 0.9f - 0.02f * i, 1});
    return colors;
  }
  // Fills the bar as the board would, then runs the buttons' first frame.
  void Load(const std::vector<Color>& colors, int column, int row, int numGrids, std::vector<int> complete = {},
            int selected = 1) {
    bar->completeNumers = std::move(complete);
    bar->selectedNumber = selected;
    // The last value is the cell size, 1080 / 5 = 216 for five columns. The division is why column
    // must not be 0, even for an empty palette.
    bar->LoadButtons(colors, {kWidth, numGrids, column, row, kWidth / static_cast<float>(column)});
    hw->Frames(1);
  }
  Transform& content() { return *bar->scrollRect->content; }
  // Numbers start at 1 and the list at 0. A number without a button makes at() throw instead of
  // reading past the end.
  NumberButton* ButtonOf(int number) { return bar->numButtons.at(number - 1); }
  // Taps the middle of a button as the player would (screen pixels from the top-left).
  void TapButton(int number) {
    // World rectangles measure y upward from the bottom and Tap measures it downward from the top,
    // hence the flip: a centre 100 up on a 1920 screen is tapped at 1820.
    Vec2 c = ButtonOf(number)->transform().WorldRect().center();
    hw->Tap(c.x, static_cast<float>(world().screen.height) - c.y);
  }
  // The log of plays keeps growing, so tests compare a count taken before a tap with one taken
  // after it.
  int ClickCount() {
    int n = 0;
    for (auto& p : hw->platform().audio().plays) n += p.clip == "ButtonDefault";
    return n;
  }

  std::unique_ptr<HeadlessWorld> hw;
  BottomButtons* bar = nullptr;
};

TEST_F(PaletteBarTest, PagesHoldColumnTimesRowCellsInOrder) {
  struct Case {
    int colors, column, row, numGrids;
    std::vector<int> buttonsPerPage;
  };
  // The page count is an input here, not something the bar works out: 30 colours at 5 × 2 a page
  // need 3.
  const Case cases[] = {
      {12, 7, 2, 1, {12}},  // 14 cells, two empty
      {30, 5, 2, 3, {10, 10, 10}},
      {3, 5, 1, 1, {3}},  // one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    // The bar is reused between cases. The old pages need the frame after the reset to disappear,
    // or they would be counted with the new ones.
    bar->ResetVariables();
    hw->Frames(1);
    Load(Palette(c.colors), c.column, c.row, c.numGrids);
    float cell = kWidth / static_cast<float>(c.column);

    ASSERT_EQ(content().childCount(), c.numGrids);
    EXPECT_EQ(bar->scrollRect->transform().rect().width, kWidth);
    EXPECT_FLOAT_EQ(bar->scrollRect->transform().rect().height, cell * static_cast<float>(c.row));
    EXPECT_FLOAT_EQ(content().rect().width, kWidth * static_cast<float>(c.numGrids));
    EXPECT_FLOAT_EQ(bar->selectionTr->rect().width, cell);
    for (int i = 0; i < c.numGrids; ++i) {
      Transform* page = content().GetChild(i);
      EXPECT_EQ(page->childCount(), c.buttonsPerPage[i]);
      // Pages lie side by side one view width apart, so the third starts 2160 to the right of the
      // first.
      EXPECT_FLOAT_EQ(page->position().x - content().GetChild(0)->position().x, kWidth * static_cast<float>(i));
    }
    ASSERT_EQ(bar->numButtons.size(), static_cast<size_t>(c.colors));
    for (int n = 1; n <= c.colors; ++n) {
      NumberButton* b = ButtonOf(n);
      EXPECT_EQ(b->number, n);
      EXPECT_EQ(b->numberText->text, std::to_string(n));
      EXPECT_EQ(b->gameObject()->name, "NumberButton_" + std::to_string(n));
      EXPECT_EQ(b->bottomButtons, bar);
      EXPECT_EQ(b->color, Palette(c.colors)[n - 1]);
      // Integer division gives the page: with 5 × 2 cells, number 10 is on page 9 / 10 = 0 and
      // number 11 on page 10 / 10 = 1.
      EXPECT_EQ(b->transform().parent(), content().GetChild((n - 1) / (c.column * c.row)));
      EXPECT_FLOAT_EQ(b->transform().rect().width, cell);
    }
    // The grid fills a row left to right before the next row, one cell a button.
    Rect first = ButtonOf(1)->transform().WorldRect();
    Rect second = ButtonOf(2)->transform().WorldRect();
    EXPECT_NEAR(second.x - first.x, cell, 1e-3);
    EXPECT_NEAR(second.y, first.y, 1e-3);
    // The one-row case has three buttons, so asking it for button column + 1 = 6 would throw.
    if (c.row == 2) {
      Rect below = ButtonOf(c.column + 1)->transform().WorldRect();
      EXPECT_NEAR(below.x, first.x, 1e-3);
      // World y grows upward, so the lower row has the smaller y.
      EXPECT_NEAR(first.y - below.y, cell, 1e-3);
    }
  }
}

TEST_F(PaletteBarTest, TextCheckMarkAndMarkerReadOnTheButtonsColour) {
  const Color markerOnLight = bar->selectionBlackColor, markerOnDark = bar->selectionWhiteColor;
  // With equal marker colours the check below could not tell which one was chosen.
  ASSERT_NE(markerOnLight, markerOnDark);
  struct Case {
    const char* name;
    Color color;  // brightness: red 0.299, yellow 0.886
    Color ink;
    Color marker;
  };
  const Case cases[] = {
      {"red", {1, 0, 0, 1}, Color::White(), markerOnDark},
      {"yellow", {1, 1, 0, 1}, Color::Black(), markerOnLight},
  };
  Load({cases[0].color, cases[1].color}, 5, 1, 1);
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    NumberButton* b = ButtonOf(i + 1);
    EXPECT_EQ(b->gameObject()->GetComponent<Image>()->color, c.color);
    EXPECT_EQ(b->numberText->color, c.ink);
    // SetSelectionPosition takes an index from 0, one less than the number ButtonOf takes.
    bar->SetSelectionPosition(i);
    EXPECT_EQ(bar->selectionTr->gameObject->GetComponent<Image>()->color, c.marker);
    // The button is completed last, because the check mark's colour is read once the number has
    // given way to it.
    b->CompletePainting();
    EXPECT_EQ(b->checkedIcon->color, c.ink);
  }
}

TEST_F(PaletteBarTest, CompletedButtonShowsAKeptAspectCheckMarkAndIgnoresTaps) {
  std::vector<Color> colors = Palette(5);
  Load(colors, 5, 1, 1, {2});
  NumberButton* done = ButtonOf(2);
  // From the first frame: a check mark and no number.
  EXPECT_TRUE(done->isComplete);
  EXPECT_FALSE(done->numberText->gameObject()->activeSelf());
  EXPECT_TRUE(done->checkedIcon->gameObject()->activeInHierarchy());
  EXPECT_FALSE(done->gameObject()->GetComponent<Button>()->interactable);
  // 1080 / 5 = 216, so the check mark is 82.08 wide and 65.66 high.
  float cell = kWidth / 5;
  Rect check = done->checkedIcon->transform().rect();
  EXPECT_FLOAT_EQ(check.width, 0.38f * cell);
  EXPECT_FLOAT_EQ(check.height, 0.38f * cell * 0.8f);  // the template's 100 × 80
  // The others are untouched.
  EXPECT_FALSE(ButtonOf(1)->isComplete);
  EXPECT_TRUE(ButtonOf(1)->numberText->gameObject()->activeSelf());
  EXPECT_FALSE(ButtonOf(1)->checkedIcon->gameObject()->activeSelf());

  int clicks = ClickCount();
  TapButton(2);
  // Two frames give a late reaction time to show before the test concludes that nothing happened.
  hw->Frames(2);
  EXPECT_EQ(GameState::selectedNumber, 1);
  EXPECT_EQ(bar->selectionTr->parent(), &ButtonOf(1)->transform());
  EXPECT_EQ(ClickCount(), clicks);
}

TEST_F(PaletteBarTest, TappingAButtonSelectsItsNumberAndMovesTheMarkerOntoIt) {
  std::vector<Color> colors = Palette(12);
  Load(colors, 7, 2, 1);
  ASSERT_TRUE(bar->selectionTr->gameObject->activeInHierarchy());
  EXPECT_EQ(bar->selectionTr->parent(), &ButtonOf(1)->transform());
  EXPECT_EQ(GameState::selectedNumber, 1);

  int clicks = ClickCount();
  TapButton(4);
  hw->Frames(2);
  EXPECT_EQ(GameState::selectedNumber, 4);
  EXPECT_EQ(GameState::selectedColor, colors[3]);
  EXPECT_EQ(bar->selectionTr->parent(), &ButtonOf(4)->transform());
  Rect marker = bar->selectionTr->WorldRect(), button = ButtonOf(4)->transform().WorldRect();
  // Being a child of the button is not enough: the marker could still keep an old offset or size,
  // so its rectangle is compared too.
  EXPECT_NEAR(marker.x, button.x, 1e-3);
  EXPECT_NEAR(marker.y, button.y, 1e-3);
  EXPECT_NEAR(marker.width, button.width, 1e-3);
  EXPECT_EQ(ClickCount(), clicks + 1);
}

TEST_F(PaletteBarTest, MarkerHidesOnActivationAndWhenNothingIsSelected) {
  Load(Palette(6), 5, 2, 1);
  EXPECT_TRUE(bar->selectionTr->gameObject->activeSelf());
  // Switching the bar off and on again hides the marker at once, with no frame in between.
  bar->gameObject()->SetActive(false);
  bar->gameObject()->SetActive(true);
  EXPECT_FALSE(bar->selectionTr->gameObject->activeSelf());

  // A finished picture loads with selectedNumber -1: no marker, selection untouched.
  bar->ResetVariables();
  // Set after the reset so that the reset cannot overwrite it. The value 3 is neither the default
  // 1 nor the -1 being loaded, so a write by the load would show.
  GameState::selectedNumber = 3;
  Load(Palette(6), 5, 2, 1, {1, 2, 3, 4, 5, 6}, -1);
  EXPECT_FALSE(bar->selectionTr->gameObject->activeSelf());
  EXPECT_EQ(GameState::selectedNumber, 3);
  for (NumberButton* b : bar->numButtons) EXPECT_TRUE(b->isComplete);
}

TEST_F(PaletteBarTest, ResetRemovesThePagesAndKeepsTheMarker) {
  Load(Palette(30), 5, 2, 3);
  // Index 14 is button 15, on the second page. The marker is now a child of something the reset
  // removes and would go with it unless moved out first.
  bar->SetSelectionPosition(14);
  EXPECT_EQ(bar->selectionTr->parent(), &ButtonOf(15)->transform());
  bar->ResetVariables();
  // Checked before the frame runs: the marker must already be back under the bar when the pages
  // go.
  EXPECT_EQ(bar->selectionTr->parent(), &bar->transform());
  hw->Frames(1);
  EXPECT_EQ(content().childCount(), 0);
  EXPECT_FALSE(bar->selectionTr->gameObject->destroyed());

  // A second picture fills the bar afresh.
  Load(Palette(4), 5, 1, 1);
  EXPECT_EQ(content().childCount(), 1);
  EXPECT_EQ(bar->numButtons.size(), 4u);
  EXPECT_EQ(bar->selectionTr->parent(), &ButtonOf(1)->transform());
}

TEST_F(PaletteBarTest, EmptyPaletteBuildsNothing) {
  // Load still passes its default selection, 1, a number that has no button here, and the marker
  // must stay hidden.
  Load({}, 5, 0, 0);
  EXPECT_EQ(content().childCount(), 0);
  EXPECT_TRUE(bar->numButtons.empty());
  auto* snap = bar->scrollRect->gameObject()->GetComponent<SnapScrollRect>();
  EXPECT_EQ(snap->index, 0);
  // Even without pages there is one resting point, so the scroll view has a valid position.
  EXPECT_EQ(snap->points, std::vector<float>{0});
  EXPECT_FALSE(bar->selectionTr->gameObject->activeSelf());
}

}  // namespace
}  // namespace tesserae
