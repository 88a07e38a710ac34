// The persistent app object, the fader around scene loads, the scene controller base,
// the remote values fetch and the two small scene components.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_object_builder.h"
#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/renderers.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "services/base_controller.h"
#include "services/cutils.h"
#include "services/example_class.h"
#include "services/game_master.h"
#include "services/gtil.h"
#include "services/job_worker.h"
#include "services/safe_area_helper.h"
#include "services/screen_fader.h"
#include "services/toast.h"
#include "tests/support/headless_world.h"
#include "tests/support/loopback_server.h"

namespace tesserae {
namespace {

// 0.37 × 60 is 22.2, so frame 22 is still inside the fade and frame 23 ends it.
constexpr int kFadeFrames = 23;  // 0.37 s at 60 Hz, rounded up to whole frames

// A scene controller as the home screen has one, calling the base first.
class SceneController : public BaseController {
 protected:
  void Awake() override { BaseController::Awake(); }
  void Start() override { BaseController::Start(); }
};

// Two scenes whose controllers both carry the app object template.
class ScenePlumbingTest : public ::testing::Test {
 protected:
  ScenePlumbingTest() {
    Log::ClearCaptured();
    // One template serves both scenes, so whichever controller runs first can make the app object.
    auto appTemplate = AppObjectBuilder::Template(Config{});
    for (int index : {0, 1}) {
      world().RegisterScene(index, "scene" + std::to_string(index), [this, index, appTemplate](World& w) {
        // Built inactive, as a scene is, so the fields are set before Awake.
        GameObject* o = w.CreateObject("Controller");
        o->SetActive(false);
        auto* controller = o->AddComponent<SceneController>();
        controller->sceneName = "scene" + std::to_string(index);
        controller->gameMaster = [this, appTemplate](World& w2) {
          // Counts the calls to the template, which is how a needless second build would show.
          ++templateBuilds;
          return appTemplate(w2);
        };
        // Activation is what sets off Awake, so sceneName and gameMaster must be filled in above
        // this line.
        o->SetActive(true);
      });
    }
    world().LoadScene(0);
    // The load brings Awake, and the frame after it lets Start run as well.
    hw.Frames(1);
    // Can be read only once the first controller has built the app object. The pointer stays good
    // over scene loads because that object persists.
    fader = ScreenFader::instance;
  }
  World& world() { return hw.world(); }
  // Goes through CUtils, which can involve the fader. Tests that call world().LoadScene directly
  // leave it out.
  void LoadScene(int index, bool useScreenFader) { CUtils::LoadScene(world(), index, useScreenFader); }
  Image* overlay() { return fader->overlay; }
  std::string state() { return fader->animator->GetCurrentStateName(); }

