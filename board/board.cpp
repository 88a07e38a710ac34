#include "board/board.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "audio/sound.h"
#include "board/bottom_buttons.h"
#include "board/main_camera.h"
#include "board/number_button.h"
#include "board/tile_pooler.h"
#include "engine/camera.h"
#include "engine/data_folder.h"
#include "engine/draw_list.h"
#include "engine/game_object.h"
#include "engine/haptics.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/mesh.h"
#include "engine/player_prefs.h"
#include "engine/renderers.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/cutils.h"
#include "services/game_state.h"
#include "services/timer.h"

namespace tesserae {

Board* Board::instance = nullptr;

namespace {

constexpr const char* kComplete = "complete";
constexpr const char* kPainting = "painting";
constexpr const char* kMyWorkKey = "mywork_items";

uint32_t Pack(Color32 c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
         static_cast<uint32_t>(c.a) << 24;
}

// Opaque white by the game's own tolerance; with 8-bit pixels only 255, 255, 255, 255.
bool IsWhite(Color c) {
  float dr = c.r - 1, dg = c.g - 1, db = c.b - 1, da = c.a - 1;
  return dr * dr + dg * dg + db * db + da * da < 9.99999944e-11f;
}

// The colour and grey pictures as the scan reads them. A pair that is not square or
// not the same size is mended rather than read out of bounds: the edge is the colour
// picture's shorter side, and a pixel the grey picture lacks takes the colour pixel's
// own luminance.
struct Picture {
  const Texture* color = nullptr;
  const Texture* gray = nullptr;
  int size = 0;
  int grayWidth = 0, grayHeight = 0;

