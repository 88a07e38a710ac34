#include "board/board.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "audio/sound.h"
#include "board/board_layer.h"
#include "board/bottom_buttons.h"
#include "board/fill_tool.h"
#include "board/main_camera.h"
#include "board/number_button.h"
#include "board/number_visibility.h"
#include "board/snap_scroll_rect.h"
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
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "library/library_item.h"
#include "services/cutils.h"
#include "services/game_state.h"
#include "services/timer.h"

namespace tesserae {

Board* Board::instance = nullptr;

namespace {

constexpr const char* kComplete = "complete";
constexpr const char* kPainting = "painting";
constexpr size_t kMaxColours = 0xFFFF;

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
    return TileModel::Luminance(c);
  }
  bool Skipped(Color32 c) const { return c.a == 0 || IsWhite(c.ToColor()); }
};

// Colour to provisional id, by open addressing: a look-up is a multiply and a probe or
// two however many colours a picture has (a cache of recent colours in front of a map
// sent every pixel of two colours that shared a slot to the map). Key 0 (transparent
// black) is never looked up, so it marks a free slot.
class ColourIds {
 public:
  ColourIds() : slots_(kFirstSize) {}
  // The id of `key`; a key not seen before gets `next`.
  uint32_t Find(uint32_t key, uint32_t next) {
    for (size_t at = Slot(key);; at = (at + 1) & (slots_.size() - 1)) {
      const uint64_t s = slots_[at];
      if (static_cast<uint32_t>(s) == key) return static_cast<uint32_t>(s >> 32);
      if (static_cast<uint32_t>(s) == 0) {
        slots_[at] = uint64_t{next} << 32 | key;
        if (++count_ * 2 > slots_.size()) Grow();
        return next;
      }
    }
  }

 private:
  static constexpr size_t kFirstSize = 1024;  // a power of two
  size_t Slot(uint32_t key) const {
    return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  void Grow() {
    std::vector<uint64_t> old(slots_.size() * 2);
    old.swap(slots_);
    ++bits_;
    for (uint64_t s : old)
      if (static_cast<uint32_t>(s) != 0) {
        size_t at = Slot(static_cast<uint32_t>(s));
        while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
        slots_[at] = s;
      }
  }
  std::vector<uint64_t> slots_;  // id << 32 | key
  int bits_ = 10;                // log2 of the slot count
  size_t count_ = 0;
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
  if (world().screenChanges() != laidOutScreen_) Relayout();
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
  laidOutScreen_ = world().screenChanges();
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

  numTiles.clear();
  colors.clear();
  holding_.clear();
  errors_.clear();
  extraDigits_.clear();

  myWorkItem = CUtils::BuildListFromString(PlayerPrefs::GetString(LibraryItem::kMyWorkKey), '|');
  timeLapse = {};

  colorImage = GameState::colorImage ? GameState::colorImage->texture : nullptr;
  grayImage = GameState::grayImage ? GameState::grayImage->texture : nullptr;
  size = colorImage ? colorImage->width() : 0;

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
  highlighted_ = 0;
  const std::string progress = PlayerPrefs::HasKey(progressPrefKey) ? PlayerPrefs::GetString(progressPrefKey) : "";

  Picture pic = ReadPicture(colorImage, grayImage, GameState::libraryItemName);
  size = pic.size;

  // Tiles are numbered column by column while the picture is stored by rows, and a
  // walk down whole columns misses the cache at every pixel (it was most of a big
  // open). So pixels are read by rows: first to count each column's tiles, then in
  // square blocks to fill the model, each tile at its own index, and level 0 of the
  // layers' textures, each texel at its pixel, while the block is in the cache.
  const Texture* colorTex = pic.color;
  const size_t width = colorTex ? static_cast<size_t>(colorTex->width()) : 0;
  const Color32* pixels = colorTex ? colorTex->GetPixels32().data() : nullptr;
  auto skipped = [](Color32 c) { return c.a == 0 || (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255); };
  std::vector<uint32_t>& columnNext = scanColumns_;
  columnNext.assign(static_cast<size_t>(size) + 1, 0);
  for (int y = 0; y < size; ++y) {
    const Color32* row = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < size; ++x)
      if (!skipped(row[x])) ++columnNext[static_cast<size_t>(x) + 1];
  }
  // Tile 0, the lowest tile of the leftmost column that has one, has number 1: the
  // number the highlight shows first unless the progress has it all painted. Its
  // colour is known now, so the scan lights its tiles as it goes.
  uint32_t firstKey = 0;
  for (int x = 0; x < size && firstKey == 0; ++x)
    if (columnNext[static_cast<size_t>(x) + 1] > 0)
      for (int y = 0; y < size && firstKey == 0; ++y)
        if (const Color32 c = pixels[static_cast<size_t>(y) * width + x]; !skipped(c)) firstKey = Pack(c);
  for (int x = 0; x < size; ++x) columnNext[static_cast<size_t>(x) + 1] += columnNext[static_cast<size_t>(x)];
  size_t paintable = size > 0 ? columnNext[static_cast<size_t>(size)] : 0;
  if (paintable > 0 && !tilePooler) {
    Log::Error("Board: no tile pool; nothing to paint");
    paintable = 0;
  }
  if (tilePooler) {
    model_ = &tilePooler->Acquire(paintable, size);
  } else {
    emptyModel_.Clear();
    model_ = &emptyModel_;
  }
  TileModel& m = MutableModel();
  m.size = size;
  m.dense = paintable == static_cast<size_t>(size) * size;
  m.SetPictures({colorImage, grayImage});
  if (!m.dense && paintable > 0) {
    m.indexOf.assign(static_cast<size_t>(size) * size, -1);
    m.cellOf.resize(paintable);
  }
  // Every entry is written by the scan.
  m.number.resize(paintable);
  m.status.resize(paintable);
  m.errorNumber.resize(paintable);
  OpeningTexels texels(spareTextures_[0], spareTextures_[1], spareTextures_[2], spareMask_, size);