  testing::HeadlessWorld hw;
  int templateBuilds = 0;
  ScreenFader* fader = nullptr;
};

TEST_F(ScenePlumbingTest, TheFirstControllerMakesTheAppObjectAndItsInstances) {
  EXPECT_EQ(templateBuilds, 1);
  ASSERT_NE(GameMaster::instance, nullptr);
  ASSERT_NE(fader, nullptr);
  EXPECT_NE(JobWorker::instance, nullptr);
  EXPECT_NE(Toast::instance, nullptr);
  EXPECT_NE(GameConfig::instance, nullptr);
  // The instances tested here sit on one object, so keeping that object alive keeps them together.
  EXPECT_EQ(fader->gameObject(), GameMaster::instance->gameObject());
  EXPECT_FALSE(overlay()->enabled());
  EXPECT_EQ(state(), "ScreenFader_Clear");
}

TEST_F(ScenePlumbingTest, LoadingWithTheFaderFadesOutLoadsThenFadesInBeforeTheOverlayGoes) {
  LoadScene(1, true);
  EXPECT_TRUE(overlay()->enabled());
  // One frame short of the fade, to show that the scene doesn't change early.
  hw.Frames(kFadeFrames - 1);
  EXPECT_EQ(world().activeScene(), 0) << "still fading out";
  EXPECT_EQ(state(), "ScreenFader_FadeOut");
  hw.Frames(1);
  EXPECT_EQ(world().activeScene(), 1);
  EXPECT_EQ(state(), ScreenFader::kOutState);
  EXPECT_GT(overlay()->color.a, 0.99f) << "the screen is dark when the scene changes";
  hw.Frames(1);
  EXPECT_EQ(state(), "ScreenFader_FadeIn");
  // One frame of the fade-in has run and one is held back for the check after this: 1 + 21 + 1
  // makes the 23.
  hw.Frames(kFadeFrames - 2);
  EXPECT_TRUE(overlay()->enabled()) << "the overlay stays until the fade-in is over";
  hw.Frames(1);
  EXPECT_FALSE(overlay()->enabled());
  EXPECT_EQ(state(), "ScreenFader_Clear");
  // The alpha is read after two frames in the clear state, not at the moment the overlay is
  // switched off.
  hw.Frames(2);
  EXPECT_FLOAT_EQ(overlay()->color.a, 0);
  EXPECT_EQ(ScreenFader::instance, fader) << "the fader survived the load";
}

TEST_F(ScenePlumbingTest, LoadingWithoutTheFaderBringsNoFadeIn) {
  LoadScene(1, false);
  EXPECT_EQ(world().activeScene(), 1) << "outside a frame the load is immediate";
  // Two fade lengths are enough for a fade-in started by mistake to show itself.
  hw.Frames(2 * kFadeFrames);
  EXPECT_FALSE(overlay()->enabled());
  EXPECT_EQ(state(), "ScreenFader_Clear");
  // A trigger left set would set off a fade-in at some later time, even though none is seen now.
  EXPECT_FALSE(fader->animator->IsTriggerSet("fade_in"));
}

TEST_F(ScenePlumbingTest, TheOverlayCatchesTapsWhileTheScreenIsFaded) {
  fader->FadeOut();
  hw.Frames(kFadeFrames);
  EXPECT_FALSE(world().eventSystem().RaycastAll({10, 10}).empty());
  fader->FadeIn();
  hw.Frames(kFadeFrames);
  // The same point hits nothing once the fade-in is over, so the hit above came from the overlay
  // and not from something in the scene.
  EXPECT_TRUE(world().eventSystem().RaycastAll({10, 10}).empty());
}

TEST_F(ScenePlumbingTest, ReturningToAScenesMakesNoSecondAppObject) {
  GameMaster* first = GameMaster::instance;
  // Going to 1, back to 0 and to 1 again runs both controllers after the app object exists, one of
  // them twice.
  for (int index : {1, 0, 1}) {
    LoadScene(index, true);
    // A fade out and a fade in take about 46 frames, so 69 leave room for the load between them.
    hw.Frames(3 * kFadeFrames);
    EXPECT_EQ(world().activeScene(), index);
  }
  EXPECT_EQ(templateBuilds, 1);
  EXPECT_EQ(GameMaster::instance, first);
  EXPECT_EQ(world().FindObjectsOfType<GameMaster>().size(), 1u);
  EXPECT_EQ(world().FindObjectsOfType<ScreenFader>().size(), 1u);
  EXPECT_EQ(world().FindObjectsOfType<Toast>().size(), 1u);
}

TEST_F(ScenePlumbingTest, ASecondCopyRemovesItselfAndLeavesTheInstancesBe) {
  GameMaster* master = GameMaster::instance;
  JobWorker* worker = JobWorker::instance;
  Toast* toast = Toast::instance;
  GameConfig* config = GameConfig::instance;
  size_t roots = world().roots().size();
  // Built directly, since a controller wouldn't ask for a second one.
  GameObject* copy = AppObjectBuilder::Build(world(), Config{});
  // The copy is marked at once but leaves the world at the end of a frame, so the roots are
  // counted after one has run.
  EXPECT_TRUE(copy->destroyed());
  hw.Frames(1);
  EXPECT_EQ(GameMaster::instance, master);
  EXPECT_EQ(ScreenFader::instance, fader);
  EXPECT_EQ(JobWorker::instance, worker);
  EXPECT_EQ(Toast::instance, toast);
  EXPECT_EQ(GameConfig::instance, config);
  EXPECT_EQ(world().roots().size(), roots);
  EXPECT_TRUE(Log::Contains("A second app object"));
}

TEST_F(ScenePlumbingTest, StartingAControllerRaisesEnterSceneWithItsName) {
  std::vector<std::string> entered;
  // The worker outlives the loads, so one listener hears both. The fixture's own first entry into
  // scene0 came before it was added and isn't in the list.
  JobWorker::instance->onEnterScene.AddListener([&](const std::string& name) { entered.push_back(name); });
  world().LoadScene(1);
  // Start raises the event, and it needs a frame after the load.
  hw.Frames(1);
  world().LoadScene(0);
  hw.Frames(1);
  EXPECT_EQ(entered, (std::vector<std::string>{"scene1", "scene0"}));
}

TEST_F(ScenePlumbingTest, PauseAndResumeEachLogTheLine) {
  // Drops what building the fixture logged, so only the lines of the two calls below are counted.
  Log::ClearCaptured();
  world().SetPaused(true);
  world().SetPaused(false);
  int count = 0;
  for (const std::string& line : Log::Lines()) count += line.find("On Application Pause") != std::string::npos;
  EXPECT_EQ(count, 2);
}

// ---- remote values ----

class RemoteValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::ClearCaptured();
    // Status and body are read when the request comes in, on a server thread. They have no lock,
    // so a test must set them before StartFader.
    server.Server().Get("/values", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = status;
      res.set_content(body, "text/plain");
    });
    ASSERT_TRUE(server.Start());
  }
  // Builds the app object with this address; its fader starts the fetch.
  void StartFader(const std::string& url) {
    Config c;
    c.remoteValuesUrl = url;
    AppObjectBuilder::Build(hw.world(), c);
    // This frame lets the fader start its request. Without it Settle would find nothing in flight
    // and return at once.
    hw.Frames(1);
    Settle();
  }
  void Settle() {
    // Frames have to run for a reply to be taken in, and the bound keeps a request that never ends
    // from hanging the test.
    for (long i = 0; i < 10'000'000 && hw.platform().http().InFlight() > 0; ++i) {
      hw.Frames(1);
      std::this_thread::yield();
    }
  }
  // The keys come in the order of GTil::kKeys, not of the reply, and expected lists have to follow
  // that. HasKey also finds a key whose stored value is empty.
  std::vector<std::string> StoredKeys() {
    std::vector<std::string> keys;
    for (const char* k : GTil::kKeys)
      if (PlayerPrefs::HasKey(k)) keys.push_back(k);
    return keys;
  }

  test::LoopbackServer server;
  testing::HeadlessWorld hw;
  std::atomic<int> hits{0};
  int status = 200;
  std::string body;
};

