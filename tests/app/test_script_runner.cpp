/*
 * Takes scripts from text to effect: Parse turns lines into commands or one error, and Run carries
 * the commands out against a ScriptHost. The parse tests need no world and pin the exact error
 * text. The run tests share a small headless world with one button, and the host's runFrame is
 * what moves that world on while a command waits or acts. Results are read from the click count,
 * the files a script writes and the returned status, 0 for success and 2 for failure.
 */
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/dump.h"
#include "engine/image_codec.h"
#include "engine/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

TEST(ScriptParseTest, ErrorsNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  for (Case c : {Case{"wait 1\n\njump 3 4\n", "line 3: unknown command 'jump'"},
                 Case{"tap 10\n", "line 1: 'tap' takes 2 argument(s)"},
                 Case{"# fine\nframes ten\n", "line 2: 'ten' is not a number"},
                 Case{"key enter\n",
                      "line 1: unknown key 'enter' (escape, 0-9, tab, shift+tab, left, right, up, down, "
                      "plus, minus, home, f, space, b, question)"},
                 Case{"settle 1 2\n", "line 1: 'settle' takes 0 to 1 argument(s)"}}) {
    std::string error;
    EXPECT_FALSE(ScriptRunner::Parse(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  auto ok = ScriptRunner::Parse("  # only a comment\nwait 0.5 # trailing\nquit\n", error);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[0].line, 2);
  EXPECT_EQ((*ok)[0].args, (std::vector<std::string>{"0.5"}));
}

// Every number has a range, so a script always finishes and no cast overflows.
TEST(ScriptParseTest, NumbersOutsideTheirRangeAreRefusedWithTheLine) {
  struct Case {
    const char* script;
    const char* error;
  };
  // The range has to be checked on the parsed floating-point value, before any cast: 1e300 fits no
  // integer type. 2.5 lies inside the limits and fails only for not being whole. nan is turned
  // away as not a number, since neither limit would catch it. Ranges belong to the single
  // argument: pinch refuses -3 as its third number, while tap accepts -5 as a coordinate. The
  // message quotes the number as the script wrote it.
  for (Case c : {
           Case{"frames -5\n", "line 1: '-5' is out of range for 'frames' (a whole number from 0 to 1000000)"},
           Case{"frames 1e18\n", "line 1: '1e18' is out of range for 'frames' (a whole number from 0 to 1000000)"},
           Case{"frames 1e300\n", "line 1: '1e300' is out of range for 'frames' (a whole number from 0 to 1000000)"},
           Case{"frames 2.5\n", "line 1: '2.5' is out of range for 'frames' (a whole number from 0 to 1000000)"},
           Case{"wait 1\nwait -1\n", "line 2: '-1' is out of range for 'wait' (from 0 to 3600)"},
           Case{"wait 1e9\n", "line 1: '1e9' is out of range for 'wait' (from 0 to 3600)"},
           Case{"frames nan\n", "line 1: 'nan' is not a number"},
           Case{"settle 1e6\n", "line 1: '1e6' is out of range for 'settle' (from 0 to 600)"},
           Case{"tap 10 1e12\n", "line 1: '1e12' is out of range for 'tap' (from -100000 to 100000)"},
           Case{"drag 0 0 10 10 -1\n", "line 1: '-1' is out of range for 'drag' (from 0 to 60)"},
           Case{"pinch 0 0 -3 10 1\n", "line 1: '-3' is out of range for 'pinch' (from 0 to 100000)"},
           Case{"tile 3 3e9\n", "line 1: '3e9' is out of range for 'tile' (a whole number from 0 to 65536)"},
           Case{"wheel 10 10 1e18\n", "line 1: '1e18' is out of range for 'wheel' (from -1000 to 1000)"},
       }) {
    std::string error;
    EXPECT_FALSE(ScriptRunner::Parse(c.script, error)) << c.script;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  // Both ends of a range are allowed, and tap takes negative and fractional pixels.
  EXPECT_TRUE(ScriptRunner::Parse("frames 0\nframes 1000000\nwait 0\nwait 3600\ntap -5 0.5\ntile 0 65536\n", error))
      << error;
}

TEST(ScriptParseTest, AnOverlongLineIsQuotedOnlyByItsStart) {
  std::string error;
  // append, not "literal" + string: GCC 12 at -O3 warns falsely on that (-Warray-bounds).
  const std::string line = std::string("jump").append(10000, 'x');
  EXPECT_FALSE(ScriptRunner::Parse("wait 1\n" + line + "\n", error));
  EXPECT_EQ(error, "line 2: longer than 4096 bytes: 'jumpxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...'");
  // At 100 bytes this line is under the length limit and gets as far as the command lookup, where
  // the unknown name is cut to 40 characters in the message.
  EXPECT_FALSE(ScriptRunner::Parse(std::string(100, 'q') + "\n", error));
  EXPECT_EQ(error, std::string("line 1: unknown command '").append(40, 'q').append("...'"));
}

TEST(ScriptParseTest, AFolderGivenAsTheScriptIsAnError) {
  ScriptHost host;  // never reached
  std::string error;
  const std::string dir = ::testing::TempDir();
  // Both failures give status 2, so only the message tells a folder from a missing file. The path
  // is quoted as it was passed in.
  EXPECT_EQ(ScriptRunner::RunFile(host, dir, error), 2);
  EXPECT_EQ(error, "couldn't read script " + dir + ": not a regular file");
  EXPECT_EQ(ScriptRunner::RunFile(host, dir + "/no-such-script.txt", error), 2);
  EXPECT_EQ(error, "couldn't read script " + dir + "/no-such-script.txt: no such file");
}

// A 400 by 800 window with one button that counts its clicks. The host borrows the world from app,
// so app has to live as long as scripts run.
class ScriptRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessOptions o;
    o.width = 400;
    o.height = 800;
    app = std::make_unique<testing::HeadlessWorld>(o);
    World& w = app->world();
    GameObject* canvas = w.CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    // Equal to the window size, so one canvas unit is one screen pixel and the numbers in the
    // scripts can be compared directly with the layout below.
    scaler->referenceResolution = {400, 800};
    GameObject* b = w.CreateUIObject("PlayButton", canvas);
    b->transform().anchorMin = b->transform().anchorMax = {0, 1};  // top-left corner
    b->transform().pivot = {0, 1};
    b->transform().sizeDelta = {100, 50};
    // Canvas y points up, so -30 is 30 pixels below the top edge. With the top-left pivot the
    // button covers x 20 to 120 and y 30 to 80, counted from the top-left corner.
    b->transform().anchoredPosition = {20, -30};
    b->AddComponent<Image>();
    button = b->AddComponent<Button>();
    button->onClick.AddListener([this] { ++clicks; });
    host.world = &w;
    host.runFrame = [this] { app->Frames(1); };
  }
  int Run(const std::string& script, std::string& error) {
    auto commands = ScriptRunner::Parse(script, error);
    // The same status as a command that fails while running; a test that must tell them apart
    // looks at error.
    if (!commands) return 2;
    return ScriptRunner::Run(host, *commands, error);
  }
  std::unique_ptr<testing::HeadlessWorld> app;
  ScriptHost host;
  Button* button = nullptr;
  int clicks = 0;
};

TEST_F(ScriptRunTest, TapUsesTopLeftPixelsAndClickFindsTheObjectByName) {
  std::string error;
  // 70,55 is the middle of the button. Counted from the bottom, that y would miss it. The click by
  // name adds the second click, and 300,700 is outside the button and adds none.
  EXPECT_EQ(Run("tap 70 55\nclick PlayButton\ntap 300 700\n", error), 0) << error;
  EXPECT_EQ(clicks, 2);
}

TEST_F(ScriptRunTest, FailedClickStopsTheRunWithStatusTwo) {
  std::string error;
  EXPECT_EQ(Run("wait 0.1\nclick Nowhere\nclick PlayButton\n", error), 2);
  EXPECT_EQ(error, "line 2: click: no active UI object named 'Nowhere'");
  EXPECT_EQ(clicks, 0) << "nothing after the failing line runs";
  button->gameObject()->SetActive(false);
  EXPECT_EQ(Run("click PlayButton\n", error), 2) << "an inactive object cannot be clicked";
}

TEST_F(ScriptRunTest, WaitAdvancesGameTimeAndDumpWritesTheState) {
  std::string error;
  std::string file = app->dataDir() + "/state.json";
  app->prefs().SetInt("music_enabled", 0);
  EXPECT_EQ(Run("wait 0.5\ndump " + file + "\n", error), 0) << error;
  // The dump follows the wait and adds no game time of its own.
  EXPECT_NEAR(app->time(), 0.5, 1e-6);
  std::ifstream f(file);
  auto d = nlohmann::json::parse(f);
  EXPECT_EQ(d["screen"], "home");
  EXPECT_EQ(d["prefs"]["music_enabled"]["value"], 0);
  ASSERT_EQ(d["ui"].size(), 1u);
  EXPECT_EQ(d["ui"][0]["name"], "PlayButton");
  // Left, top, width and height in pixels from the top-left corner, so the anchored y of -30
  // appears as 30.
  EXPECT_EQ(d["ui"][0]["rect"], (nlohmann::json{20, 30, 100, 50}));
  EXPECT_EQ(d["ui"][0]["interactable"], true);
  EXPECT_EQ(d["ui"][0]["reachable"], true);
  EXPECT_EQ(d["pixelRatio"], 1);
  EXPECT_EQ(d["screenSize"], (nlohmann::json{400, 800}));
}

// Each text drawn, with its box in screen pixels and whether it fits; a dialog over
// a button makes it unreachable.
TEST_F(ScriptRunTest, DumpGivesEachTextsBoxAndFitAndWhatACoverHides) {
  World& w = app->world();
  GameObject* label = w.CreateUIObject("Label", button->gameObject());
  label->transform().Stretch();
  label->AddComponent<Text>()->text = "Play";
  // The button's parent is the canvas, which makes the note a sibling of the button and leaves its
  // 40 by 30 box independent of the button's size.
  GameObject* note = w.CreateUIObject("Note", button->gameObject()->transform().parent()->gameObject);
  note->transform().sizeDelta = {40, 30};
  note->AddComponent<Text>()->text = "A sentence far too long for a box this small";
  std::string error, file = app->dataDir() + "/texts.json";
  ASSERT_EQ(Run("frames 1\ndump " + file + "\n", error), 0) << error;
  auto d = nlohmann::json::parse(std::ifstream(file));
  ASSERT_EQ(d["texts"].size(), 2u);
  EXPECT_EQ(d["texts"][0]["name"], "Label");
  EXPECT_EQ(d["texts"][0]["box"], (nlohmann::json{20, 30, 100, 50}));
  EXPECT_EQ(d["texts"][0]["fits"], true);
  EXPECT_EQ(d["texts"][1]["fits"], false);

  // Added to the canvas after the button and stretched over all of it. The button stays active and
  // listed first in the dump; only its reachable flag changes.
  GameObject* cover = w.CreateUIObject("Cover", button->gameObject()->transform().parent()->gameObject);
  cover->transform().Stretch();
  cover->AddComponent<Image>();
  cover->AddComponent<Button>();
  ASSERT_EQ(Run("frames 1\ndump " + file + "\n", error), 0) << error;
  d = nlohmann::json::parse(std::ifstream(file));
  EXPECT_EQ(d["ui"][0]["name"], "PlayButton");
  EXPECT_EQ(d["ui"][0]["reachable"], false);
}

TEST_F(ScriptRunTest, ScreenshotWithoutARenderedFrameIsAnError) {
  std::string error;
  // SetUp leaves host.screenshot unset, and the command has to report that as a failure. Once a
  // source is supplied, even a 2 by 2 texture is enough for a file that loads again.
  EXPECT_EQ(Run("screenshot " + app->dataDir() + "/x.png\n", error), 2);
  host.screenshot = [] { return Texture::Create(2, 2); };
  EXPECT_EQ(Run("screenshot " + app->dataDir() + "/x.png\n", error), 0) << error;
  EXPECT_TRUE(ImageCodec::LoadFile(app->dataDir() + "/x.png"));
}

// Wheel steps that reach the object under the pointer.
class WheelCounter : public Component, public IScrollHandler {
 public:
  std::vector<float> steps;
  void OnScroll(PointerEventData& e) override { steps.push_back(e.scrollDelta.y); }
};

TEST_F(ScriptRunTest, WheelMovesThePointerThereAndTurnsOneStepAFrame) {
  auto* counter = button->gameObject()->AddComponent<WheelCounter>();
  std::string error;
  EXPECT_EQ(Run("wheel 70 55 3\nwheel 300 700 -2\nwheel 70 55 -1.5\n", error), 0) << error;
  // 3 arrives as three steps of 1, and -1.5 as a full step of -1 and a remainder of -0.5. The -2
  // is turned at 300,700, away from the button, so it leaves no entry.
  EXPECT_EQ(counter->steps, (std::vector<float>{1, 1, 1, -1, -0.5f}));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ScriptRunTest, WaitfileRunsFramesUntilTheFileIsThere) {
  const std::string flag = app->dataDir() + "/go";
  int frames = 0;
  host.runFrame = [&] {
    app->Frames(1);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script looks for it again.
    if (++frames == 3) std::ofstream(flag) << "1";
  };
  std::string error;
  // The second waitfile finds the file already there and must check before running a frame, or the
  // count below would be higher.
  EXPECT_EQ(Run("waitfile " + flag + "\nwaitfile " + flag + "\nclick PlayButton\n", error), 0) << error;
  EXPECT_EQ(frames, 3 + 2) << "three frames till the file came, none for the second wait, two for the click";
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScriptRunTest, QuitEndsTheRun) {
  std::string error;
  // Quitting is a success, so the status is 0 although the click after it is not carried out.
  EXPECT_EQ(Run("quit\nclick PlayButton\n", error), 0);
  EXPECT_TRUE(app->world().application.quitRequested);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace tesserae