  // Colours get provisional ids in block order; numbers are then given in the order
  // the colours are first met in the column scan (the smallest tile index of each).
  ColourIds idOf;
  struct Colour {
    Color32 c;
    uint32_t first;  // smallest tile index
    uint32_t tiles = 0, painted = 0;
  };
  std::vector<Colour> colourOfId;
  bool tooManyColours = false;
  const size_t progressDigits = progress.size();
  // Long enough runs down the model's columns and along the textures' rows (64 was
  // about a sixth slower), short enough that a block's runs stay in the cache.
  constexpr int kBlock = 256;
  for (int by = 0; by < size && paintable > 0 && !tooManyColours; by += kBlock) {
    const int yEnd = std::min(size, by + kBlock);
    for (int bx = 0; bx < size && !tooManyColours; bx += kBlock) {
      const int xEnd = std::min(size, bx + kBlock);
      for (int y = by; y < yEnd && !tooManyColours; ++y) {
        const Color32* row = pixels + static_cast<size_t>(y) * width;
        const size_t texelRow = static_cast<size_t>(y) * size;
        for (int x = bx; x < xEnd; ++x) {
          const Color32 c32 = row[x];
          if (skipped(c32)) {
            texels.None(texelRow + x);
            continue;
          }
          const uint32_t i = columnNext[static_cast<size_t>(x)]++;
          const uint32_t key = Pack(c32);
          const uint32_t id = idOf.Find(key, static_cast<uint32_t>(colourOfId.size()));
          if (id == colourOfId.size()) {
            if (colourOfId.size() == kMaxColours) {
              tooManyColours = true;
              break;
            }
            colourOfId.push_back({c32, i});
          }
          // Digits missing from a short progress string read as not painted.
          const bool painted = i < progressDigits && progress[i] != '0';
          Colour& colour = colourOfId[id];
          colour.first = std::min(colour.first, i);
          ++colour.tiles;
          colour.painted += painted;
          const Color32 gray = pic.GrayAt(x, y, c32);
          m.number[i] = static_cast<uint16_t>(id);
          m.status[i] = painted ? TileModel::kPainted : 0;
          m.errorNumber[i] = 0;
          // A painted tile's main texel is its number's colour, which is this pixel's.
          texels.Tile(texelRow + x, c32, gray, painted, key == firstKey);
          if (!m.dense) {
            const size_t cell = static_cast<size_t>(x) * size + y;
            m.cellOf[i] = static_cast<uint32_t>(cell);
            m.indexOf[cell] = static_cast<int32_t>(i);
          }
        }
      }
    }
  }
  m.count = tooManyColours ? 0 : paintable;
  std::vector<uint32_t> order(colourOfId.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return colourOfId[a].first < colourOfId[b].first; });
  std::vector<uint16_t> numberOfId(order.size());
  // Tiles and unpainted tiles by number, put into numTiles and the per-number lists.
  std::vector<uint32_t> tilesOf(order.size() + 1, 0), unpaintedOf(order.size() + 1, 0);
  for (size_t k = 0; k < order.size(); ++k) {
    const Colour& c = colourOfId[order[k]];
    numberOfId[order[k]] = static_cast<uint16_t>(k + 1);
    colors.push_back(c.c.ToColor());
    tilesOf[k + 1] = c.tiles;
    unpaintedOf[k + 1] = c.tiles - c.painted;
  }
  if (tooManyColours) {
    // Numbers are 16 bits, and no palette bar shows more anyway.
    Log::Error("Board: picture '" + GameState::libraryItemName + "' has more than " + std::to_string(kMaxColours) +
               " colours; nothing to paint");
    m.Clear();
    m.size = size;
    colors.clear();
    tilesOf.assign(1, 0);
    unpaintedOf.assign(1, 0);
    numberOfId.clear();  // no number left to look up in the lists below
  }
  if (progress.size() > m.count)
    for (size_t k = m.count; k < progress.size(); ++k) extraDigits_.push_back(progress[k] == '0' ? '0' : '1');

  // The per-number lists: a counting sort of the tiles by number, index order kept,
  // in the same pass that turns the provisional ids into numbers.
  m.numberStart.assign(tilesOf.size() + 1, 0);
  for (size_t k = 0; k < tilesOf.size(); ++k) m.numberStart[k + 1] = m.numberStart[k] + tilesOf[k];
  m.numberTiles.resize(m.count);
  {
    std::vector<uint32_t> fill(numberOfId.size());
    for (size_t id = 0; id < fill.size(); ++id) fill[id] = m.numberStart[numberOfId[id]];
    for (size_t i = 0; i < m.count; ++i) {
      const uint16_t id = m.number[i];
      m.number[i] = numberOfId[id];
      m.numberTiles[fill[id]++] = static_cast<int32_t>(i);
    }
  }
  paintedCount_ = 0;
  unpaintedCount_ = 0;
  for (size_t k = 1; k < unpaintedOf.size(); ++k) {
    unpaintedCount_ += unpaintedOf[k];
    paintedCount_ += tilesOf[k] - unpaintedOf[k];
    if (unpaintedOf[k] > 0) numTiles.emplace_hint(numTiles.end(), static_cast<int>(k), unpaintedOf[k]);
  }

  // Layers: the scan wrote level 0 of main, cover and highlight (number 1's unpainted
  // tiles, so none when all are painted); the error layer opens clear.
  highlighted_ = unpaintedOf.size() > 1 && unpaintedOf[1] > 0 ? 1 : 0;
  texels.Finish(m.count > 0);
  mainObject = CreateLayer(0, "Main Tiles", 0, mainTileSizeCoef, true);
  coverObject = CreateLayer(1, "Cover Tiles", 1, coverTileSizeCoef, true);
  highlightObject = CreateLayer(2, "Highlight Tiles", 2, coverTileSizeCoef, true);
  errorObject = CreateLayer(3, "Error Tiles", 4, mainTileSizeCoef, false);
  numbersShown_ = false;  // as the whole-picture zoom has them
  ++changes_;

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

  if (selected != highlighted_)
    Highlight(selected);
  else
    ++changes_;  // the scan lit it
  timeLapse.Open(world().services.dataFolder, GameState::libraryItemName, static_cast<uint32_t>(model().count));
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