  Color32 ColorAt(int x, int y) const { return color->GetPixels32()[static_cast<size_t>(y) * color->width() + x]; }
  Color32 GrayAt(int x, int y, Color32 c) const {
    if (x < grayWidth && y < grayHeight) return gray->GetPixels32()[static_cast<size_t>(y) * grayWidth + x];
    Color f = c.ToColor();
    float l = f.Brightness();
    Color32 g = Color32::From({l, l, l, f.a});
    return g;
  }
  bool Skipped(Color32 c) const { return c.a == 0 || IsWhite(c.ToColor()); }
};

Picture ReadPicture(const std::shared_ptr<Texture>& color, const std::shared_ptr<Texture>& gray,
                    const std::string& name) {
  Picture p;
  p.color = color.get();
  p.gray = gray.get();
  int cw = color ? color->width() : 0, ch = color ? color->height() : 0;
  p.grayWidth = gray ? gray->width() : 0;
  p.grayHeight = gray ? gray->height() : 0;
  p.size = std::min(cw, ch);
  if (!color) Log::Error("Board: picture '" + name + "' has no colour image; nothing to paint");
  auto dims = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
  if (color && (cw != ch || p.grayWidth != cw || p.grayHeight != ch))
    Log::Warning("Board: picture '" + name + "' has a colour image of " + dims(cw, ch) + " and a grey image of " +
                 dims(p.grayWidth, p.grayHeight) + "; painting " + dims(p.size, p.size) +
                 ", grey from the colour's luminance where the grey image has no pixel");
  return p;
}

// Quad q of a layer: bottom-left, top-left, top-right, bottom-right.
void AppendQuad(std::vector<Vec3>& v, int x, int y, float coef) {
  const float s = Tile::size;
  float cx = (x + 0.5f) * s, cy = (y + 0.5f) * s, h = s / 2 * coef;
  v.push_back({cx - h, cy - h, 0});
  v.push_back({cx - h, cy + h, 0});
  v.push_back({cx + h, cy + h, 0});
  v.push_back({cx + h, cy - h, 0});
}

std::vector<uint32_t> QuadIndices(size_t quads) {
  std::vector<uint32_t> i(quads * 6);
  for (size_t q = 0; q < quads; ++q) {
    uint32_t b = static_cast<uint32_t>(4 * q);
    uint32_t* k = &i[q * 6];
    k[0] = b;
    k[1] = b + 3;
    k[2] = b + 1;
    k[3] = b + 3;
    k[4] = b + 2;
    k[5] = b + 1;
  }
  return i;
}

bool ByIndex(const Tile* a, const Tile* b) { return a->index < b->index; }

// Removes `tile` from a list kept in index order; false when it is not there.
bool EraseSorted(std::vector<Tile*>& list, Tile* tile) {
  auto it = std::lower_bound(list.begin(), list.end(), tile, ByIndex);
  if (it == list.end() || *it != tile) return false;
  list.erase(it);
  return true;
}

std::shared_ptr<Mesh> MeshOf(GameObject* o) {
  auto* r = o ? o->GetComponent<MeshRenderer>() : nullptr;
  return r ? r->mesh : nullptr;
}

void SetSortingOrder(GameObject* o, int order) {
  if (auto* r = o ? o->GetComponent<MeshRenderer>() : nullptr) r->sortingOrder = order;
}

}  // namespace

Board::Board() { instance = this; }

Board::~Board() {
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
  RunHoldingChecks();
  if (isGameComplete) return;
  ApplyZoomFollow();
}

void Board::OnApplicationPause(bool pause) {
  if (pause) SaveProgress();
}

// ---- loading ----

void Board::RunEnablingRoutine() {
  // A load that was never torn down (the object was just switched off and on) goes
  // back first, so its tiles and layers are not leaked.
  if (loaded_) ResetVariables();
  world().tweens().StopAll(gameObject());

  if (slider) slider->SetValue(0);
  zoom = -1;
  hasTilePainted = false;
  isGameComplete = false;
  if (completeArt) completeArt->SetActive(false);
  // A gesture of the previous picture may have ended while the drag surface was
  // hidden (completion), so its pointer-up never came: start without it.
  GameState::continuousPaint = false;

  if (boardCam) {
    Vec3 p = boardCam->transform().position();
    boardCam->transform().SetPosition({0, 0, p.z});
  }
  if (mainCam) {
    mainCam->SetEnabled(true);
    mainCam->dragging = false;
    mainCam->isDragLocked = false;
  }
  transform().SetPosition({0, 0, 0});

  const bool mobile = world().application.isMobilePlatform;
  if (slider) slider->gameObject()->SetActive(!mobile);
  vibrationEnabled = PlayerPrefs::GetInt("vibration_enabled", 1) == 1 && mobile;

  tiles.clear();
  numTiles.clear();
  colors.clear();
  paintedTiles.clear();
  notPaintedTiles.clear();
  beingHighlights.clear();
  errorTiles.clear();
  holding_.clear();
  highlightQuads_.clear();
  errorQuads_.clear();
  grid_.clear();
  unpainted_.clear();
  coverGray_.clear();
  tilesOfNumber_.clear();

  myWorkItem = CUtils::BuildListFromString(PlayerPrefs::GetString(kMyWorkKey), '|');

  colorImage = GameState::colorImage ? GameState::colorImage->texture : nullptr;
  grayImage = GameState::grayImage ? GameState::grayImage->texture : nullptr;
  size = colorImage ? colorImage->width() : 0;

  tileStatus.clear();
  progressPrefKey = "game_progress_" + GameState::libraryItemName;
  itemStatusPrefKey = "item_status_" + GameState::libraryItemName;

  isGameComplete = PlayerPrefs::GetString(itemStatusPrefKey) == kComplete;
  if (eventHandler) eventHandler->SetActive(!isGameComplete);

  if (isGameComplete) {
    LoadCompleteGame();
    if (GameController::instance)
      GameController::instance->OnComplete(0, true);
    else
      Log::Warning("Board: no GameController to show the completion");
  } else {
    LoadUncompleteGame();
  }

  CUtils::ShowInterstitialAd();
  CUtils::ShowBannerAd();
}

void Board::LoadUncompleteGame() {
  loaded_ = true;
  numbersApplied_ = false;
  if (PlayerPrefs::HasKey(progressPrefKey))
    for (char c : PlayerPrefs::GetString(progressPrefKey)) tileStatus.push_back(c == '0' ? 0 : 1);
  const size_t n = tileStatus.size();

  Picture pic = ReadPicture(colorImage, grayImage, GameState::libraryItemName);
  size = pic.size;
  grid_.assign(static_cast<size_t>(size) * size, -1);

  // Count first, so the pool hands out one block and the lists are sized once.
  size_t paintable = 0;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      if (!pic.Skipped(pic.ColorAt(x, y))) ++paintable;
  if (paintable > 0 && !tilePooler) {
    Log::Error("Board: no tile pool; nothing to paint");
    paintable = 0;
  }
  if (paintable > 0) tilePooler->Prepare(paintable);
  tiles.reserve(paintable);
  notPaintedTiles.reserve(paintable);
  paintedTiles.reserve(paintable);  // both lists at full size: no growth while painting
  tileStatus.reserve(std::max(n, paintable));

  // The first colours of the main and cover layers and the board's compact copies are
  // written here, while each tile is at hand: a second walk over a big board's tiles
  // costs more than all the rest.
  std::vector<Color> mainColors, coverColors;
  mainColors.reserve(paintable * 4);
  coverColors.reserve(paintable * 4);
  unpainted_.reserve(paintable);
  coverGray_.reserve(paintable);
  tilesOfNumber_.assign(1, {});
  std::unordered_map<uint32_t, int> numberOf;
  // Unpainted counts by number, gathered here and put into numTiles once at the end:
  // the same counts AddUnpaintedTile makes, without a map look-up a tile.
  std::vector<int> unpaintedOf(1, 0);
  uint32_t lastKey = 0;
  int lastNumber = 0;
  int counter = 0;
  const Color white = Color::White();
  bool poolFailed = false;
  for (int x = 0; x < size && paintable > 0 && !poolFailed; ++x) {
    for (int y = 0; y < size; ++y) {
      Color32 c32 = pic.ColorAt(x, y);
      if (pic.Skipped(c32)) continue;
      Tile* t = tilePooler->GetPooledTile();
      if (!t) {
        poolFailed = true;  // logged by the pool; the board keeps the tiles it has
        break;
      }
      t->numberTextActive = true;
      // Digits missing from a short progress string read as not painted, and the
      // status is padded so it keeps one entry a tile.
      const size_t i = static_cast<size_t>(counter);
      bool painted = i < n && tileStatus[i] != 0;
      if (i >= n) tileStatus.push_back(0);
      // Numbers start hidden, as the whole-picture zoom has them; the first zoom
      // update then has no switch to make.
      t->textRendererEnabled = false;
      if (painted) {
        t->isPainted = true;
        paintedTiles.push_back(t);
      } else {
        notPaintedTiles.push_back(t);
      }
      Color g = pic.GrayAt(x, y, c32).ToColor();
      t->color = c32.ToColor();
      t->gray = g + (white - g) * grayLighten;
      t->board = this;
      t->mainCam = mainCam;
      t->eventHandler = eventHandler;
      t->x = x;
      t->y = y;
      t->index = counter;
      tiles.push_back(t);

      uint32_t key = Pack(c32);
      if (counter == 0 || key != lastKey) {
        auto [it, added] = numberOf.try_emplace(key, 0);
        if (added) {
          colors.push_back(t->color);
          it->second = static_cast<int>(colors.size());
          unpaintedOf.push_back(0);
          tilesOfNumber_.emplace_back();
        }
        lastKey = key;
        lastNumber = it->second;
      }
      t->number = lastNumber;
      if (!painted) ++unpaintedOf[static_cast<size_t>(lastNumber)];
      tilesOfNumber_[static_cast<size_t>(lastNumber)].push_back(counter);
      mainColors.insert(mainColors.end(), 4, painted ? t->color : backColor);
      coverColors.insert(coverColors.end(), 4, painted ? Color::Clear() : t->gray);
      unpainted_.push_back(painted ? 0 : 1);
      coverGray_.push_back(t->gray);
      grid_[static_cast<size_t>(x) * size + y] = counter;
      ++counter;
    }
  }

  for (size_t k = 1; k < unpaintedOf.size(); ++k)
    if (unpaintedOf[k] > 0) numTiles.emplace_hint(numTiles.end(), static_cast<int>(k), unpaintedOf[k]);

  mainObject = CreateMesh(mainTileSizeCoef);
  mainObject->name = "Main Tiles";
  coverObject = CreateMesh(coverTileSizeCoef);
  coverObject->name = "Cover Tiles";
  highlightObject = CreateMeshObject();
  highlightObject->name = "Highlight Tiles";
  errorObject = CreateMeshObject();
  errorObject->name = "Error Tiles";
  mainMesh = MeshOf(mainObject);
  coverMesh = MeshOf(coverObject);
  highlightMesh = MeshOf(highlightObject);
  errorMesh = MeshOf(errorObject);
  SetSortingOrder(coverObject, 1);
  SetSortingOrder(highlightObject, 2);
  SetSortingOrder(errorObject, 4);

  mainMesh->SetColors(std::move(mainColors));
  coverMesh->SetColors(std::move(coverColors));
  coverZoom_ = 0;  // plain gray
  numbersShown_ = false;
  numbersApplied_ = true;
  mainMesh->RecalculateNormals();
  coverMesh->RecalculateNormals();

  const int selected = GetSelectedNumber();
  BottomInfo info = GetBottomInfo();
  LoadPalette();

  FreeArea f = ComputeFreeArea(info);
  boardSize = Tile::size * size;
  transform().SetPosition({-boardSize / 2, -boardSize / 2, 0});
  minX = minY = -boardSize / 2;
  maxX = maxY = boardSize / 2;
  maxOrthographicSize = ComputeMaxOrthographicSize(f);
  if (mainCam) {
    mainCam->coef0 = std::max(0.0f, (f.W - f.A) / f.W);
    mainCam->coef1 = 1 - 2 * (f.P + f.D) / f.H;
    mainCam->coef2 = 1 - 2 * (f.D + f.T) / f.H;
  }
  if (boardCam) boardCam->orthographicSize = maxOrthographicSize;
  if (fixedCam) fixedCam->orthographicSize = maxOrthographicSize;

  Highlight(selected);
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
  return info;
}

void Board::AddUnpaintedTile(const Tile& tile) { ++numTiles[tile.number]; }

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

void Board::ResetVariables() {
  for (Tile* t : tiles) {
    t->ResetVariables();
    if (tilePooler) tilePooler->FreeTile(t);
  }
  if (bottomButtons) bottomButtons->ResetVariables();
  for (GameObject** layer : {&mainObject, &coverObject, &highlightObject, &errorObject}) {
    if (*layer) world().Destroy(*layer);
    *layer = nullptr;
  }
  mainMesh = coverMesh = highlightMesh = errorMesh = nullptr;
  // The tiles are the pool's again: nothing may reach them through the board. The
  // progress digits stay, and a late save has nothing new to write.
  tiles.clear();
  paintedTiles.clear();
  notPaintedTiles.clear();
  beingHighlights.clear();
  errorTiles.clear();
  grid_.clear();
  holding_.clear();
  highlightQuads_.clear();
  errorQuads_.clear();
  unpainted_.clear();
  coverGray_.clear();
  tilesOfNumber_.clear();
  hasTilePainted = false;
  loaded_ = false;
  numbersShown_ = false;
  numbersApplied_ = false;
  coverZoom_ = -1;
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
  f.P = info.cellSize * static_cast<float>(info.row);
  f.A = std::max(1.0f, f.H - f.P - f.T);
  f.D = std::max(0.0f, (f.A - f.W) / 2);
  return f;
}

float Board::ComputeMaxOrthographicSize(const FreeArea& f) const {
  float aspect = boardCam ? boardCam->aspect() : 1;
  float s = std::max(1.0f, f.W / f.A) * boardSize * 0.5f / aspect;
  // A picture with no pixels still needs a camera that sees something.
  return s > 0 ? s : minOrthographicSize;
}

// ---- layers ----

GameObject* Board::CreateMeshObject() {
  GameObject* o = world().CreateObject("Layer", gameObject());
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = std::make_shared<Mesh>();
  r->material = material;
  return o;
}

GameObject* Board::CreateMesh(float tileSizeCoef) {
  GameObject* o = CreateMeshObject();
  Mesh& mesh = *MeshOf(o);
  std::vector<Vec3> v;
  v.reserve(tiles.size() * 4);
  // The grid holds the tiles in scan order (columns from the left, each from the
  // bottom), which is index order: walking it gives quad q for tile q without
  // touching the tiles.
  for (int x = 0; x < size && !grid_.empty(); ++x)
    for (int y = 0; y < size; ++y)
      if (grid_[static_cast<size_t>(x) * size + y] >= 0) AppendQuad(v, x, y, tileSizeCoef);
  size_t quads = v.size() / 4;
  mesh.SetVertices(std::move(v));
  mesh.SetIndices(QuadIndices(quads));
  return o;
}

void Board::DoPaintTile(Mesh& mesh, int index, Color color) {
  mesh.SetColorRange(static_cast<size_t>(index) * 4, 4, color);
  mesh.RecalculateNormals();
}

void Board::RebuildLayer(Mesh& mesh, const std::vector<Tile*>& source, float coef, bool highlight) {
  std::vector<Vec3> v;
  std::vector<Color> c;
  v.reserve(source.size() * 4);
  c.reserve(source.size() * 4);
  const Color h = HighlightColor();
  for (const Tile* t : source) {
    AppendQuad(v, t->x, t->y, coef);
    c.insert(c.end(), 4, highlight ? h : t->errorColor);
  }
  size_t quads = source.size();
  // Indices first, so no triangle ever names a vertex that is gone.
  mesh.SetIndices({});
  mesh.SetVertices(std::move(v));
  mesh.SetIndices(QuadIndices(quads));
  mesh.SetColors(std::move(c));
  mesh.RecalculateNormals();
}

void Board::UpdateErrorMesh() {
  if (!errorMesh) return;
  RebuildLayer(*errorMesh, errorTiles, mainTileSizeCoef, false);
  errorQuads_ = errorTiles;
}

void Board::UpdateHighlightMesh() {
  if (!highlightMesh) return;
  RebuildLayer(*highlightMesh, beingHighlights, coverTileSizeCoef, true);
  highlightQuads_ = beingHighlights;
}

void Board::ClearQuad(Mesh& mesh, const std::vector<Tile*>& quads, Tile* tile, bool sorted) {
  auto it = sorted ? std::lower_bound(quads.begin(), quads.end(), tile, ByIndex)
                   : std::find(quads.begin(), quads.end(), tile);
  if (it == quads.end() || *it != tile) return;
  mesh.SetColorRange(static_cast<size_t>(it - quads.begin()) * 4, 4, Color::Clear());
}

void Board::UpdateNotPaintedTiles() { RecolourNotPainted(nullptr); }

void Board::RecolourNotPainted(const bool* showNumbers) {
  if (showNumbers)
    for (Tile* t : notPaintedTiles) t->textRendererEnabled = *showNumbers;
  if (!coverMesh || notPaintedTiles.empty()) return;
  std::vector<Color>& c = coverMesh->MutableColors();
  const size_t n = std::min(unpainted_.size(), c.size() / 4);
  const float t = Clamp01(zoom);
  coverZoom_ = t;
  const Color white = Color::White();
  // From the board's compact copies (a byte and a grey a tile) rather than the tiles
  // themselves: on a big board the memory walked is the cost.
  for (size_t q = 0; q < n; ++q) {
    if (!unpainted_[q]) continue;
    Color k = Color::LerpUnclamped(coverGray_[q], white, t);
    c[4 * q] = c[4 * q + 1] = c[4 * q + 2] = c[4 * q + 3] = k;
  }
  size_t first = static_cast<size_t>(notPaintedTiles.front()->index) * 4;
  size_t end = static_cast<size_t>(notPaintedTiles.back()->index) * 4 + 4;
  coverMesh->MarkColorsDirty(first, std::min(end, c.size()) - first);
  coverMesh->RecalculateNormals();
}

float Board::HighlightFraction() const { return Clamp01((zoom - 0.3f) / 0.7f); }

Color Board::HighlightColor() const {
  TileTemplate t = tilePooler ? tilePooler->tilePrefab : TileTemplate{};
  return Color::Lerp(t.highlight1, t.highlight2, HighlightFraction());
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
  bool show = zoom > numberZoomThreshold && boardCam && boardCam->orthographicSize < markedOrthographicSize;
  // No tile joins the unpainted list after loading, so once every one of them has
  // been switched, only a change of `show` needs the switches again.
  const bool switchNumbers = !numbersApplied_ || show != numbersShown_;
  numbersShown_ = show;
  numbersApplied_ = true;
  // UpdateNotPaintedTiles with the number switches, unless the cover already shows
  // this zoom (the first update after loading, at the whole-picture zoom).
  if (switchNumbers || Clamp01(zoom) != coverZoom_) {
    RecolourNotPainted(switchNumbers ? &show : nullptr);
  }
  RecolourHighlight();
}

void Board::RecolourHighlight() {
  // Only removals change the list between rebuilds: the same length means the same
  // tiles, so their quads only need the new colour. Otherwise rebuild, which also
  // drops the cleared quads.
  if (!highlightMesh || highlightQuads_.size() != beingHighlights.size() ||
      highlightMesh->colors().size() != beingHighlights.size() * 4) {
    UpdateHighlightMesh();
    return;
  }
  std::vector<Color>& c = highlightMesh->MutableColors();
  std::fill(c.begin(), c.end(), HighlightColor());
  highlightMesh->MarkAllColorsDirty();
}

// ---- painting ----

void Board::PaintTile(Tile* tile) {
  hasTilePainted = true;
  if (static_cast<size_t>(tile->index) < tileStatus.size()) tileStatus[static_cast<size_t>(tile->index)] = 1;

  if (auto it = numTiles.find(tile->number); it != numTiles.end()) {
    --it->second;
    if (it->second == 0) CompletePainting(tile->number - 1);
  }

  if (EraseSorted(notPaintedTiles, tile)) paintedTiles.push_back(tile);
  if (static_cast<size_t>(tile->index) < unpainted_.size()) unpainted_[static_cast<size_t>(tile->index)] = 0;

  if (auto it = std::find(errorTiles.begin(), errorTiles.end(), tile); it != errorTiles.end()) {
    errorTiles.erase(it);
    // The quad goes clear; the next rebuild (a new error) compacts the layer.
    if (errorMesh) ClearQuad(*errorMesh, errorQuads_, tile, false);
  }

  if (mainMesh) DoPaintTile(*mainMesh, tile->index, tile->color);
  if (coverMesh) DoPaintTile(*coverMesh, tile->index, Color::Clear());
  UnHighlight(tile);

  if (GetSelectedNumber() != -1) return;

  isGameComplete = true;
  if (eventHandler) eventHandler->SetActive(false);
  PlayerPrefs::SetString(itemStatusPrefKey, kComplete);
  UpdateMywork();
  if (GameController::instance)
    GameController::instance->OnComplete(completeZoomSeconds, false);
  else
    Log::Warning("Board: no GameController to show the completion");
  if (boardCam)
    world().tweens().ValueTo(gameObject(), boardCam->orthographicSize, maxOrthographicSize, completeZoomSeconds,
                             [this](float v) { OnUpdateValue(v); });
  Timer::Schedule(this, winSoundDelay, [] {
    if (Sound::instance)
      Sound::instance->Play(Sound::Others::Win, 1.0f);
    else
      Log::Warning("Board: no sound player for the win sound");
  });
}

void Board::PaintErrorTile(Tile* tile) {
  if (std::find(errorTiles.begin(), errorTiles.end(), tile) == errorTiles.end()) errorTiles.push_back(tile);
  UpdateErrorMesh();
  if (vibrationEnabled) VibrateOnError();
}

void Board::VibrateOnError() {
  float now = static_cast<float>(world().time.time);
  if (now - lastVibrateTime <= vibrateInterval) return;
  if (Haptics* h = world().services.haptics) {
    h->Vibrate();
  } else {
    static bool warned = false;
    if (!warned) Log::Warning("Board: no vibration device; errors do not vibrate");
    warned = true;
  }
  lastVibrateTime = now;
}

void Board::Highlight(int number) {
  beingHighlights.clear();
  // The unpainted tiles of `number` in index order, as a filter of notPaintedTiles
  // would give them, from the number's own list.
  if (number > 0 && static_cast<size_t>(number) < tilesOfNumber_.size())
    for (int32_t i : tilesOfNumber_[static_cast<size_t>(number)]) {
      Tile* t = tiles[static_cast<size_t>(i)];
      if (!t->isPainted) beingHighlights.push_back(t);
    }
  UpdateHighlightMesh();
}

void Board::UnHighlight(Tile* tile) {
  if (!EraseSorted(beingHighlights, tile)) return;
  // Clear its quad rather than rebuild the layer on every paint.
  if (highlightMesh) ClearQuad(*highlightMesh, highlightQuads_, tile, true);
}

void Board::CompletePainting(int index) {
  if (!bottomButtons) return;
  if (index >= 0 && static_cast<size_t>(index) < bottomButtons->numButtons.size() && bottomButtons->numButtons[index])
    bottomButtons->numButtons[index]->CompletePainting();
  int n = GetSelectedNumber();
  if (n == -1) {
    bottomButtons->HideSelection();
  } else {
    bottomButtons->SetSelectionPosition(n - 1);
    Highlight(n);
  }
}

void Board::OnUpdateValue(float value) {
  if (boardCam) boardCam->orthographicSize = value;
  if (fixedCam) fixedCam->orthographicSize = value;
}

// ---- progress ----

void Board::SaveProgress() {
  if (!hasTilePainted || isGameComplete) return;
  PlayerPrefs::SetString(itemStatusPrefKey, kPainting);
  UpdateMywork();
  std::string digits;
  digits.reserve(tileStatus.size());
  for (int s : tileStatus) {
    if (s >= 0 && s <= 9)
      digits.push_back(static_cast<char>('0' + s));
    else
      digits += std::to_string(s);
  }
  PlayerPrefs::SetString(progressPrefKey, digits);
  PlayerPrefs::Save();
  SavePaintingImage();
}

void Board::DeleteProgress() {
  PlayerPrefs::DeleteKey(itemStatusPrefKey);
  PlayerPrefs::DeleteKey(progressPrefKey);
  PlayerPrefs::Save();
}

void Board::UpdateMywork() {
  const std::string& name = GameState::libraryItemName;
  if (std::find(myWorkItem.begin(), myWorkItem.end(), name) != myWorkItem.end()) return;
  myWorkItem.push_back(name);
  PlayerPrefs::SetString(kMyWorkKey, CUtils::BuildStringFromCollection(myWorkItem, '|'));
}

void Board::SavePaintingImage() {
  DataFolder* folder = world().services.dataFolder;
  if (!folder) {
    Log::Warning("Board: no data folder; snapshot not saved");
    return;
  }
  if (size <= 0) return;
  Texture image(size, size);
  for (const Tile* t : tiles) image.SetPixel(t->x, t->y, t->isPainted ? t->color : t->gray);
  std::vector<uint8_t> png = ImageCodec::EncodePng(image);
  if (png.empty()) {
    Log::Error("Board: snapshot of '" + GameState::libraryItemName + "' could not be encoded");
    return;
  }
  folder->WriteFile(GameState::libraryItemName + ".png", png);
}

void Board::LoadCompleteGame() {
  Picture pic = ReadPicture(colorImage, grayImage, GameState::libraryItemName);
  size = pic.size;
  std::unordered_map<uint32_t, int> seen;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      Color32 c = pic.ColorAt(x, y);
      if (pic.Skipped(c)) continue;
      if (seen.try_emplace(Pack(c), 0).second) colors.push_back(c.ToColor());
    }

