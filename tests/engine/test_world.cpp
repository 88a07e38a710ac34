// Lifecycle order, deferred destruction and routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/world.h"
#include "tests/support/host.h"

namespace tesserae {
namespace {

using testing::Host;

// One list for all probes, so it shows the order of calls across components. It outlives each
// test, which is why SetUp clears it.
std::vector<std::string> calls;

// Records every lifecycle call it receives, tagged with its name.
class Probe : public Component {
 public:
  explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
  void Awake() override { calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { calls.push_back(tag_ + ".Start"); }
  void Update() override {
    if (logUpdates) calls.push_back(tag_ + ".Update");
  }
  void LateUpdate() override {
    if (logUpdates) calls.push_back(tag_ + ".LateUpdate");
  }
  void OnDisable() override { calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { calls.push_back(tag_ + ".OnDestroy"); }
  void OnApplicationPause(bool p) override { calls.push_back(tag_ + (p ? ".Pause" : ".Resume")); }
  // Turned off by tests that look only at the lifecycle, so that the calls of each frame don't
  // fill the list.
  bool logUpdates = true;

 private:
  std::string tag_;
};

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override { calls.clear(); }
  // Plays one frame of a sixtieth of a second; the waits counted in frames below depend on this
  // length.
  void Step() { world.Step(1.0f / 60); }
  World world;
};

TEST_F(WorldTest, AFrameWhoseScreenChangedSizeOrDensityIsCountedOnce) {
  Step();
  EXPECT_EQ(world.screenChanges(), 0);
  struct Change {
    // A plain function pointer suffices because the lambdas below capture nothing.
    const char* what;
    void (*apply)(Screen&);
  };
  long expected = 0;
  for (Change c :
       {Change{"width", [](Screen& s) { s.width = 540; }}, Change{"height", [](Screen& s) { s.height = 960; }},
        Change{"pixel density", [](Screen& s) { s.dpi = 320; }}}) {
    SCOPED_TRACE(c.what);
    c.apply(world.screen);
    Step();
    EXPECT_EQ(world.screenChanges(), ++expected);
    Step();  // the same screen again: no change
    EXPECT_EQ(world.screenChanges(), expected);
  }
  // Set and set back between two frames: nothing to lay out again.
  world.screen.width = 100;
  // 540 is the width the first case left behind. The screen is compared once per frame, so the
  // passing value of 100 is never seen.
  world.screen.width = 540;
  Step();
  EXPECT_EQ(world.screenChanges(), expected);
}

TEST_F(WorldTest, LifecycleRunsInTheOrderAGameProgrammerExpects) {
  GameObject* o = world.CreateObject("o");
  o->AddComponent<Probe>();
  // Both calls happen inside AddComponent, before any frame; Start waits for the first Step, where
  // it comes ahead of Update.
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  calls.clear();
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
  calls.clear();
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Update", "p.LateUpdate"}));
  calls.clear();
  world.Destroy(o);
  EXPECT_TRUE(calls.empty()) << "destroy is deferred to the end of the frame";
  EXPECT_NE(world.Find("o"), nullptr);
  Step();
  // The object asked to go still gets its Update and LateUpdate in this frame, and is disabled and
  // destroyed only after them.
  EXPECT_EQ(calls, (std::vector<std::string>{"p.Update", "p.LateUpdate", "p.OnDisable", "p.OnDestroy"}));
  EXPECT_EQ(world.Find("o"), nullptr);
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(WorldTest, ComponentOnInactiveObjectWakesWhenActivated) {
  GameObject* parent = world.CreateObject("parent");
  parent->SetActive(false);
  GameObject* child = world.CreateObject("child", parent);
  // Under an inactive parent even Awake is held back, so nothing is recorded until the parent is
  // activated.
  child->AddComponent<Probe>("c")->logUpdates = false;
  Step();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  // Activation wakes the child within the SetActive call itself, while its Start waits for the
  // next frame.
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  Step();
  EXPECT_EQ(calls.back(), "c.Start");
  calls.clear();
  parent->SetActive(false);
  parent->SetActive(true);
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"})) << "Start and Awake run once";
}

TEST_F(WorldTest, DisabledComponentGetsNoUpdatesAndStartsWhenEnabled) {
  GameObject* o = world.CreateObject("o");
  Probe* p = o->AddComponent<Probe>();
  p->SetEnabled(false);
  // Drops the calls made by adding and then disabling the probe, so what follows shows the frame
  // alone.
  calls.clear();
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{}));
  p->SetEnabled(true);
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(WorldTest, DestroyingAParentDestroysItsChildrenFirst) {
  GameObject* a = world.CreateObject("a");
  GameObject* b = world.CreateObject("b", a);
  a->AddComponent<Probe>("a")->logUpdates = false;
  b->AddComponent<Probe>("b")->logUpdates = false;
  Step();
  calls.clear();
  world.Destroy(a);
  Step();
  // The two passes run in opposite directions: disabling goes from the parent down, destroying
  // from the child up, so a child's OnDestroy runs before its parent's.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.OnDisable", "b.OnDisable", "b.OnDestroy", "a.OnDestroy"}));
  EXPECT_EQ(world.objectCount(), 0u);
}

TEST_F(WorldTest, PauseAndResumeReachActiveComponentsOnly) {
  GameObject* a = world.CreateObject("a");
  GameObject* b = world.CreateObject("b");
  a->AddComponent<Probe>("a")->logUpdates = false;
  b->AddComponent<Probe>("b")->logUpdates = false;
  b->SetActive(false);
  calls.clear();
  world.SetPaused(true);
  // Pausing a paused world changes nothing, so a hears Pause once; b is inactive and hears neither
  // call.
  world.SetPaused(true);
  world.SetPaused(false);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Pause", "a.Resume"}));
}

TEST_F(WorldTest, RectTransformFollowsAnchorsInsideItsParent) {
  GameObject* root = world.CreateUIObject("root");
  root->transform().sizeDelta = {1000, 500};
  // The pivot starts in the middle, so the corner is 500 - 1000/2 = 0 across and 250 - 500/2 = 0
  // up.
  root->transform().anchoredPosition = {500, 250};  // root's min corner at (0, 0)
  GameObject* child = world.CreateUIObject("child", root);
  Transform& t = child->transform();
  t.anchorMin = {0, 1};
  t.anchorMax = {0, 1};
  t.pivot = {0, 1};
  t.sizeDelta = {100, 50};
  t.anchoredPosition = {10, -20};
  // The anchor is the parent's top left corner, (0, 500). Adding (10, -20) puts the pivot at (10,
  // 480), and as the pivot is the child's own top left, its bottom edge lies at 480 - 50 = 430.
  EXPECT_EQ(t.WorldRect(), (Rect{10, 430, 100, 50}));
  t.Stretch();
  EXPECT_EQ(t.WorldRect(), (Rect{0, 0, 1000, 500}));
  // Re-parenting keeps the world position.
  GameObject* other = world.CreateUIObject("other", root);
  other->transform().anchoredPosition = {200, 100};
  // With stretched anchors sizeDelta is added to the parent's size: 1000 - 900 = 100 and 500 - 450
  // = 50.
  child->transform().sizeDelta = {-900, -450};  // 100 × 50 in the middle
  Vec3 before = child->transform().position();
  // The new parent sits 200 across and 100 up from the root's middle, so the child's offset has to
  // be worked out anew for it to stay put.
  child->SetParent(other);
  EXPECT_EQ(child->transform().position(), before);
}

// ---- routines ----

Routine CountFrames(int* n) {
  // Never ends by itself, so its counter stops only when something else stops the routine.
  for (;;) {
    ++*n;
    co_await NextFrame{};
  }
}

Routine AfterSeconds(double s, std::vector<double>* at, const World* w) {
  co_await WaitForSeconds{s};
  // Records the world's clock on resuming, so a test can measure how long the wait took.
  at->push_back(w->time.time);
}

Routine Inner(std::vector<std::string>* log) {
  log->push_back("inner start");
  co_await NextFrame{};
  log->push_back("inner end");
}

Routine Outer(std::vector<std::string>* log) {
  log->push_back("outer start");
  // Starts the inner routine as a child and goes on only when that has finished.
  co_await Inner(log);
  log->push_back("outer end");
}

TEST_F(WorldTest, RoutineRunsAtOnceThenOncePerFrame) {
  Host* h = world.CreateObject("h")->AddComponent<Host>();
  int n = 0;
  h->StartCoroutine(CountFrames(&n));
  // StartCoroutine runs the body up to its first wait before it returns, hence 1 already; two
  // frames then make 3.
  EXPECT_EQ(n, 1);
  Step();
  Step();
  EXPECT_EQ(n, 3);
}

TEST_F(WorldTest, RoutineEndsSilentlyWhenItsHostIsDeactivatedOrDestroyed) {
  struct Case {
    const char* name;
    bool destroy;
  };
  for (Case c : {Case{"deactivated", false}, Case{"destroyed", true}}) {
    GameObject* o = world.CreateObject("h");
    Host* h = o->AddComponent<Host>();
    int n = 0;
    h->StartCoroutine(CountFrames(&n));
    Step();
    if (c.destroy)
      world.Destroy(o);
    else
      o->SetActive(false);
    Step();
    // Read only after a frame has passed, because a destroyed object lives to the end of that
    // frame and its routine may still count once in it.
    int frozen = n;
    Step();
    if (!c.destroy) o->SetActive(true);  // reactivation does not revive it
    Step();
    EXPECT_EQ(n, frozen) << c.name;
    EXPECT_EQ(world.routineCount(), 0u) << c.name;
    if (!c.destroy) world.Destroy(o);
    Step();
  }
}

TEST_F(WorldTest, WaitForSecondsResumesOnTheFirstFrameItHasPassed) {
  Host* h = world.CreateObject("h")->AddComponent<Host>();
  std::vector<double> at;
  Step();
  double start = world.time.time;
  h->StartCoroutine(AfterSeconds(0, &at, &world));
  h->StartCoroutine(AfterSeconds(0.3, &at, &world));
  EXPECT_TRUE(at.empty()) << "a zero wait never resumes inside the call";
  Step();
  ASSERT_EQ(at.size(), 1u);
  EXPECT_NEAR(at[0] - start, 1.0 / 60, 1e-9);
  // With the frame above, these 16 make 17 since the start, or about 0.283 s, just short of 0.3;
  // the next one reaches it.
  for (int i = 0; i < 16; ++i) Step();
  EXPECT_EQ(at.size(), 1u);
  Step();
  ASSERT_EQ(at.size(), 2u);
  EXPECT_NEAR(at[1] - start, 0.3, 1e-6) << "0.3 s at 60 Hz is 18 frames";
}

TEST_F(WorldTest, AwaitedRoutineRunsAsAChild) {
  Host* h = world.CreateObject("h")->AddComponent<Host>();
  std::vector<std::string> log;
  h->StartCoroutine(Outer(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  Step();
  // The inner routine's end and the outer one's continuation fall in the same frame; returning
  // from a child costs no extra one.
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(WorldTest, InvokeIsCancelledWithItsHost) {
  Host* h = world.CreateObject("h")->AddComponent<Host>();
  int fired = 0;
  h->Invoke([&] { ++fired; }, 0.1);
  h->Invoke([&] { ++fired; }, 0.1);
  EXPECT_TRUE(h->IsInvoking());
  // Drops both waiting calls at once. The ten frames below last about 0.167 s, past the 0.1 s
  // delay, so a count of 1 shows that only the later call fired.
  h->CancelInvoke();
  EXPECT_FALSE(h->IsInvoking());
  h->Invoke([&] { ++fired; }, 0.1);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(fired, 1);
}

TEST_F(WorldTest, RoutineThatDeactivatesItsOwnHostStopsCleanly) {
  GameObject* o = world.CreateObject("h");
  Host* h = o->AddComponent<Host>();
  int after = 0;
  // The pointers are passed as parameters since those are copied into the coroutine's own frame,
  // while captures would stay behind in the lambda object.
  auto selfStop = [](GameObject* o, int* after) -> Routine {
    co_await NextFrame{};
    // Stops the host from inside its own running routine. A coroutine may be destroyed only while
    // it is suspended, so the world has to hold off until the next wait.
    o->SetActive(false);
    co_await NextFrame{};
    ++*after;
  };
  h->StartCoroutine(selfStop(o, &after));
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world.routineCount(), 0u);
}

// Memory running out deep in an awaited step ends the whole action, not just the step:
// what followed the step never runs, and the world's handler hears it once.
TEST_F(WorldTest, ARoutineOutOfMemoryEndsTheWholeActionAndTellsTheWorld) {
  Host* h = world.CreateObject("h")->AddComponent<Host>();
  std::vector<std::string> log;
  int told = 0;
  world.onOutOfMemory = [&] { ++told; };
  // Throws by hand what a failed allocation would throw, either before the first wait or after
  // one.
  auto step = [](std::vector<std::string>* log, bool wait) -> Routine {
    if (wait) co_await NextFrame{};
    log->push_back("step");
    throw std::bad_alloc();
  };
  // It holds step by reference, and a coroutine lambda reads its captures through the lambda
  // object, so both must outlive the routines they start.
  auto action = [&step](std::vector<std::string>* log, bool wait) -> Routine {
    co_await step(log, wait);
    log->push_back("after the step");
  };
  // Without the wait the exception is thrown inside StartCoroutine, with it inside Step; both ways
  // must end the outer action and tell the handler just once.
  for (bool wait : {false, true}) {
    SCOPED_TRACE(wait ? "fails a frame later" : "fails at once");
    log.clear();
    told = 0;
    h->StartCoroutine(action(&log, wait));
    Step();
    Step();
    EXPECT_EQ(log, std::vector<std::string>{"step"});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(world.routineCount(), 0u);
  }
}

}  // namespace
}  // namespace tesserae

namespace tesserae {
namespace {

TEST(SceneTest, LoadingReplacesEverythingButPersistentRoots) {
  World world;
  int built = 0;
  world.RegisterScene(0, "Home", [&](World& w) {
    ++built;
    w.CreateObject("scene object");
  });
  std::vector<int> heard;
  world.AddSceneLoadedListener([&](int i) { heard.push_back(i); });
  ASSERT_TRUE(world.LoadScene(0));
  GameObject* keep = world.CreateObject("app");
  world.CreateObject("child", keep);
  world.DontDestroyOnLoad(keep);
  world.CreateObject("temporary");
  world.Step(1.0f / 60);
  // Called between frames, the load takes effect at once: the checks below run without another
  // Step.
  world.LoadScene(0);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(heard, (std::vector<int>{0, 0}));
  EXPECT_NE(world.Find("app"), nullptr);
  EXPECT_NE(world.Find("child"), nullptr);
  EXPECT_EQ(world.Find("temporary"), nullptr);
  EXPECT_NE(world.Find("scene object"), nullptr);
  // The app object, its child, which is kept along with its root, and the one object the second
  // load built; the first load's object is gone.
  EXPECT_EQ(world.objectCount(), 3u);
  // No scene is registered under 5, so the load is refused.
  EXPECT_FALSE(world.LoadScene(5));
}

class Loader : public Component {
 public:
  void Update() override {
    // Asks from within a frame, while the world is still running updates, and the flag keeps it to
    // one request.
    if (!asked) world().LoadScene(1);
    asked = true;
  }
  bool asked = false;
};

TEST(SceneTest, LoadAskedDuringAFrameHappensAtItsEnd) {
  World world;
  world.RegisterScene(1, "Other", [](World& w) { w.CreateObject("new"); });
  world.CreateObject("old")->AddComponent<Loader>();
  // A single Step covers both the request and the load: the old object, whose component asked, is
  // gone when it returns.
  world.Step(1.0f / 60);
  EXPECT_EQ(world.Find("old"), nullptr);
  EXPECT_NE(world.Find("new"), nullptr);
  EXPECT_EQ(world.activeScene(), 1);
}

}  // namespace
}  // namespace tesserae

namespace tesserae {
namespace {

TEST(TransformTest, SiblingOrderMoves) {
  World world;
  GameObject* p = world.CreateObject("p");
  GameObject* a = world.CreateObject("a", p);
  GameObject* b = world.CreateObject("b", p);
  GameObject* c = world.CreateObject("c", p);
  // The order goes from a, b, c to b, c, a, and the move below makes it c, b, a, which leaves b in
  // the middle though it was never moved itself.
  a->transform().SetAsLastSibling();
  EXPECT_EQ(p->transform().GetChild(2), &a->transform());
  c->transform().SetAsFirstSibling();
  EXPECT_EQ(p->transform().GetChild(0), &c->transform());
  EXPECT_EQ(b->transform().GetSiblingIndex(), 1);
}

}  // namespace
}  // namespace tesserae
