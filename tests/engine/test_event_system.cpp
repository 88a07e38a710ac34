// UI raycasts, pointer and drag events, and world pointer events through a grid.
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/ui/graphic.h"
#include "engine/world.h"

namespace tesserae {
namespace {

// Handlers append here in the order they are called, so a single comparison checks both which
// handlers ran and their sequence. SetUp empties it before each test, and a test that checks
// several rounds clears it between them.
std::vector<std::string> events;

class Box : public Graphic {};

// The name given at construction goes in front of each logged call, so a test with two of these
// can tell which one was reached.
class Pressable : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
 public:
  explicit Pressable(std::string n) : n_(std::move(n)) {}
  void OnPointerDown(PointerEventData&) override { events.push_back(n_ + ".down"); }
  void OnPointerUp(PointerEventData&) override { events.push_back(n_ + ".up"); }
  void OnPointerClick(PointerEventData&) override { events.push_back(n_ + ".click"); }

 private:
  std::string n_;
};

class Dragger : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  void OnBeginDrag(PointerEventData&) override { events.push_back("s.begin"); }
  // Kept as the last position and not logged, so the number of drag calls between begin and end
  // does not change the expected event list.
  void OnDrag(PointerEventData& e) override { lastDragPos = e.position; }
  void OnEndDrag(PointerEventData&) override { events.push_back("s.end"); }
  Vec2 lastDragPos;
};

// A 4 × 4 grid of unit cells from the world origin.
class Grid : public Component, public IWorldPointerTarget {
 public:
  Camera* cam = nullptr;
  const Camera* PointerCamera() const override { return cam; }
  // The index is column times 4 plus row, so the point (1.5, 2.5) gives 1 * 4 + 2 = 6, and -1
  // means no cell. The range check has to come before the casts: they cut towards zero, so x =
  // -0.5 would otherwise count as column 0. The far edges at 4 are outside, which keeps the
  // indices within 0 to 15.
  int HitTest(Vec2 p) const override {
    if (p.x < 0 || p.y < 0 || p.x >= 4 || p.y >= 4) return -1;
    return static_cast<int>(p.x) * 4 + static_cast<int>(p.y);
  }
  void OnWorldPointerDown(int c) override { events.push_back("down " + std::to_string(c)); }
  void OnWorldPointerOver(int c) override { overs.push_back(c); }
  void OnWorldPointerUpAsButton(int c) override { events.push_back("upAsButton " + std::to_string(c)); }
  // The event system is handed a plain pointer to this component, so enabling and disabling must
  // stay paired; a target left registered after its object is gone would be a dangling pointer.
  void OnEnable() override { world().eventSystem().RegisterWorldTarget(this); }
  void OnDisable() override { world().eventSystem().UnregisterWorldTarget(this); }
  std::vector<int> overs;
};

class EventSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    world.screen.width = 400;
    world.screen.height = 400;
    canvas = world.CreateUIObject("canvas");
    canvas->AddComponent<Canvas>();
    canvas->transform().sizeDelta = {400, 400};
    canvas->transform().anchoredPosition = {200, 200};
  }
  // Anchors and pivot at zero make r.x and r.y the corner with the lowest coordinates. The
  // rectangle is given in screen pixels and not relative to the parent, so a panel nested in
  // another still takes its full screen position. The Box added last is the graphic that raycasts
  // can hit.
  GameObject* Panel(const std::string& name, GameObject* parent, Rect r) {
    GameObject* o = world.CreateUIObject(name, parent);
    Transform& t = o->transform();
    t.anchorMin = t.anchorMax = t.pivot = {0, 0};
    t.sizeDelta = {r.width, r.height};
    t.SetPosition({r.x, r.y, 0});
    o->AddComponent<Box>();
    return o;
  }
  // The move is queued ahead of the button so that the press lands at the new position, and one
  // Step handles both.
  void Press(float x, float y) {
    world.input.QueueMouseMove({x, y});
    world.input.QueueMouseButton(0, true);
    world.Step(1.0f / 60);
  }
  void MoveTo(float x, float y) {
    world.input.QueueMouseMove({x, y});
    world.Step(1.0f / 60);
  }
  // Queues no move, so the release happens wherever the pointer was last put.
  void Release() {
    world.input.QueueMouseButton(0, false);
    world.Step(1.0f / 60);
  }
  World world;
  GameObject* canvas;
};

