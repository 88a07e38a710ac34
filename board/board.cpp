#include "board/board.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "board/board_layer.h"
#include "board/bottom_buttons.h"
#include "board/main_camera.h"
#include "board/number_button.h"
#include "board/number_ink.h"
#include "board/number_visibility.h"
#include "board/snap_scroll_rect.h"
#include "board/tile_pooler.h"
#include "engine/camera.h"
#include "engine/draw_list.h"
#include "engine/game_object.h"
#include "engine/grid_line.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "services/game_state.h"
#include "services/tile_patterns.h"

namespace tesserae {

Board* Board::instance = nullptr;

Board::Board() { instance = this; }

Board::~Board() {
  // A snapshot saved on the way home, with the game closed right after, is written;
  // nobody is left to hear of it.
  snapshots_.RunToEnd(/*handOn=*/false);
  if (instance == this) instance = nullptr;
}

// ---- engine hooks ----

void Board::OnEnable() {
  if (!registered_) {
    world().eventSystem().RegisterWorldTarget(this);
    registered_ = true;
  }
  RunEnablingRoutine();
}

void Board::OnDisable() {
  if (registered_) {
    world().eventSystem().UnregisterWorldTarget(this);
    registered_ = false;
  }
}

void Board::Update() {
  PollSnapshots();
  if (world().screenChanges() != laidOutScreen_) Relayout();
  RunHoldingChecks();
  if (highlightLayer) highlightLayer->SweepStep();
  if (isGameComplete) return;
  ApplyZoomFollow();
  if (ProgressHeard() != progressHeard_) {
    TakeOthersPaints();
    if (isGameComplete || !loaded_) return;
  }
  if (progressDirty_ &&
      (world().time.time - dirtySince_ >= progressCommitSeconds ||
       std::chrono::steady_clock::now() - dirtySinceWall_ >= std::chrono::duration<float>(progressCommitSeconds)))
    CommitProgress();
}

// A paused game may be stopped without another frame: the snapshot is on disk first.
void Board::OnApplicationPause(bool pause) {
  if (!pause) return;
  SaveProgress();
  FinishSnapshots();
}

// Closing the window, SIGTERM and a script's quit come here.
void Board::OnApplicationQuit() {
  SaveProgress();
  FinishSnapshots();
}

BottomInfo Board::GetBottomInfo() const {
  BottomInfo info;
  info.width = mainCanvasTr ? mainCanvasTr->rect().width : static_cast<float>(world().screen.width);
  info.column = std::max(5, static_cast<int>(std::ceil(info.width / BottomButtons::maxButtonWidth)));
  info.cellSize = info.width / static_cast<float>(info.column);
  const float count = static_cast<float>(colors.size());
  info.row = std::min(2, static_cast<int>(std::ceil(count / static_cast<float>(info.column))));
  // An empty palette has no rows and so no pages (rather than 0 / 0).
  info.numGrids = info.row > 0 ? static_cast<int>(std::ceil(count / static_cast<float>(info.column * info.row))) : 0;

  // Down the right side instead, from under the top bar to the bottom edge, where the
  // picture comes out larger that way: the bottom bar's columns turned into rows,
  // and as many columns as the palette needs while the picture keeps the full height
  // (at most three, at least one).
  const float height = mainCanvasTr ? mainCanvasTr->rect().height : static_cast<float>(world().screen.height);
  const float length = height - (topTr ? topTr->rect().height : 0);
  if (info.row == 0 || length <= BottomButtons::sideGap) return info;
  BottomInfo side = info;
  side.side = true;
  // It keeps a gap below the top bar, whose buttons reach near its edge.
  const float barLength = length - BottomButtons::sideGap;
  side.row = std::max(5, static_cast<int>(std::ceil(barLength / BottomButtons::maxButtonWidth)));
  side.cellSize = barLength / static_cast<float>(side.row);
  const int roomy = static_cast<int>(std::floor((info.width - length) / side.cellSize));
  side.column =
      std::clamp(static_cast<int>(std::ceil(count / static_cast<float>(side.row))), 1, std::clamp(roomy, 1, 3));
  side.numGrids = static_cast<int>(std::ceil(count / static_cast<float>(side.column * side.row)));
  const auto picture = [&](const BottomInfo& i) {
    const Vec2 page = i.PageSize();
    return i.side ? std::min(info.width - page.x, length) : std::min(info.width, length - page.y);
  };
  return picture(side) > picture(info) ? side : info;
}

void Board::AddUnpaintedTile(const Tile& tile) { ++numTiles[tile.number()]; }

std::vector<int> Board::GetCompletePainting() const {
  std::vector<int> done;
  for (int k = 1; k <= static_cast<int>(colors.size()); ++k)
    if (!numTiles.contains(k)) done.push_back(k);
  return done;
}

int Board::GetSelectedNumber() const {
  for (int k = 1; k <= static_cast<int>(colors.size()); ++k)
    if (auto it = numTiles.find(k); it != numTiles.end() && it->second != 0) return k;
  return -1;
}

void Board::LoadPalette() {
  if (!bottomButtons) return;
  bottomButtons->completeNumers = GetCompletePainting();
  bottomButtons->selectedNumber = GetSelectedNumber();
  bottomButtons->LoadButtons(colors, GetBottomInfo());
}

Board::FreeArea Board::ComputeFreeArea(const BottomInfo& info) const {
  FreeArea f;
  // A canvas or free area of no size would divide by zero; one canvas unit stands in.
  f.W = std::max(1.0f, info.width);
  f.H = std::max(1.0f, mainCanvasTr ? mainCanvasTr->rect().height : static_cast<float>(world().screen.height));
  f.T = topTr ? topTr->rect().height : 0;
  const Vec2 bar = info.PageSize();
  f.P = info.side ? 0 : bar.y;
  f.S = info.side ? bar.x : 0;
  f.A = std::max(1.0f, f.H - f.P - f.T);
  f.F = std::max(1.0f, f.W - f.S);
  f.D = std::max(0.0f, (f.A - f.F) / 2);
  f.Dh = std::max(0.0f, (f.F - f.A) / 2);
  return f;
}

float Board::ComputeMaxOrthographicSize(const FreeArea& f) const {
  float aspect = boardCam ? boardCam->aspect() : 1;
  float s = std::max(1.0f, f.F / f.A) * boardSize * 0.5f / aspect * (f.W / f.F);
  // A picture with no pixels still needs a camera that sees something.
  return s > 0 ? s : minOrthographicSize;
}

void Board::SetCameraLimits(const FreeArea& f) {
  if (!mainCam) return;
  mainCam->coef0 = 2 * f.Dh / f.W;
  mainCam->coef1 = 1 - 2 * (f.P + f.D) / f.H;
  mainCam->coef2 = 1 - 2 * (f.D + f.T) / f.H;
  mainCam->coef3 = 2 * f.S / f.W;
}

Vec2 Board::FinishedPictureCamera(const FreeArea& f, float s) const {
  const float aspect = boardCam ? boardCam->aspect() : 1;
  const float x = f.S > 0 ? (1 - 2 * f.Dh / f.W) * s * aspect - boardSize / 2 : 0;
  return {x, (1 - 2 * (f.P + f.D) / f.H) * s - boardSize / 2};
}

// ---- layers ----

GameObject* Board::CreateLayer(int kind, const char* name, int sortingOrder, float tileSizeCoef, bool built) {
  GameObject* o = world().CreateObject(name, gameObject());
  auto* layer = o->AddComponent<BoardLayer>();
  layer->kind = static_cast<BoardLayer::Kind>(kind);
  layer->board = this;
  layer->material = material;
  layer->sortingOrder = sortingOrder;
  layer->tileSizeCoef = tileSizeCoef;
  BoardLayer** slot[] = {&mainLayer, &coverLayer, &highlightLayer, &errorLayer};
  *slot[kind] = layer;
  layer->texture = std::move(spareTextures_[kind]);
  if (layer->kind == BoardLayer::Kind::Highlight) layer->mask = std::move(spareMask_);
  if (!built) layer->Rebuild();
  return o;
}

size_t Board::LayerBytes() const {
  size_t n = 0;
  for (const BoardLayer* l : {mainLayer, coverLayer, highlightLayer, errorLayer})
    if (l) n += l->Bytes();
  return n;
}

float Board::HighlightFraction() const { return Clamp01((zoom - 0.3f) / 0.7f); }

Color Board::HighlightColor() const {
  TileTemplate t = tilePooler ? tilePooler->tilePrefab : TileTemplate{};
  return Color::Lerp(t.highlight1, t.highlight2, HighlightFraction());
}

Color Board::HighlightColorOf(int index) const {
  if (highlightTintsZoom_ != zoom || highlightTintsVision_ != HighlightStyle::vision()) {
    highlightTints_.Build(Clamp01(zoom));
    highlightTintsZoom_ = zoom;
    highlightTintsVision_ = HighlightStyle::vision();
  }
  return highlightTints_.Lookup(Lighten(model().Gray(static_cast<size_t>(index))));
}

float Board::ProgressFraction() const {
  if (isGameComplete) return 1;
  const size_t n = model().count;
  return n > 0 ? static_cast<float>(paintedCount_) / static_cast<float>(n) : 0;
}

void Board::ApplyZoomFollow() {
  if (!boardCam) return;
  float next;
  if (!world().application.isMobilePlatform) {
    float v = slider ? slider->value() : 0;
    float s = maxOrthographicSize + v * (minOrthographicSize - maxOrthographicSize);
    boardCam->orthographicSize = s;
    if (fixedCam) fixedCam->orthographicSize = s;
    next = v;
  } else {
    float range = minOrthographicSize - maxOrthographicSize;
    next = range != 0 ? (boardCam->orthographicSize - maxOrthographicSize) / range : 0;
  }
  if (next == zoom) return;
  zoom = next;
  ZoomUpdate();
}

void Board::ZoomUpdate() {
  // Nothing to rewrite: the layers read the zoom when they draw.
  if (boardCam) {
    const float cam = boardCam->orthographicSize;
    numbersShown_ = NumberVisibility::Show(
        zoom, cam, markedOrthographicSize,
        NumberVisibility::TilePixels(Tile::size, cam, static_cast<float>(world().screen.height)));
  } else {
    numbersShown_ = false;
  }
}

size_t Board::UnpaintedOf(int number) const {
  auto it = numTiles.find(number);
  return it == numTiles.end() ? 0 : static_cast<size_t>(std::max(0, it->second));
}

// ---- lists and colours ----

size_t Board::TileList::size() const { return b_->model().count; }

std::vector<Tile> Board::PaintedTiles() const {
  std::vector<Tile> out;
  out.reserve(paintedCount_);
  for (size_t i = 0; i < model().count; ++i)
    if (model().Painted(i)) out.emplace_back(const_cast<Board*>(this), static_cast<int32_t>(i));
  return out;
}

std::vector<Tile> Board::NotPaintedTiles() const {
  std::vector<Tile> out;
  out.reserve(unpaintedCount_);
  for (size_t i = 0; i < model().count; ++i)
    if (!model().Painted(i)) out.emplace_back(const_cast<Board*>(this), static_cast<int32_t>(i));
  return out;
}

std::vector<Tile> Board::HighlightedTiles() const {
  std::vector<Tile> out;
  const TileModel& m = model();
  if (!m.HasNumber(highlighted_)) return out;
  for (const int32_t* i = m.TilesOfBegin(highlighted_); i != m.TilesOfEnd(highlighted_); ++i)
    if (!m.Painted(static_cast<size_t>(*i))) out.emplace_back(const_cast<Board*>(this), *i);
  return out;
}

std::vector<Tile> Board::ErrorTiles() const {
  std::vector<Tile> out;
  out.reserve(errors_.size());
  for (int32_t i : errors_) out.emplace_back(const_cast<Board*>(this), i);
  return out;
}

Color Board::ColorOfNumber(int number) const {
  if (number >= 1 && static_cast<size_t>(number) <= colors.size()) return colors[static_cast<size_t>(number - 1)];
  return GameState::selectedColor;  // a wrong number from outside the palette
}

Color Board::Lighten(Color32 gray) {
  const Color g = gray.ToColor();
  return g + (Color::White() - g) * grayLighten;
}

void Board::Relayout() {
  laidOutScreen_ = world().screenChanges();
  if (!boardCam || (!Loaded() && !isGameComplete)) return;
  const float range = minOrthographicSize - maxOrthographicSize;
  const float fraction = range != 0 ? Clamp01((boardCam->orthographicSize - maxOrthographicSize) / range) : 0;
  const int selected = GameState::selectedNumber;

  BottomInfo info = GetBottomInfo();
  if (bottomButtons) {
    bottomButtons->ResetVariables();
    LoadPalette();
    // Numbers finished since the open keep their key at 0, which the load does not
    // count as done: their new buttons are marked before their first frame.
    for (const auto& [number, left] : numTiles)
      if (left == 0 && number >= 1 && static_cast<size_t>(number) <= bottomButtons->numButtons.size())
        bottomButtons->numButtons[static_cast<size_t>(number - 1)]->isComplete = true;
    // The loading selects the first unfinished number; the player's choice stays.
    if (!isGameComplete && selected >= 1 && UnpaintedOf(selected) > 0 &&
        static_cast<size_t>(selected) <= bottomButtons->numButtons.size()) {
      bottomButtons->SetSelectionPosition(selected - 1);
      const int perPage = info.column * info.row;
      if (auto* snap = bottomButtons->scrollRect
                           ? bottomButtons->scrollRect->gameObject()->GetComponent<SnapScrollRect>()
                           : nullptr;
          snap && perPage > 0)
        snap->SetPage((selected - 1) / perPage);
    }
  }

  FreeArea f = ComputeFreeArea(info);
  FitClosestZoom();
  maxOrthographicSize = ComputeMaxOrthographicSize(f);
  if (!(completeArt && completeArt->activeSelf())) SetCameraLimits(f);
  const float s = isGameComplete ? maxOrthographicSize
                                 : maxOrthographicSize + fraction * (minOrthographicSize - maxOrthographicSize);
  boardCam->orthographicSize = s;
  if (fixedCam) fixedCam->orthographicSize = s;
  if (isGameComplete && completeArt && completeArt->activeSelf()) {
    // A finished picture opened again: framed as its loading frames it.
    const Vec2 at = FinishedPictureCamera(f, s);
    boardCam->transform().SetPosition({at.x, at.y, boardCam->transform().position().z});
  }
  if (mainCam && mainCam->isActiveAndEnabled()) mainCam->Clamp();
  // The numbers' threshold is a camera size: the next zoom update decides them again.
  zoom = -1;
}

void Board::FitClosestZoom() {
  if (setMinOrthographicSize_ < 0) setMinOrthographicSize_ = minOrthographicSize;
  const Screen& screen = world().screen;
  const float cssHeight = static_cast<float>(screen.height) / std::max(screen.pixelRatio, 0.01f);
  // The camera's half-height spans half the screen: a tile is size / (2 × half-height) of it.
  const float fit = Tile::size * cssHeight / (2 * closestTileCssPx);
  minOrthographicSize = fit > 0 ? std::min(setMinOrthographicSize_, fit) : setMinOrthographicSize_;
}

Tile Board::TileAt(int x, int y) const {
  const TileModel& m = model();
  if (x < 0 || y < 0 || x >= size || y >= size || m.count == 0 || m.size != size) return {};
  int32_t i = m.IndexAt(x, y);
  return i >= 0 && static_cast<size_t>(i) < m.count ? Tile(const_cast<Board*>(this), i) : Tile();
}

int Board::HitTest(Vec2 p) const {
  if (model().count == 0) return -1;
  Vec3 o = transform().position();
  float lx = (p.x - o.x) / Tile::size, ly = (p.y - o.y) / Tile::size;
  // Written so that NaN fails too.
  if (!(lx >= 0 && ly >= 0 && lx < size && ly < size)) return -1;
  const Tile t = TileAt(static_cast<int>(lx), static_cast<int>(ly));
  // A tile painted here has switched its object off: no more pointer events.
  return t && !t.isPainted() ? t.index() : -1;
}

void Board::CellsBetween(Vec2 from, Vec2 to, std::vector<int>& out) const {
  if (model().count == 0) return;
  const Vec3 o = transform().position();
  const Vec2 a{(from.x - o.x) / Tile::size, (from.y - o.y) / Tile::size};
  const Vec2 b{(to.x - o.x) / Tile::size, (to.y - o.y) / Tile::size};
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
  // A stroke goes on from a tile of its number; one that strayed onto another number
  // starts again where it lands.
  const int fromX = static_cast<int>(std::floor(a.x)), fromY = static_cast<int>(std::floor(a.y));
  const Tile start = TileAt(fromX, fromY);
  if (!start || start.number() != GameState::selectedNumber) return;
  std::vector<std::pair<int, int>> cells;
  // A fling across the whole board is at most a board's width and height of cells.
  GridLine::Supercover(a, b, cells, static_cast<size_t>(4 * size + 4));
  for (size_t k = 1; k + 1 < cells.size(); ++k) {
    const auto [x, y] = cells[k];
    // Only the selected number's: a tile of another crossed on the way is no error.
    const int hit = HitTest({o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size});
    if (hit >= 0 && model().number[static_cast<size_t>(hit)] == GameState::selectedNumber) out.push_back(hit);
  }
}

Tile Board::TileOfCell(int cell) const {
  return cell >= 0 && static_cast<size_t>(cell) < model().count ? Tile(const_cast<Board*>(this), cell) : Tile();
}

void Board::OnWorldPointerDown(int cell) {
  if (Tile t = TileOfCell(cell)) t.OnPointerDown();
}

void Board::OnWorldPointerOver(int cell) {
  if (Tile t = TileOfCell(cell)) t.OnPointerOver();
}

void Board::OnWorldPointerUpAsButton(int cell) {
  if (Tile t = TileOfCell(cell)) t.OnPointerUpAsButton();
}

int Board::DrawSortingOrder() const { return tilePooler ? tilePooler->tilePrefab.numberSortingOrder : 5; }

void Board::AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) {
  // Zoomed out every number is off: skip the walk over the cells in view.
  const TileModel& m = model();
  if (!numbersShown_ || m.count == 0 || m.size != size) return;
  const TileTemplate look = tilePooler ? tilePooler->tilePrefab : TileTemplate{};
  const Vec3 o = transform().position();
  auto cell = [this](float v) { return std::clamp(static_cast<int>(std::floor(v / Tile::size)), 0, size - 1); };
  const float left = view.x - o.x, bottom = view.y - o.y;
  if (left > boardSize || bottom > boardSize || left + view.width < 0 || bottom + view.height < 0) return;
  const int x0 = cell(left), x1 = cell(left + view.width), y0 = cell(bottom), y1 = cell(bottom + view.height);
  char digits[12];
  // Ink by the tile's grey, worked out once a grey level.
  std::array<NumberInk::Pair, 256> inks;
  for (int v = 0; v < 256; ++v) {
    const float g = static_cast<float>(v) / 255;
    inks[static_cast<size_t>(v)] = NumberInk::For({g, g, g, 1});
  }
  const float ratio = world().screen.pixelRatio > 0 ? world().screen.pixelRatio : 1;
  const float smallest = NumberInk::kMinCssPixels * ratio / std::max(1e-6f, builder.PixelsPerUnit());
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const int32_t i = m.IndexAt(x, y);
      if (i < 0 || m.Painted(static_cast<size_t>(i))) continue;
      const int n = m.number[static_cast<size_t>(i)];
      if (static_cast<size_t>(n - 1) < patterned_.size() && patterned_[static_cast<size_t>(n - 1)])
        builder.AddWorldQuad({o.x + x * Tile::size, o.y + y * Tile::size, Tile::size, Tile::size}, patternInk,
                             TilePatterns::Atlas(), TilePatterns::AtlasUv(n));
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
      const int count = static_cast<int>(end - digits);
      const float height = NumberVisibility::TextHeight(count, Tile::size, look.numberHeight);
      if (height < smallest) continue;  // too small to read: the player zooms in
      const NumberInk::Pair& ink = inks[m.Gray(static_cast<size_t>(i)).r];
      builder.AddWorldText(std::string_view(digits, static_cast<size_t>(count)),
                           {o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size}, height, ink.ink,
                           {0.5f, 0.5f}, ink.outline);
    }
  }
}

