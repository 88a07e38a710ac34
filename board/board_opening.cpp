// Opening a picture: the scan of its pixels into tiles, numbers, the per-number lists
// and the layers' textures, the saved progress restored; or a finished picture shown
// whole. And the teardown before the next one.
#include <algorithm>
#include <unordered_map>

#include "audio/sound.h"
#include "board/board.h"
#include "board/board_layer.h"
#include "board/bottom_buttons.h"
#include "board/complete_screen.h"
#include "board/fill_tool.h"
#include "board/main_camera.h"
#include "board/tile_pooler.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/renderers.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/slider.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "services/game_state.h"

namespace tesserae {

namespace {

constexpr size_t kMaxColours = 0xFFFF;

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

void Board::RunEnablingRoutine(bool showAds) {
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
  ResetProgressBits();
  progressDirty_ = false;

  myWorkItem = CUtils::BuildListFromString(PlayerPrefs::GetString(GameState::kMyWorkKey), '|');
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
    if (CompleteScreen::instance)
      CompleteScreen::instance->OnComplete(0, true);
    else
      Log::Warning("Board: no GameController to show the completion");
  } else {
    LoadUncompleteGame();
  }

  if (!showAds) return;
  CUtils::ShowInterstitialAd();
  CUtils::ShowBannerAd();
}

// The state one open hands from step to step.
struct Board::Opening {
  Picture pic;
  std::string progress;  // saved digits, one a tile
  size_t width = 0;      // of the colour image's rows, in pixels
  const Color32* pixels = nullptr;
  uint32_t firstKey = 0;  // colour of tile 0, lit by the scan
  size_t paintable = 0;
  // Colours get provisional ids in block order; numbers are then given in the order
  // the colours are first met in the column scan (the smallest tile index of each).
  struct Colour {
    Color32 c;
    uint32_t first;  // smallest tile index
    uint32_t tiles = 0, painted = 0;
  };
  std::vector<Colour> colourOfId;
  bool tooManyColours = false;
  std::vector<uint16_t> numberOfId;
  // Tiles and unpainted tiles by number, put into numTiles and the per-number lists.
  std::vector<uint32_t> tilesOf, unpaintedOf;

