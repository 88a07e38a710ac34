// The painting screen built in a headless world, with a picture made in the test from
// a small pixel table. Rows are written top first, as the picture looks; each
// character is one pixel: '.' transparent, 'W' opaque white, anything else from the
// legend.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/audio_builder.h"
#include "app/painting_screen.h"
#include "board/board.h"
#include "board/board_layer.h"
#include "board/bottom_buttons.h"
#include "board/main_camera.h"
#include "board/number_button.h"
#include "board/tile.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/game_state.h"
#include "support/headless_world.h"

namespace tesserae::testing {

using Legend = std::map<char, Color32>;

// Colours that read well in tables: a red, b green, c blue, d yellow, e purple,
// f orange, g teal, n near-white (254, 255, 255), h half-transparent red.
inline const Legend& DefaultLegend() {
  static const Legend legend{
      {'a', {220, 40, 40, 255}},  {'b', {40, 180, 60, 255}},   {'c', {40, 80, 220, 255}},  {'d', {240, 220, 40, 255}},
      {'e', {140, 60, 200, 255}}, {'f', {250, 140, 30, 255}},  {'g', {30, 170, 170, 255}}, {'n', {254, 255, 255, 255}},
      {'h', {220, 40, 40, 128}},  {'W', {255, 255, 255, 255}}, {'.', {0, 0, 0, 0}},
  };
  return legend;
}

inline std::shared_ptr<Texture> MakePicture(const std::vector<std::string>& rows,
                                            const Legend& legend = DefaultLegend()) {
  int h = static_cast<int>(rows.size());
  int w = h > 0 ? static_cast<int>(rows[0].size()) : 0;
  auto t = Texture::Create(w, h);
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) {
      auto it = legend.find(rows[row][x]);
      EXPECT_NE(it, legend.end()) << "no colour for '" << rows[row][x] << "'";
      if (it != legend.end()) t->SetPixel32(x, h - 1 - row, it->second);
    }
  return t;
}

// `count` distinct opaque colours, one a pixel, column by column from the bottom-left;
// the rest of the picture is white.
inline std::shared_ptr<Texture> MakeManyColours(int count, int size) {
  auto t = Texture::Create(size, size, {255, 255, 255, 255});
  for (int i = 0; i < count; ++i)
    t->SetPixel32(
        i / size, i % size,
        {static_cast<uint8_t>(10 + i * 7 % 200), static_cast<uint8_t>(i * 13 % 250), static_cast<uint8_t>(i), 255});
  return t;
}

inline std::shared_ptr<Texture> MakeFilled(int size, Color32 fill) { return Texture::Create(size, size, fill); }

// The grey picture a converter would make: each pixel's luminance, alpha kept.
inline std::shared_ptr<Texture> MakeGray(const Texture& color) {
  auto g = Texture::Create(color.width(), color.height());
  for (int y = 0; y < color.height(); ++y)
    for (int x = 0; x < color.width(); ++x) {
      Color c = color.GetPixel(x, y);
      float l = c.Brightness();
      g->SetPixel(x, y, {l, l, l, c.a});
    }
  return g;
}

// Colours compared within a byte's rounding.
inline ::testing::AssertionResult ColorNear(Color a, Color b, float eps = 1e-4f) {
  if (std::fabs(a.r - b.r) <= eps && std::fabs(a.g - b.g) <= eps && std::fabs(a.b - b.b) <= eps &&
      std::fabs(a.a - b.a) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ") vs (" << b.r
                                       << ", " << b.g << ", " << b.b << ", " << b.a << ")";
}

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameState::Reset();
    Log::ClearCaptured();
  }
  void TearDown() override {
    hw.reset();
    GameState::Reset();
  }

  // Builds the world and the painting screen, with the sound player and the
  // controller the board calls. Tests that need other options call it before Open.
  void Start(HeadlessOptions options = {}) {
    hw = std::make_unique<HeadlessWorld>(options);
    BuildAudio(world());
    controller = world().CreateObject("GameController")->AddComponent<GameController>();
    screen = BuildPaintingScreen(world());
  }

  // Hands the picture over as the home screen would and shows the screen (one frame).
  void Open(const std::string& name, std::shared_ptr<Texture> color, std::shared_ptr<Texture> gray = nullptr) {
    if (!hw) Start();
    if (color && !gray) gray = MakeGray(*color);
    GameState::colorImage = color ? Sprite::Create(color) : nullptr;
    GameState::grayImage = gray ? Sprite::Create(gray) : nullptr;
    GameState::libraryItemName = name;
    ShowPaintingScreen(screen, true);
    hw->Frames(1);
  }

  // The back button's board steps: save, hide, tear down.
  void Leave() {
    board().SaveProgress();
    ShowPaintingScreen(screen, false);
    board().ResetVariables();
    hw->Frames(1);
  }

  Board& board() { return *screen.board; }
  World& world() { return hw->world(); }
  Tile tile(int x, int y) {
    Tile t = board().TileAt(x, y);
    EXPECT_TRUE(t) << "no tile at " << x << ", " << y;
    return t;
  }

  // Screen pixels, origin top-left (as HeadlessWorld's input takes them), of the
  // centre of pixel (x, y)'s tile, through the board camera as it is now.
  Vec2 TileScreenPoint(int x, int y) {
    Vec3 o = board().transform().position();
    Vec3 w{o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size, 0};
    Vec3 s = screen.boardCam->WorldToScreenPoint(w);
    return {s.x, static_cast<float>(world().screen.height) - s.y};
  }
  // The tile's centre lies in the free area, where a press reaches it.
  ::testing::AssertionResult InFreeArea(int x, int y) {
    Vec2 p = TileScreenPoint(x, y);
    GameObject* top = nullptr;
    auto hits = world().eventSystem().RaycastAll({p.x, static_cast<float>(world().screen.height) - p.y});
    if (!hits.empty()) top = hits.front();
    if (p.x >= 0 && p.x < world().screen.width && p.y >= 0 && p.y < world().screen.height && top == screen.dragSurface)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tile " << x << ", " << y << " is at " << p.x << ", " << p.y << " under "
                                         << (top ? top->name : std::string("nothing"));
  }
  void TapTile(int x, int y) {
    Vec2 p = TileScreenPoint(x, y);
    hw->Tap(p.x, p.y);
  }
  void DownOnTile(int x, int y) {
    Vec2 p = TileScreenPoint(x, y);
    hw->Down(p.x, p.y);
  }
  void MoveToTile(int x, int y) {
    Vec2 p = TileScreenPoint(x, y);
    hw->Move(p.x, p.y);
  }
  // Centre of a UI object, top-left origin.
  Vec2 UIScreenPoint(GameObject* o) {
    Vec2 c = o->transform().WorldRect().center();
    return {c.x, static_cast<float>(world().screen.height) - c.y};
  }

  // Selects number n with a tap on its palette button.
  void SelectNumber(int n) {
    ASSERT_LT(static_cast<size_t>(n - 1), screen.bottomButtons->numButtons.size());
    GameObject* button = screen.bottomButtons->numButtons[n - 1]->gameObject();
    Vec2 p = UIScreenPoint(button);
    hw->Tap(p.x, p.y);
    ASSERT_EQ(GameState::selectedNumber, n) << "the tap did not reach palette button " << n;
  }

  // Desktop zoom: the slider's value drives the camera on the next frame.
  void SetZoom(float value) {
    screen.zoomSlider->SetValue(value);
    hw->Frames(1);
  }

  std::unique_ptr<HeadlessWorld> hw;
  PaintingScreen screen;
  GameController* controller = nullptr;
};

}  // namespace tesserae::testing
