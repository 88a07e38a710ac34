/*
 * Answers questions about one tile from the board's state and turns pointer events into paints. A
 * press starts a hold on the board; once that hold is older than holdSeconds, passing over tiles
 * paints them; a release goes to the number picker, then the fill tool, then a paint. Nothing is
 * stored here: holds, tile states and the selected number live in the board, its model and
 * GameState, so every method can be const.
 */
#include "board/tile.h"

#include "board/assist_tap.h"
#include "board/board.h"
#include "board/fill_tool.h"
#include "board/main_camera.h"
#include "board/number_picker.h"
#include "engine/camera.h"
#include "engine/player_prefs.h"
#include "engine/ui/event_system.h"
#include "engine/world.h"
#include "services/game_state.h"

namespace tesserae {

namespace {
World& WorldOf(const Tile& t) { return t.board()->world(); }
float Now(const Tile& t) { return static_cast<float>(WorldOf(t).time.time); }
bool Mobile(const Tile& t) { return WorldOf(t).application.isMobilePlatform; }
// On a phone exactly one finger; a mouse is always a single pointer.
bool SinglePointer(const Tile& t) { return !Mobile(t) || WorldOf(t).input.touchCount() == 1; }
bool CameraDragging(const Tile& t) { return t.board()->mainCam && t.board()->mainCam->dragging; }
size_t At(int index) { return static_cast<size_t>(index); }
}  // namespace

int Tile::x() const { return board_->model().X(At(index_)); }
int Tile::y() const { return board_->model().Y(At(index_)); }
int Tile::number() const { return board_->model().number[At(index_)]; }
Color Tile::color() const { return board_->ColorOfNumber(number()); }
Color Tile::gray() const { return Board::Lighten(board_->model().Gray(At(index_))); }
bool Tile::isPainted() const { return board_->model().Painted(At(index_)); }
bool Tile::isErrored() const { return board_->model().Errored(At(index_)); }
int Tile::errorNumber() const { return board_->model().ErrorNumber(At(index_)); }

Color Tile::errorColor() const {
  int n = errorNumber();
  if (n == 0) return Color::Clear();
  Color c = board_->ColorOfNumber(n);
  return {c.r, c.g, c.b, errorAlpha};
}

bool Tile::isHolding() const { return board_->HoldOf(index_) != nullptr; }

float Tile::mouseDownTime() const {
  const Board::Hold* h = board_->HoldOf(index_);
  return h ? h->downTime : 0;
}

bool Tile::textRendererEnabled() const { return board_->NumbersShown(); }

void Tile::Paint() const {
  if (isPainted()) return;
  // The same wrong paint is not repeated.
  if (isErrored() && errorNumber() == GameState::selectedNumber) return;
  // An errored tile still takes another number. On a tile numbered 5 with 3 marked wrong,
  // selecting 3 does nothing, 4 records a new error and 5 paints it.
  if (number() == GameState::selectedNumber)
    board_->PaintTile(index_);
  else
    board_->PaintErrorTile(index_, GameState::selectedNumber);
}

// True when the pointer hits anything besides `exceptObject`. The pointer hooks pass the board's
// own event handler, which would otherwise count as covering the board.
bool Tile::IsPointerOverUIObject(const GameObject* exceptObject) const {
  EventSystem& events = WorldOf(*this).eventSystem();
  for (GameObject* hit : events.RaycastAll(events.PrimaryPointerPosition()))
    if (hit != exceptObject) return true;
  return false;
}

void Tile::OnPointerDown() const {
  if (!SinglePointer(*this)) return;
  // No hold starts here, and both the release and the switch to continuous painting ask for one.
  if (isErrored() && errorNumber() == GameState::selectedNumber) return;
  if (IsPointerOverUIObject(board_->eventHandler)) return;
  board_->StartHold(index_, Now(*this));
}

void Tile::OnPointerOver() const {
  if (board_->numberPicker && board_->numberPicker->IsOn()) return;  // picking, not painting
  if (Mobile(*this) && WorldOf(*this).input.touchCount() != 1) return;
  if (IsPointerOverUIObject(board_->eventHandler)) return;
  // The hold is checked first because mouseDownTime() is 0 without one, and the difference would
  // then be the whole game time. A press at 10.0 s switches at the first call after 10.3 s.
  if (isHolding() && Now(*this) - mouseDownTime() > holdSeconds && !CameraDragging(*this)) {
    if (board_->mainCam) board_->mainCam->isDragLocked = true;
    GameState::continuousPaint = true;
  }
  // The flag is shared by all tiles, so those the pointer reaches next are painted without a hold
  // of their own.
  if (GameState::continuousPaint) Paint();
}

void Tile::OnPointerUpAsButton() const {
  // On a phone the lifting finger must still be counted when this runs: with touchCount() at 0 the
  // tap is dropped.
  if (!isHolding() || !SinglePointer(*this) || IsPointerOverUIObject(board_->eventHandler) || CameraDragging(*this))
    return;
  // A tool that returns true has used up the tap, so nothing is painted after it.
  if (board_->numberPicker && board_->numberPicker->Tap(*this)) return;
  if (board_->fillTool && board_->fillTool->Tap(*this)) return;
  // Off unless the preference is stored as 1. A tile of the selected number is never redirected;
  // when no target is found (-1), the tap falls through to the ordinary Paint().
  if (Mobile(*this) && number() != GameState::selectedNumber && PlayerPrefs::GetInt(AssistTap::prefKey, 0) == 1) {
    if (int near = AssistTapTarget(); near >= 0) return Tile(board_, near).Paint();
  }
  Paint();
}

int Tile::AssistTapTarget() const {
  const Camera* cam = board_->boardCam;
  if (!cam) return -1;
  World& w = WorldOf(*this);
  Vec2 screen = w.eventSystem().PrimaryPointerPosition();
  float reachPx = AssistTap::reachCssPx * w.screen.pixelRatio;
  Vec3 at = cam->ScreenToWorldPoint({screen.x, screen.y, 0});
  // A second point, reachPx to the right, measures the reach in world units at the current zoom.
  // Divided by the tile size it becomes tiles: 0.25 units apart is a reach of 2.5.
  Vec3 aside = cam->ScreenToWorldPoint({screen.x + reachPx, screen.y, 0});
  Vec3 o = board_->transform().position();
  Vec2 local{(at.x - o.x) / size, (at.y - o.y) / size};
  return AssistTap::Redirect(*board_, local, std::abs(aside.x - at.x) / size, index_, GameState::selectedNumber);
}

bool Tile::Update() const {
  if (!isHolding()) return false;
  const World& w = WorldOf(*this);
  // A lifted finger keeps the hold (the next press restarts its clock); a second
  // finger or a released mouse button ends it.
  bool cancel = w.application.isMobilePlatform ? w.input.touchCount() > 1 : w.input.GetMouseButtonUp(0);
  return !cancel;
}

}  // namespace tesserae