  BottomInfo info = GetBottomInfo();
  LoadPalette();

  if (completeArt) {
    completeArt->SetActive(true);
    completeArt->transform().SetPosition({0, 0, 0});
    if (auto* r = completeArt->GetComponent<SpriteRenderer>()) r->sprite = GameState::colorImage;
  }
  boardSize = static_cast<float>(size) / 100.0f;
  FreeArea f = ComputeFreeArea(info);
  maxOrthographicSize = ComputeMaxOrthographicSize(f);
  if (boardCam) {
    boardCam->orthographicSize = maxOrthographicSize;
    Vec3 p = boardCam->transform().position();
    float y = (1 - 2 * (f.P + f.D) / f.H) * maxOrthographicSize - boardSize / 2;
    boardCam->transform().SetPosition({0, y, p.z});
  }
  if (fixedCam) fixedCam->orthographicSize = maxOrthographicSize;
  if (mainCam) mainCam->SetEnabled(false);
}

// ---- pointer routing ----

Tile* Board::TileAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= size || y >= size || grid_.empty()) return nullptr;
  int i = grid_[static_cast<size_t>(x) * size + y];
  return i >= 0 && static_cast<size_t>(i) < tiles.size() ? tiles[static_cast<size_t>(i)] : nullptr;
}

int Board::HitTest(Vec2 p) const {
  if (grid_.empty()) return -1;
  Vec3 o = transform().position();
  float lx = (p.x - o.x) / Tile::size, ly = (p.y - o.y) / Tile::size;
  // Written so that NaN fails too.
  if (!(lx >= 0 && ly >= 0 && lx < size && ly < size)) return -1;
  const Tile* t = TileAt(static_cast<int>(lx), static_cast<int>(ly));
  // A tile painted here has switched its object off: no more pointer events.
  return t && t->numberTextActive ? t->index : -1;
}