void Board::SetPatterned(std::vector<bool> patterned) {
  if (patterned == patterned_) return;
  patterned_ = std::move(patterned);
  ++changes_;
}

size_t Board::ModelBytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  return model().Bytes() + bytes(errors_) + bytes(holding_) + extraDigits_.capacity() + timeLapse.Bytes();
}

uint64_t Board::DrawVersion(const DrawListBuilder&) const {
  // The numbers change with the paints while shown; hidden, nothing is drawn.
  const Vec3 o = transform().position();
  uint64_t h = MixVersion(MixVersion(numbersShown_ ? changes_ * 2 + 3 : 1, o.x), o.y);
  return h != 0 ? h : 1;
}

void Board::StartHold(int index, float now) {
  for (Hold& h : holding_)
    if (h.index == index) {
      h.downTime = now;
      return;
    }
  holding_.push_back({index, now});
}

const Board::Hold* Board::HoldOf(int index) const {
  for (const Hold& h : holding_)
    if (h.index == index) return &h;
  return nullptr;
}

void Board::RunHoldingChecks() {
  for (size_t i = 0; i < holding_.size();) {
    Tile t(this, holding_[i].index);
    // A tile whose object is off gets no per-frame call.
    if (static_cast<size_t>(t.index()) < model().count && t.numberTextActive() && t.Update()) {
      ++i;
    } else {
      holding_[i] = holding_.back();
      holding_.pop_back();
    }
  }
}

}  // namespace tesserae
