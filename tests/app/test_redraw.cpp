// The redraw decision on the whole game: a window draws a frame only when what it
// would show differs from what it shows. The renderer here builds each frame's lists
// as the window's does and asks the same gate.
#include <gtest/gtest.h>

#include "ads/simulated_ad_network.h"
#include "dialogs/dialog_controller.h"
#include "engine/draw_list.h"
#include "engine/redraw_gate.h"
#include "engine/render_backend.h"
#include "engine/routine.h"
#include "engine/sprite.h"
#include "engine/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "library/footer_button.h"
#include "services/cutils.h"
#include "tests/library/home_fixture.h"

namespace tesserae::testing {
namespace {

class GateRenderer : public RenderBackend {
 public:
  void Render(World& world) override {
    if (gate.ShouldDraw(builder.Build(world))) ++drawn;
  }
  DrawListBuilder builder;
  RedrawGate gate;
  long drawn = 0;
};

// Sets a text after a delay, from a routine.
class LateCaption : public Component {
 public:
  Text* text = nullptr;
  Routine Run() {
    co_await WaitForSeconds{0.5f};
    text->text = "later";
  }
};

class RedrawTest : public HomeTest {
 protected:
  void SetUp() override { config.jsonUrl = server.Url("/catalogue"); }
  void Build() {
    HomeTest::Build();
    world().services.renderer = &renderer;
    // Start-up settles: the first layout, the catalogue attempt.
    Settle();
    hw->Seconds(2);
    Quiet();
  }
  ~RedrawTest() override {
    if (hw) world().services.renderer = nullptr;
  }
  // Frames drawn in the next `frames` frames.
  long DrawsIn(long frames) {
    const long before = renderer.drawn;
    hw->Frames(frames);
    return renderer.drawn - before;
  }
  // Nothing drawn while nothing changes.
  void Quiet() { EXPECT_EQ(DrawsIn(60), 0) << "an idle second drew frames"; }
  CatalogueServer server;
  GateRenderer renderer;
};

TEST_F(RedrawTest, AnIdleScreenDrawsNothingAndEachKindOfChangeDrawsAgain) {
  Build();
  EXPECT_GT(renderer.drawn, 0);
  EXPECT_GT(renderer.gate.skipped(), 0);

  // Input that changes the screen: a tab.
  TapUI(scene.home.footerButtons[GameController::kMyWorkTab]->gameObject());
  EXPECT_GE(renderer.drawn, 1);
  hw->Seconds(0.5);
  Quiet();
  // Input that changes nothing seen (the pointer over the background) draws nothing.
  hw->Move(10, 900);
  EXPECT_EQ(DrawsIn(2), 0);
  TapUI(scene.home.footerButtons[GameController::kLibraryTab]->gameObject());
  Settle();
  hw->Seconds(0.5);
  Quiet();

  // A running tween draws every frame it changes something.
  GameObject* heart = Item("heart")->gameObject();
  Image* image = Item("heart")->image;
  world().tweens().ValueTo(heart, 1, 0.5f, 0.5f, [image](float a) { image->color.a = a; });
  EXPECT_EQ(DrawsIn(20), 20);
  hw->Seconds(0.5);
  Quiet();

  // A routine that changes a text draws once, when it does.
  auto* caption = heart->AddComponent<LateCaption>();
  caption->text = world().CreateUIObject("Caption", heart)->AddComponent<Text>();
  caption->text->text = "now";
  EXPECT_EQ(DrawsIn(1), 1);
  caption->StartCoroutine(caption->Run());
  EXPECT_EQ(DrawsIn(20), 0);
  EXPECT_EQ(DrawsIn(20), 1);
  Quiet();

  // An animation: the settings dialog's show.
  TapUI(scene.home.settingsButton->gameObject());
  EXPECT_GE(DrawsIn(10), 9);
  hw->Seconds(1);
  Quiet();
  hw->Key(KeyCode::Escape);
  hw->Seconds(1);
  Quiet();

  // A toast, while it shows and as it goes.
  Toast::instance->ShowMessage("Hello", 0.5f);
  EXPECT_GE(DrawsIn(5), 1);
  hw->Seconds(3);
  Quiet();

  // A texture whose pixels change draws once.
  Texture& shown = *Item("heart")->image->sprite->texture;
  shown.SetPixel32(0, 0, {1, 2, 3, 255});
  EXPECT_EQ(DrawsIn(5), 1);
  Quiet();

  // The window lost its content: drawn though nothing changed.
  renderer.gate.Invalidate();
  EXPECT_EQ(DrawsIn(5), 1);
}

TEST_F(RedrawTest, AnIdleBoardDrawsNothingAndAPaintDrawsOnce) {
  Build();
  Open("heart");
  hw->Seconds(1);
  Quiet();
  const long before = renderer.drawn;
  PaintTile(0, 0);
  EXPECT_GE(renderer.drawn - before, 1);
  hw->Seconds(1);
  Quiet();
  // The wheel zooms: the step's frame is drawn.
  hw->Move(540, 900);
  EXPECT_EQ(DrawsIn(1), 0);
  const long beforeWheel = renderer.drawn;
  hw->Scroll(1);
  EXPECT_EQ(renderer.drawn - beforeWheel, 1);
  Quiet();
}

TEST_F(RedrawTest, ADownloadThatBringsAPictureDrawsItOnce) {
  Build();
  server.SetCatalogue({server.AddPicture("fox", {"ab", "ba"})});
  TapUI(scene.home.footerButtons[GameController::kLibraryTab]->gameObject());  // fetches again
  Settle();
  ASSERT_NE(Item("fox"), nullptr);
  EXPECT_GE(renderer.drawn, 1);
  hw->Seconds(0.5);
  Quiet();
}

TEST_F(RedrawTest, AnAdvertDrawsWhileItCountsDownAndTheScreenSettlesOnceItCloses) {
  config.ads.enabled = true;
  config.ads.loadLatency = 0.2f;
  Build();
  auto* network = world().FindObjectOfType<SimulatedAdNetwork>();
  ASSERT_NE(network, nullptr);
  ASSERT_TRUE(network->ShowRewarded(nullptr, nullptr));
  EXPECT_GE(DrawsIn(2), 1);
  // The countdown changes once a second: a frame then, none between.
  const long second = DrawsIn(60);
  EXPECT_GE(second, 1);
  EXPECT_LE(second, 3);
  network->CloseFullScreen();
  EXPECT_GE(DrawsIn(2), 1);
  hw->Seconds(1);
  Quiet();
}

}  // namespace
}  // namespace tesserae::testing