  static bool Skipped(Color32 c) { return c.a == 0 || (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255); }
};

void Board::LoadUncompleteGame() {
  loaded_ = true;
  highlighted_ = 0;
  HighlightStyle::SetVision(ColorVision::Setting());
  Opening o;
  o.progress = PlayerPrefs::HasKey(progressPrefKey) ? PlayerPrefs::GetString(progressPrefKey) : "";
  o.pic = ReadPicture(colorImage, grayImage, GameState::libraryItemName);
  size = o.pic.size;

  CountColumnTiles(o);
  AcquireModel(o);
  ScanTiles(o);
  NumberColours(o);
  ListTilesByNumber(o);
  CountTilesLeft(o);
  OpenLayers(o);
  FrameBoard();
  const TileModel& m = model();
  BitString bits(m.count);
  for (size_t i = 0; i < m.count; ++i)
    if (m.Painted(i)) bits.Set(i, true);
  bits.AppendDigits(extraDigits_);
  ResetProgressBits(std::move(bits));
  const PrefStore* store = PlayerPrefs::store();
  progressEnd_ = store ? store->EndOf(progressPrefKey) : 0;
  progressHeard_ = ProgressHeard();
  timeLapse.Open(world().services.dataFolder, GameState::libraryItemName, static_cast<uint32_t>(m.count));
  // The recording is flushed before the progress it goes with is committed, so after
  // a kill it may hold paints the store never got: they are not played back.
  timeLapse.KeepOnly([&m](uint32_t index) { return m.Painted(index); });
}

// Tiles are numbered column by column while the picture is stored by rows, and a walk
// down whole columns misses the cache at every pixel (it was most of a big open). So
// pixels are read by rows: first to count each column's tiles, then in square blocks
// to fill the model, each tile at its own index, and level 0 of the layers' textures,
// each texel at its pixel, while the block is in the cache.
void Board::CountColumnTiles(Opening& o) {
  const Texture* colorTex = o.pic.color;
  o.width = colorTex ? static_cast<size_t>(colorTex->width()) : 0;
  o.pixels = colorTex ? colorTex->GetPixels32().data() : nullptr;
  std::vector<uint32_t>& columnNext = scanColumns_;
  columnNext.assign(static_cast<size_t>(size) + 1, 0);
  for (int y = 0; y < size; ++y) {
    const Color32* row = o.pixels + static_cast<size_t>(y) * o.width;
    for (int x = 0; x < size; ++x)
      if (!Opening::Skipped(row[x])) ++columnNext[static_cast<size_t>(x) + 1];
  }
  // Tile 0, the lowest tile of the leftmost column that has one, has number 1: the
  // number the highlight shows first unless the progress has it all painted. Its
  // colour is known now, so the scan lights its tiles as it goes.
  for (int x = 0; x < size && o.firstKey == 0; ++x)
    if (columnNext[static_cast<size_t>(x) + 1] > 0)
      for (int y = 0; y < size && o.firstKey == 0; ++y)
        if (const Color32 c = o.pixels[static_cast<size_t>(y) * o.width + x]; !Opening::Skipped(c))
          o.firstKey = c.Packed();
  for (int x = 0; x < size; ++x) columnNext[static_cast<size_t>(x) + 1] += columnNext[static_cast<size_t>(x)];
  o.paintable = size > 0 ? columnNext[static_cast<size_t>(size)] : 0;
}

void Board::AcquireModel(Opening& o) {
  if (o.paintable > 0 && !tilePooler) {
    Log::Error("Board: no tile pool; nothing to paint");
    o.paintable = 0;
  }
  if (tilePooler) {
    model_ = &tilePooler->Acquire(o.paintable, size);
  } else {
    emptyModel_.Clear();
    model_ = &emptyModel_;
  }
  TileModel& m = MutableModel();
  m.size = size;
  m.dense = o.paintable == static_cast<size_t>(size) * size;
  m.SetPictures({colorImage, grayImage});
  if (!m.dense && o.paintable > 0) {
    m.indexOf.assign(static_cast<size_t>(size) * size, -1);
    m.cellOf.resize(o.paintable);
  }
  // Every entry is written by the scan.
  m.number.resize(o.paintable);
  m.status.resize(o.paintable);
}

void Board::ScanTiles(Opening& o) {
  TileModel& m = MutableModel();
  std::vector<uint32_t>& columnNext = scanColumns_;
  OpeningTexels texels(spareTextures_[0], spareTextures_[1], spareTextures_[2], spareMask_, size);
  ColourIds idOf;
  const size_t progressDigits = o.progress.size();
  // Long enough runs down the model's columns and along the textures' rows (64 was
  // about a sixth slower), short enough that a block's runs stay in the cache.
  constexpr int kBlock = 256;
  for (int by = 0; by < size && o.paintable > 0 && !o.tooManyColours; by += kBlock) {
    const int yEnd = std::min(size, by + kBlock);
    for (int bx = 0; bx < size && !o.tooManyColours; bx += kBlock) {
      const int xEnd = std::min(size, bx + kBlock);
      for (int y = by; y < yEnd && !o.tooManyColours; ++y) {
        const Color32* row = o.pixels + static_cast<size_t>(y) * o.width;
        const size_t texelRow = static_cast<size_t>(y) * size;
        for (int x = bx; x < xEnd; ++x) {
          const Color32 c32 = row[x];
          if (Opening::Skipped(c32)) {
            texels.None(texelRow + x);
            continue;
          }
          const uint32_t i = columnNext[static_cast<size_t>(x)]++;
          const uint32_t key = c32.Packed();
          const uint32_t id = idOf.Find(key, static_cast<uint32_t>(o.colourOfId.size()));
          if (id == o.colourOfId.size()) {
            if (o.colourOfId.size() == kMaxColours) {
              o.tooManyColours = true;
              break;
            }
            o.colourOfId.push_back({c32, i});
          }
          // Digits missing from a short progress string read as not painted.
          const bool painted = i < progressDigits && o.progress[i] != '0';
          Opening::Colour& colour = o.colourOfId[id];
          colour.first = std::min(colour.first, i);
          ++colour.tiles;
          colour.painted += painted;
          const Color32 gray = o.pic.GrayAt(x, y, c32);
          m.number[i] = static_cast<uint16_t>(id);
          m.status[i] = painted ? TileModel::kPainted : 0;
          // A painted tile's main texel is its number's colour, which is this pixel's.
          texels.Tile(texelRow + x, c32, gray, painted, key == o.firstKey);
          if (!m.dense) {
            const size_t cell = static_cast<size_t>(x) * size + y;
            m.cellOf[i] = static_cast<uint32_t>(cell);
            m.indexOf[cell] = static_cast<int32_t>(i);
          }
        }
      }
      if (!o.tooManyColours) texels.Block(bx, by, xEnd, yEnd);
    }
  }
  m.count = o.tooManyColours ? 0 : o.paintable;
  // The scan wrote level 0 of main, cover and highlight (number 1's unpainted tiles,
  // so none when all are painted).
  texels.Finish(m.count > 0);
}

void Board::NumberColours(Opening& o) {
  TileModel& m = MutableModel();
  std::vector<uint32_t> order(o.colourOfId.size());
  for (uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return o.colourOfId[a].first < o.colourOfId[b].first; });
  o.numberOfId.resize(order.size());
  o.tilesOf.assign(order.size() + 1, 0);
  o.unpaintedOf.assign(order.size() + 1, 0);
  for (size_t k = 0; k < order.size(); ++k) {
    const Opening::Colour& c = o.colourOfId[order[k]];
    o.numberOfId[order[k]] = static_cast<uint16_t>(k + 1);
    colors.push_back(c.c.ToColor());
    o.tilesOf[k + 1] = c.tiles;
    o.unpaintedOf[k + 1] = c.tiles - c.painted;
  }
  if (o.tooManyColours) {
    // Numbers are 16 bits, and no palette bar shows more anyway.
    Log::Error("Board: picture '" + GameState::libraryItemName + "' has more than " + std::to_string(kMaxColours) +
               " colours; nothing to paint");
    m.Clear();
    m.size = size;
    colors.clear();
    o.tilesOf.assign(1, 0);
    o.unpaintedOf.assign(1, 0);
    o.numberOfId.clear();  // no number left to look up in the lists below
  }
  if (o.progress.size() > m.count)
    for (size_t k = m.count; k < o.progress.size(); ++k) extraDigits_.push_back(o.progress[k] == '0' ? '0' : '1');
}