TEST_F(RemoteValuesTest, AReplyWithOnlyBaWritesOnlyBa) {
  body = R"({"ba": "banner-1", "zz": "ignored", "BA": "case matters"})";
  StartFader(server.Url("/values"));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(StoredKeys(), std::vector<std::string>{"ba"});
  // The value matters as much as the key: a match that ignored case could have put the text of
  // "BA" here.
  EXPECT_EQ(PlayerPrefs::GetString("ba"), "banner-1");
  EXPECT_FALSE(PlayerPrefs::HasKey("zz"));
}

TEST_F(RemoteValuesTest, AllSixAreCopiedAsStrings) {
  body = R"({"ba": "a", "ia": "b", "ra": 3, "bi": true, "ii": "", "ri": "f"})";
  StartFader(server.Url("/values"));
  EXPECT_EQ(StoredKeys(), (std::vector<std::string>{"ba", "ia", "ra", "bi", "ii", "ri"}));
  // Values that aren't strings are kept as their JSON text, so 3 becomes "3" and true becomes
  // "true". The empty string is stored as well, not skipped.
  EXPECT_EQ(PlayerPrefs::GetString("ra"), "3");
  EXPECT_EQ(PlayerPrefs::GetString("bi"), "true");
  EXPECT_EQ(PlayerPrefs::GetString("ii"), "");
}

struct BadReply {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int status;
  const char* body;
};

class RemoteValuesBadReply : public RemoteValuesTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(RemoteValuesBadReply, WritesNothing) {
  // Stored beforehand, so the test shows that a bad reply neither adds keys nor changes or clears
  // what is there.
  PlayerPrefs::SetString("ba", "kept");
  status = GetParam().status;
  body = GetParam().body;
  StartFader(server.Url("/values"));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(StoredKeys(), std::vector<std::string>{"ba"});
  EXPECT_EQ(PlayerPrefs::GetString("ba"), "kept");
}