Tile* Board::TileOfCell(int cell) const {
  return cell >= 0 && static_cast<size_t>(cell) < tiles.size() ? tiles[static_cast<size_t>(cell)] : nullptr;
}

void Board::OnWorldPointerDown(int cell) {
  if (Tile* t = TileOfCell(cell)) t->OnPointerDown();
}

void Board::OnWorldPointerOver(int cell) {
  if (Tile* t = TileOfCell(cell)) t->OnPointerOver();
}

void Board::OnWorldPointerUpAsButton(int cell) {
  if (Tile* t = TileOfCell(cell)) t->OnPointerUpAsButton();
}

int Board::DrawSortingOrder() const { return tilePooler ? tilePooler->tilePrefab.numberSortingOrder : 5; }

void Board::AppendDraw(DrawListBuilder& builder, const Camera&, Rect view) {
  // Zoomed out every number is off: skip the walk over the cells in view.
  if (!numbersShown_ || grid_.empty()) return;
  const TileTemplate look = tilePooler ? tilePooler->tilePrefab : TileTemplate{};
  const Vec3 o = transform().position();
  auto cell = [this](float v) { return std::clamp(static_cast<int>(std::floor(v / Tile::size)), 0, size - 1); };
  const float left = view.x - o.x, bottom = view.y - o.y;
  if (left > boardSize || bottom > boardSize || left + view.width < 0 || bottom + view.height < 0) return;
  const int x0 = cell(left), x1 = cell(left + view.width), y0 = cell(bottom), y1 = cell(bottom + view.height);
  char digits[12];
  for (int x = x0; x <= x1; ++x) {
    const int32_t* column = &grid_[static_cast<size_t>(x) * size];
    for (int y = y0; y <= y1; ++y) {
      if (column[y] < 0) continue;
      const Tile& t = *tiles[static_cast<size_t>(column[y])];
      if (!t.NumberShown()) continue;
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, t.number);
      builder.AddWorldText(std::string_view(digits, static_cast<size_t>(end - digits)),
                           {o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size}, look.numberHeight,
                           look.numberColor);
    }
  }
}

size_t Board::ModelBytes() const {
  auto bytes = [](const auto& v) { return v.capacity() * sizeof(v[0]); };
  size_t n = tilePooler ? tilePooler->Bytes() : 0;
  n += bytes(grid_) + bytes(tiles) + bytes(paintedTiles) + bytes(notPaintedTiles) + bytes(beingHighlights) +
       bytes(errorTiles) + bytes(tileStatus) + bytes(unpainted_) + bytes(coverGray_) + bytes(holding_) +
       bytes(highlightQuads_) + bytes(errorQuads_) + bytes(tilesOfNumber_);
  for (const auto& list : tilesOfNumber_) n += bytes(list);
  return n;
}

void Board::AddHoldingTile(Tile* tile) {
  if (std::find(holding_.begin(), holding_.end(), tile) == holding_.end()) holding_.push_back(tile);
}

void Board::RunHoldingChecks() {
  for (size_t i = 0; i < holding_.size();) {
    Tile* t = holding_[i];
    // A tile whose object is off gets no per-frame call.
    if (t->numberTextActive && t->Update()) {
      ++i;
    } else {
      holding_[i] = holding_.back();
      holding_.pop_back();
    }
  }
}

}  // namespace tesserae