// The per-number lists: a counting sort of the tiles by number, index order kept, in
// the same pass that turns the provisional ids into numbers.
void Board::ListTilesByNumber(Opening& o) {
  TileModel& m = MutableModel();
  m.numberStart.assign(o.tilesOf.size() + 1, 0);
  for (size_t k = 0; k < o.tilesOf.size(); ++k) m.numberStart[k + 1] = m.numberStart[k] + o.tilesOf[k];
  m.numberTiles.resize(m.count);
  std::vector<uint32_t> fill(o.numberOfId.size());
  for (size_t id = 0; id < fill.size(); ++id) fill[id] = m.numberStart[o.numberOfId[id]];
  for (size_t i = 0; i < m.count; ++i) {
    const uint16_t id = m.number[i];
    m.number[i] = o.numberOfId[id];
    m.numberTiles[fill[id]++] = static_cast<int32_t>(i);
  }
}

void Board::CountTilesLeft(Opening& o) {
  paintedCount_ = 0;
  unpaintedCount_ = 0;
  for (size_t k = 1; k < o.unpaintedOf.size(); ++k) {
    unpaintedCount_ += o.unpaintedOf[k];
    paintedCount_ += o.tilesOf[k] - o.unpaintedOf[k];
    if (o.unpaintedOf[k] > 0) numTiles.emplace_hint(numTiles.end(), static_cast<int>(k), o.unpaintedOf[k]);
  }
}

// The scan wrote main, cover and highlight; the error layer opens clear.
void Board::OpenLayers(Opening& o) {
  highlighted_ = o.unpaintedOf.size() > 1 && o.unpaintedOf[1] > 0 ? 1 : 0;
  mainObject = CreateLayer(0, "Main Tiles", 0, mainTileSizeCoef, true);
  coverObject = CreateLayer(1, "Cover Tiles", 1, coverTileSizeCoef, true);
  highlightObject = CreateLayer(2, "Highlight Tiles", 2, coverTileSizeCoef, true);
  errorObject = CreateLayer(3, "Error Tiles", 4, mainTileSizeCoef, false);
  numbersShown_ = false;  // as the whole-picture zoom has them
  ++changes_;
}

// The palette, the board's place and the cameras' limits; then the highlight moves to
// the number the palette selects.
void Board::FrameBoard() {
  const int selected = GetSelectedNumber();
  BottomInfo info = GetBottomInfo();
  LoadPalette();

  FreeArea f = ComputeFreeArea(info);
  FitClosestZoom();
  boardSize = Tile::size * size;
  transform().SetPosition({-boardSize / 2, -boardSize / 2, 0});
  minX = minY = -boardSize / 2;
  maxX = maxY = boardSize / 2;
  maxOrthographicSize = ComputeMaxOrthographicSize(f);
  SetCameraLimits(f);
  if (boardCam) boardCam->orthographicSize = maxOrthographicSize;
  if (fixedCam) fixedCam->orthographicSize = maxOrthographicSize;

  if (selected != highlighted_)
    Highlight(selected);
  else
    ++changes_;  // the scan lit it
}

void Board::LoadCompleteGame() {
  Picture pic = ReadPicture(colorImage, grayImage, GameState::libraryItemName);
  size = pic.size;
  std::unordered_map<uint32_t, int> seen;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      Color32 c = pic.ColorAt(x, y);
      if (pic.Skipped(c)) continue;
      if (seen.try_emplace(c.Packed(), 0).second) colors.push_back(c.ToColor());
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
    const Vec2 at = FinishedPictureCamera(f, maxOrthographicSize);
    boardCam->transform().SetPosition({at.x, at.y, boardCam->transform().position().z});
  }
  if (fixedCam) fixedCam->orthographicSize = maxOrthographicSize;
  if (mainCam) mainCam->SetEnabled(false);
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
  ResetProgressBits();
  progressDirty_ = false;
  paintedCount_ = unpaintedCount_ = 0;
  ++changes_;
  highlighted_ = 0;
  hasTilePainted = false;
  loaded_ = false;
  numbersShown_ = false;
}

}  // namespace tesserae