// The 500 reply carries good values, so the status has to be judged before the body. 1e400 is
// valid JSON grammar but past the largest double, about 1.8e308, and a refused body is refused as
// a whole.
INSTANTIATE_TEST_SUITE_P(
    Replies, RemoteValuesBadReply,
    ::testing::Values(
        BadReply{"ServerErrorWithValues", 500, R"({"ba": "x", "ia": "y"})"}, BadReply{"NotFound", 404, ""},
        BadReply{"EmptyBody", 200, ""}, BadReply{"NotJson", 200, "not json {"},
        BadReply{"ArrayNotObject", 200, R"(["ba", "ia"])"}, BadReply{"NumberBeyondDouble", 200, R"({"ia": 1e400})"},
        BadReply{
            "NestedTooDeep", 200,
            R"({"ia": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteValuesTest, AnUnreachableAddressWritesNothing) {
  StartFader("http://127.0.0.1:" + std::to_string(test::LoopbackServer::ClosedPort()) + "/values");
  EXPECT_TRUE(StoredKeys().empty());
}

TEST_F(RemoteValuesTest, NoAddressFetchesNothing) {
  // The reply would be good, so a stored key could only mean that a fetch took place.
  body = R"({"ba": "x"})";
  StartFader("");
  hw.Frames(5);
  EXPECT_EQ(hits, 0);
  EXPECT_TRUE(StoredKeys().empty());
}

// ---- small scene components ----

TEST(SafeAreaHelperTest, AnchorsFollowTheSafeAreaOnStartAndWhenTheScreenChanges) {
  World world;
  world.screen.width = 1000;
  world.screen.height = 2000;
  world.screen.safeArea = {0, 100, 1000, 1800};
  auto* panel = world.CreateUIObject("SafeArea")->AddComponent<SafeAreaHelper>();
  // The anchors are fractions of the screen: 100 / 2000 is 0.05, and (100 + 1800) / 2000 is 0.95.
  world.Step(1 / 60.f);
  // No panel was assigned, so the component falls back to its own transform.
  ASSERT_EQ(panel->panel, &panel->transform());
  EXPECT_EQ(panel->panel->anchorMin, (Vec2{0, 0.05f}));
  EXPECT_EQ(panel->panel->anchorMax, (Vec2{1, 0.95f}));
  world.screen.width = 2000;
  world.screen.height = 1000;
  world.screen.safeArea = {100, 0, 1800, 1000};
  // Nothing announces the change. The component notices the new size by itself in the next step,
  // and the insets move from the vertical to the horizontal.
  world.Step(1 / 60.f);
  EXPECT_EQ(panel->panel->anchorMin, (Vec2{0.05f, 0}));
  EXPECT_EQ(panel->panel->anchorMax, (Vec2{0.95f, 1}));
}

TEST(SafeAreaHelperTest, AnEmptyOrBrokenScreenLeavesOrClampsTheAnchors) {
  Vec2 min{0.3f, 0.3f}, max{0.7f, 0.7f};
  // A width of 0 can't be divided by, so the call returns false and leaves both outputs as they
  // were.
  EXPECT_FALSE(SafeAreaHelper::ComputeAnchors({0, 0, 10, 10}, 0, 100, min, max));
  EXPECT_EQ(min, (Vec2{0.3f, 0.3f}));
  // The left edge comes to -50 / 1000 and the right to 4950 / 1000, which are clamped to 0 and 1.
  ASSERT_TRUE(SafeAreaHelper::ComputeAnchors({-50, 0, 5000, 100}, 1000, 100, min, max));
  EXPECT_EQ(min, (Vec2{0, 0}));
  EXPECT_EQ(max, (Vec2{1, 1}));
}

TEST(ExampleClassTest, PaintsEveryVertexOfItsMesh) {
  World world;
  GameObject* o = world.CreateObject("Quad");
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // White to begin with, one colour a vertex, so a vertex left unpainted would show.
  mesh->SetColors(std::vector<Color>(4, Color::White()));
  // The mesh is shared with the renderer, so the test can read the painted colours through its own
  // pointer.
  o->AddComponent<MeshRenderer>()->mesh = mesh;
  o->AddComponent<ExampleClass>()->color = {0.2f, 0.4f, 0.6f, 1};
  world.Step(1 / 60.f);
  EXPECT_EQ(mesh->colors(), std::vector<Color>(4, Color(0.2f, 0.4f, 0.6f, 1)));
}

}  // namespace
}  // namespace tesserae
