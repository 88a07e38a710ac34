// The create screen as the app builds it, in a headless world: a canvas with the
// create tab's list and the create screen's panel, the home controller that owns
// them, a toast, and the desktop picker with its chooser turned off (answers are set
// in advance, as a script does).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/create_screen_builder.h"
#include "app/desktop_file_picker.h"
#include "create/create_manager.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/game_state.h"
#include "services/toast.h"
#include "support/headless_world.h"

namespace tesserae::testing {

// Every pixel different from its neighbours in a way that survives resizing: the
// source coordinates are spread over the channels.
inline std::shared_ptr<Texture> PatternTexture(int width, int height) {
  std::vector<Color32> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] = {static_cast<uint8_t>(x & 255), static_cast<uint8_t>(y & 255),
                                                    static_cast<uint8_t>(((x >> 8) & 15) | ((y >> 8) << 4)), 255};
  return Texture::FromPixels(width, height, std::move(pixels));
}

class CreateFixture : public ::testing::Test {
 protected:
  CreateFixture() : picker(PickerOptions()) {
    Log::SetEcho(false);
    Log::ClearCaptured();
    GameState::Reset();
    World& w = world();
    w.services.filePicker = &picker;

    canvas = w.CreateUIObject("HomeCanvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};
    GameObject* panel = w.CreateUIObject("CreatePanel", canvas);
    panel->transform().Stretch();
    list = w.CreateUIObject("CreateListItems", panel);
    list->transform().Stretch();
    screen = w.CreateUIObject("CreateScreen", panel);
    screen->SetActive(false);
    manager = BuildCreateScreen(screen);

    toast = w.CreateObject("Toast")->AddComponent<Toast>();

    canvasMain = w.CreateUIObject("MainCanvas");
    canvasMain->SetActive(false);
    controller = w.CreateObject("GameController")->AddComponent<GameController>();
    controller->canvasHome = canvas;
    controller->canvasMain = canvasMain;
    controller->createListItems = list;
    controller->createScreen = screen;
    controller->createManager = manager;
    hw.Frames(1);
  }
  ~CreateFixture() override {
    GameState::Reset();
    world().services.filePicker = nullptr;
  }

  static DesktopFilePickerOptions PickerOptions() {
    DesktopFilePickerOptions o;
    o.useSystemChooser = false;
    return o;
  }

  World& world() { return hw.world(); }
  std::string DataPath(const std::string& name) const { return hw.dataDir() + "/" + name; }

  // Shows the screen and loads `texture`, as a pick does.
  void Open(const std::shared_ptr<Texture>& texture) {
    list->SetActive(false);
    screen->SetActive(true);
    ASSERT_TRUE(manager->LoadImage(texture));
  }
  // A PNG file in a folder of the test's own (not the data folder).
  std::string WritePng(const std::string& name, const Texture& texture) {
    const std::string path = hw.dataDir() + "/" + name;
    EXPECT_TRUE(ImageCodec::SavePng(path, texture));
    return path;
  }
  // The answer handed over on the frame after the request, as the app's loop does.
  void Pick(const std::string& answer) {
    picker.SetNextAnswer(answer);
    manager->PickFromGallery(-1);
    picker.Poll();
  }
  Vec2 Position() const { return manager->image->transform().anchoredPosition; }
  // Whether the crop holds the resized photo's pixels from (startColumn, startRow) on.
  bool CropMatchesPhoto(int startColumn, int startRow) const {
    const Texture& crop = *manager->frameTexture;
    const int w = manager->originalWidth;
    for (int r = 0; r < crop.height(); ++r)
      for (int c = 0; c < crop.width(); ++c)
        if (!(crop.GetPixel32(c, r) == manager->imageColors[static_cast<size_t>(startRow + r) * w + startColumn + c]))
          return false;
    return true;
  }

  HeadlessWorld hw;
  DesktopFilePicker picker;
  GameObject* canvas = nullptr;
  GameObject* list = nullptr;
  GameObject* screen = nullptr;
  GameObject* canvasMain = nullptr;
  CreateManager* manager = nullptr;
  GameController* controller = nullptr;
  Toast* toast = nullptr;
};

}  // namespace tesserae::testing