void Board::ResetVariables() {
  if (fillTool) fillTool->StopSpreading();  // its tiles are the pool's again
  if (tilePooler && model_ == &tilePooler->model()) tilePooler->Release();
  emptyModel_.Clear();
  model_ = &emptyModel_;
  if (bottomButtons) bottomButtons->ResetVariables();
  // The layers' textures stay for the next picture; the layer objects go.
  BoardLayer* layers[] = {mainLayer, coverLayer, highlightLayer, errorLayer};
  for (int k = 0; k < 4; ++k)
    if (BoardLayer* l = layers[k]) {
      spareTextures_[k] = std::move(l->texture);
      if (l->kind == BoardLayer::Kind::Highlight) spareMask_ = std::move(l->mask);
      l->SetEnabled(false);
    }
  for (GameObject** layer : {&mainObject, &coverObject, &highlightObject, &errorObject}) {
    if (*layer) world().Destroy(*layer);
    *layer = nullptr;
  }
  mainLayer = coverLayer = highlightLayer = errorLayer = nullptr;
  // Nothing may reach the old tiles through the board; a late save has nothing new
  // to write.
  holding_.clear();
  errors_.clear();
  extraDigits_.clear();
  paintedCount_ = unpaintedCount_ = 0;
  ++changes_;
  highlighted_ = 0;
  hasTilePainted = false;
  loaded_ = false;
  numbersShown_ = false;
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
  if (highlightTintsZoom_ != zoom) {
    highlightTints_.Build(Clamp01(zoom));
    highlightTintsZoom_ = zoom;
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

// ---- painting ----

void Board::PaintTile(int index) { PaintTiles(std::span<const int32_t>(&index, 1)); }

void Board::PaintTiles(std::span<const int32_t> indices) {
  TileModel& m = MutableModel();
  // The count of the last tile's number: a fill's tiles are all of one.
  auto counted = numTiles.end();
  int countedNumber = -1;
  for (int32_t index : indices) {
    if (index < 0 || static_cast<size_t>(index) >= m.count) continue;
    const size_t i = static_cast<size_t>(index);
    hasTilePainted = true;
    if (m.Painted(i)) continue;
    const bool wasErrored = m.Errored(i);
    m.status[i] = TileModel::kPainted;
    ++paintedCount_;
    --unpaintedCount_;
    timeLapse.Record(static_cast<uint32_t>(index));
    const int number = m.number[i];

    if (number != countedNumber) counted = numTiles.find(number), countedNumber = number;
    if (counted != numTiles.end()) {
      --counted->second;
      if (counted->second == 0) CompletePainting(number - 1);
    }

    if (wasErrored) {
      if (auto it = std::find(errors_.begin(), errors_.end(), index); it != errors_.end()) errors_.erase(it);
      if (errorLayer) errorLayer->Refresh(index);
    }

    if (!layersHeld) ShowPainted(index);
    ++changes_;
    if (unpaintedCount_ == 0) Complete();
  }
}

void Board::Complete() {
  isGameComplete = true;
  if (eventHandler) eventHandler->SetActive(false);
  timeLapse.Flush();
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

void Board::ShowPainted(int index) {
  if (index < 0 || static_cast<size_t>(index) >= model().count) return;
  const bool lit = highlighted_ != 0 && model().number[static_cast<size_t>(index)] == highlighted_;
  for (BoardLayer* l : {mainLayer, coverLayer, lit ? highlightLayer : nullptr})
    if (l) l->Prefetch(index);
  if (mainLayer) mainLayer->Refresh(index);
  if (coverLayer) coverLayer->Refresh(index);
  UnHighlight(index);
}

void Board::ShowFilled(std::span<const uint32_t> places, int number) {
  if (mainLayer) mainLayer->RefreshPainted(places, number);
  if (coverLayer) coverLayer->RefreshPainted(places, number);
  // Only the highlighted number's tiles have a highlight texel to clear.
  if (highlightLayer && highlighted_ != 0 && highlighted_ == number) highlightLayer->RefreshPainted(places, number);
}

void Board::PaintErrorTile(int index, int number) {
  TileModel& m = MutableModel();
  if (index < 0 || static_cast<size_t>(index) >= m.count) return;
  const size_t i = static_cast<size_t>(index);
  if (!m.Errored(i)) errors_.push_back(index);
  m.status[i] |= TileModel::kErrored;
  m.errorNumber[i] = static_cast<uint16_t>(std::clamp(number, 0, 0xFFFF));
  if (errorLayer) errorLayer->Refresh(index);
  ++changes_;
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
  const TileModel& m = model();
  const int previous = highlighted_;
  highlighted_ = m.HasNumber(number) ? number : 0;
  ++changes_;
  if (!highlightLayer) return;
  // Only the texels of the two numbers change.
  highlightLayer->RefreshNumbers(previous, highlighted_);
}

void Board::UnHighlight(int index) {
  if (highlighted_ == 0 || model().number[static_cast<size_t>(index)] != highlighted_) return;
  if (highlightLayer) highlightLayer->Refresh(index);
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

std::vector<int> Board::TileStatus() const {
  std::vector<int> out;
  out.reserve(model().count + extraDigits_.size());
  for (size_t i = 0; i < model().count; ++i) out.push_back(model().Painted(i) ? 1 : 0);
  for (char c : extraDigits_) out.push_back(c - '0');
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

// ---- progress ----

void Board::SaveProgress() {
  if (!hasTilePainted || isGameComplete) return;
  PlayerPrefs::SetString(itemStatusPrefKey, kPainting);
  UpdateMywork();
  const TileModel& m = model();
  std::string digits(m.count, '0');
  for (size_t i = 0; i < m.count; ++i)
    if (m.Painted(i)) digits[i] = '1';
  digits += extraDigits_;
  PlayerPrefs::SetString(progressPrefKey, digits);
  PlayerPrefs::Save();
  timeLapse.Flush();
  SavePaintingImage();
}

void Board::DeleteProgress() {
  PlayerPrefs::DeleteKey(itemStatusPrefKey);
  PlayerPrefs::DeleteKey(progressPrefKey);
  PlayerPrefs::Save();
  timeLapse.Clear();
  if (DataFolder* folder = world().services.dataFolder)
    folder->Remove(TimeLapseRecording::FileName(GameState::libraryItemName));
}

void Board::UpdateMywork() {
  const std::string& name = GameState::libraryItemName;
  if (std::find(myWorkItem.begin(), myWorkItem.end(), name) != myWorkItem.end()) return;
  myWorkItem.push_back(name);
  PlayerPrefs::SetString(LibraryItem::kMyWorkKey, CUtils::BuildStringFromCollection(myWorkItem, '|'));
}

void Board::SavePaintingImage() {
  DataFolder* folder = world().services.dataFolder;
  if (!folder) {
    Log::Warning("Board: no data folder; snapshot not saved");
    return;
  }
  if (size <= 0) return;
  Texture image(size, size);
  const TileModel& m = model();
  for (size_t i = 0; i < m.count; ++i)
    image.SetPixel(m.X(i), m.Y(i), m.Painted(i) ? ColorOfNumber(m.number[i]) : Lighten(m.Gray(i)));
  std::vector<uint8_t> png = ImageCodec::EncodePng(image);
  if (png.empty()) {
    Log::Error("Board: snapshot of '" + GameState::libraryItemName + "' could not be encoded");
    return;
  }
  folder->WriteFile(GameState::libraryItemName + ".png", png);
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
  maxOrthographicSize = ComputeMaxOrthographicSize(f);
  if (mainCam && !(completeArt && completeArt->activeSelf())) {
    mainCam->coef0 = std::max(0.0f, (f.W - f.A) / f.W);
    mainCam->coef1 = 1 - 2 * (f.P + f.D) / f.H;
    mainCam->coef2 = 1 - 2 * (f.D + f.T) / f.H;
  }
  const float s = isGameComplete ? maxOrthographicSize
                                 : maxOrthographicSize + fraction * (minOrthographicSize - maxOrthographicSize);
  boardCam->orthographicSize = s;
  if (fixedCam) fixedCam->orthographicSize = s;
  if (isGameComplete && completeArt && completeArt->activeSelf()) {
    // A finished picture opened again: framed as its loading frames it.
    Vec3 p = boardCam->transform().position();
    boardCam->transform().SetPosition({0, (1 - 2 * (f.P + f.D) / f.H) * s - boardSize / 2, p.z});
  }
  if (mainCam && mainCam->isActiveAndEnabled()) mainCam->Clamp();
  // The numbers' threshold is a camera size: the next zoom update decides them again.
  zoom = -1;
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

// ---- pointer routing ----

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
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      const int32_t i = m.IndexAt(x, y);
      if (i < 0 || m.Painted(static_cast<size_t>(i))) continue;
      auto [end, ec] = std::to_chars(digits, digits + sizeof digits, m.number[static_cast<size_t>(i)]);
      const int count = static_cast<int>(end - digits);
      builder.AddWorldText(std::string_view(digits, static_cast<size_t>(count)),
                           {o.x + (x + 0.5f) * Tile::size, o.y + (y + 0.5f) * Tile::size},
                           NumberVisibility::TextHeight(count, Tile::size, look.numberHeight), look.numberColor);
    }
  }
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