TEST_F(EventSystemTest, RaycastReturnsTopmostFirstAndSkipsNonTargets) {
  GameObject* back = Panel("back", canvas, {0, 0, 400, 400});
  GameObject* front = Panel("front", canvas, {100, 100, 100, 100});
  // The ghost covers the same square as front and was added after it, so it would head the list if
  // raycastTarget were ignored.
  GameObject* ghost = Panel("ghost", canvas, {100, 100, 100, 100});
  ghost->GetComponent<Box>()->raycastTarget = false;
  EXPECT_EQ(world.eventSystem().RaycastAll({150, 150}), (std::vector<GameObject*>{front, back}));
  EXPECT_EQ(world.eventSystem().RaycastAll({50, 50}), (std::vector<GameObject*>{back}));
  front->SetActive(false);
  EXPECT_EQ(world.eventSystem().RaycastAll({150, 150}), (std::vector<GameObject*>{back}));
  // The group sits on the canvas, yet it takes the back panel below it out of the raycast, so the
  // setting reaches down to children.
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_TRUE(world.eventSystem().RaycastAll({50, 50}).empty());
}

TEST_F(EventSystemTest, TapIsDownUpClickOnTheHandlerAboveTheHit) {
  GameObject* button = Panel("button", canvas, {100, 100, 100, 100});
  button->AddComponent<Pressable>("b");
  GameObject* label = Panel("label", button, {110, 110, 20, 20});  // a child graphic takes the hit
  (void)label;
  // The point lies inside the label, which spans 110 to 130 both ways and has no handler of its
  // own. The press therefore has to climb to the parent to find the Pressable.
  Press(115, 115);
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"b.down", "b.up", "b.click"}));
}

TEST_F(EventSystemTest, ReleaseElsewhereIsNoClick) {
  Panel("button", canvas, {100, 100, 100, 100})->AddComponent<Pressable>("b");
  Press(150, 150);
  // The button ends at 200, so the pointer is well off it when released. The pressed object still
  // gets its up, since a button that heard down must be able to leave its pressed state; it is the
  // click that is dropped.
  MoveTo(350, 350);
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"b.down", "b.up"}));
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdAndTakesThePressFromAButton) {
  GameObject* scroller = Panel("scroller", canvas, {0, 0, 400, 400});
  auto* drag = scroller->AddComponent<Dragger>();
  Panel("button", scroller, {100, 100, 100, 100})->AddComponent<Pressable>("b");
  Press(150, 150);
  MoveTo(155, 150);  // under the 10 px threshold
  EXPECT_EQ(events, (std::vector<std::string>{"b.down"}));
  // Now 20 px from the press point, so the drag begins. The button hears its up at this moment and
  // not at the release, which is why b.up stands between s.begin and s.end in the list below.
  MoveTo(170, 150);
  MoveTo(190, 150);
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"b.down", "s.begin", "b.up", "s.end"})) << "no click after a drag";
  EXPECT_EQ(drag->lastDragPos, (Vec2{190, 150}));
  // A second, plain tap shows that nothing of the drag is kept: the same button clicks again.
  events.clear();
  Press(150, 150);
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"b.down", "b.up", "b.click"}));
}

TEST_F(EventSystemTest, WorldTargetGetsDownOverAndUpAsButtonForTheSameCell) {
  GameObject* camObj = world.CreateObject("cam");
  auto* cam = camObj->AddComponent<Camera>();
  // Half the visible height, so the view is 4 units tall, and as wide on this square screen. One
  // unit is 100 px: pixel (150, 250) is the point (1.5, 2.5), which is cell 1 * 4 + 2 = 6.
  cam->orthographicSize = 2;
  camObj->transform().SetPosition({2, 2, -10});  // sees x, y in [0, 4]
  auto* grid = world.CreateObject("grid")->AddComponent<Grid>();
  grid->cam = cam;
  // Screen 400 px = 4 world units: cell (1, 2) is around pixel (150, 250).
  Press(150, 250);
  EXPECT_EQ(events, (std::vector<std::string>{"down 6"}));
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"down 6", "upAsButton 6"}));
  // One over call per Step, the press frame and the release frame, both on cell 6.
  EXPECT_EQ(grid->overs, (std::vector<int>{6, 6}));

  events.clear();
  Press(150, 250);
  MoveTo(350, 250);  // cell (3, 2)
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"down 6"})) << "released over another cell: no up-as-button";
  // Unlike events, overs was not cleared and still begins with the earlier sixes, so just the last
  // entry is compared: 3 * 4 + 2 = 14.
  EXPECT_EQ(grid->overs.back(), 14);
}

TEST_F(EventSystemTest, WorldTargetsHearTheFirstFingerOnMobile) {
  world.application.isMobilePlatform = true;
  GameObject* camObj = world.CreateObject("cam");
  auto* cam = camObj->AddComponent<Camera>();
  cam->orthographicSize = 2;
  camObj->transform().SetPosition({2, 2, 0});
  auto* grid = world.CreateObject("grid")->AddComponent<Grid>();
  grid->cam = cam;
  world.input.QueueTouchDown(0, {50, 50});
  world.Step(1.0f / 60);
  world.input.QueueTouchUp(0);
  world.Step(1.0f / 60);
  // A third frame with no finger on the screen. The finger's down and up frames account for the
  // two over calls, so this one must add none.
  world.Step(1.0f / 60);
  EXPECT_EQ(events, (std::vector<std::string>{"down 0", "upAsButton 0"}));
  EXPECT_EQ(grid->overs.size(), 2u) << "no hover without a finger down";
}

// A dialog closing under a held pointer (Escape, a phone's back button) must not leave
// the event system holding the freed or hidden button, nor the scroller being dragged.
TEST_F(EventSystemTest, ObjectsGoneWhileHeldAreLetGoOf) {
  // The order matters: the comparisons with Deactivated below split the cases in which the dialog
  // is freed from those in which it still exists and can be shown again.
  enum class Gone { Destroyed, DestroyedAtOnce, Deactivated, ParentDeactivated };
  for (Gone how : {Gone::Destroyed, Gone::DestroyedAtOnce, Gone::Deactivated, Gone::ParentDeactivated}) {
    for (bool dragging : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "case " << static_cast<int>(how) << (dragging ? " dragging" : " pressed"));
      events.clear();
      GameObject* dialog = Panel("dialog", canvas, {0, 0, 400, 400});
      GameObject* scroller = Panel("scroller", dialog, {0, 0, 400, 400});
      scroller->AddComponent<Dragger>();
      GameObject* button = Panel("button", scroller, {100, 100, 100, 100});
      button->AddComponent<Pressable>("b");
      Press(150, 150);
      // 30 px is past the drag threshold, so the scroller has begun its drag and the button has
      // had its up before the objects go.
      if (dragging) MoveTo(180, 150);
      switch (how) {
        case Gone::Destroyed:
          world.Destroy(dialog);
          break;
        case Gone::DestroyedAtOnce:
          world.DestroyImmediate(dialog);
          break;
        case Gone::Deactivated:
          button->SetActive(false), scroller->SetActive(false);
          break;
        case Gone::ParentDeactivated:
          dialog->SetActive(false);
          break;
      }
      world.Step(1.0f / 60);  // a deferred destroy frees at the end of this frame
      MoveTo(190, 150);
      const PointerEventData& p = world.eventSystem().pointers().front();
      EXPECT_EQ(p.pointerPress, nullptr);
      EXPECT_EQ(p.pointerDrag, nullptr);
      EXPECT_EQ(p.pointerEnter, nullptr);
      // Showing the objects again before the release checks that the press was really forgotten
      // and not merely skipped while they were hidden. The freed cases must not come here, as
      // their pointers are dangling.
      if (how >= Gone::Deactivated) dialog->SetActive(true), button->SetActive(true), scroller->SetActive(true);
      Release();
      std::vector<std::string> before = {"b.down"};
      // The up was sent when the drag began. There is no s.end, since the scroller was let go of
      // without a further call.
      if (dragging) before = {"b.down", "s.begin", "b.up"};
      EXPECT_EQ(events, before) << "nothing after the let-go, even once shown again";
      // A dialog that was only hidden would stay on the canvas under the next case's panels, so it
      // is removed here.
      if (how >= Gone::Deactivated) world.DestroyImmediate(dialog);
    }
  }
}

// A handler that frees its own object while handlers after it are still to be called.
class Closer : public Component, public IPointerDownHandler {
 public:
  // The log entry comes first because the call after it frees this component; nothing of it may be
  // touched from then on.
  void OnPointerDown(PointerEventData&) override {
    events.push_back("closer.down");
    world().DestroyImmediate(gameObject());
  }
};

TEST_F(EventSystemTest, AHandlerThatFreesItsObjectEndsTheCallsOnIt) {
  GameObject* back = Panel("back", canvas, {0, 0, 400, 400});
  back->AddComponent<Pressable>("back");
  GameObject* button = Panel("button", canvas, {100, 100, 100, 100});
  // Added before the Pressable, so it is called first and the Pressable on the same object never
  // hears the down. The back panel then gets the up and the click without having had a down.
  button->AddComponent<Closer>();
  button->AddComponent<Pressable>("b");
  Press(150, 150);
  Release();
  EXPECT_EQ(events, (std::vector<std::string>{"closer.down", "back.up", "back.click"}))
      << "the press falls to what is under the pointer once the button is gone";
}

}  // namespace
}  // namespace tesserae
