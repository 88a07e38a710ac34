// The painting board: model and controller of the painting screen. Each time its
// object becomes active it turns GameState's picture pair into tiles (one a
// paintable pixel), a palette and four layers, restores saved progress and sets
// the camera limits; then it paints, saves and completes the picture.
//
// Tiles live in a TileModel (arrays keyed by tile index, kept by the TilePooler);
// `Tile` is a view of one. Painted, errored and highlighted are a status byte and the
// selected number, so a paint is constant time: no list is searched or shifted. The
// pointer reaches a tile through the picture's grid (the board is the world pointer
// target), and a paint rewrites one texel (and the O(log) texels above it in the
// mip levels) of each layer it touches. Layers draw by level of detail (BoardLayer);
// the board draws the tile numbers itself, for the tiles in view only.
// Cost: about 9 bytes a tile for the model (17 when some pixels make no tile) and
// 26.7 for the four layers' textures and the highlight's mask with their levels.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board/bottom_info.h"
#include "board/highlight_style.h"
#include "board/tile.h"
#include "board/tile_model.h"
#include "board/time_lapse_recording.h"
#include "engine/bit_string.h"
#include "engine/component.h"
#include "engine/draw_source.h"
#include "engine/job_runner.h"
#include "engine/math.h"
#include "engine/mip_texture.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class BottomButtons;
class Camera;
class FillTool;
class GameObject;
class MainCamera;
class NumberPicker;
class BoardLayer;
struct Material;
class Slider;
class Texture;
class TilePooler;
class Transform;

class Board : public Component, public IWorldPointerTarget, public IDrawSource {
 public:
  Board();
  ~Board() override;

  static Board* instance;

  // The picture (GameState's sprites' textures), read pixel by pixel.
  std::shared_ptr<Texture> colorImage;
  std::shared_ptr<Texture> grayImage;
  // Scene references and settings.
  std::shared_ptr<Material> material;       // all four layers
  Color backColor{0.80f, 0.80f, 0.82f, 1};  // RGBA, 0..1
  Camera* boardCam = nullptr;
  Camera* fixedCam = nullptr;
  Slider* slider = nullptr;
  BottomButtons* bottomButtons = nullptr;
  GameObject* eventHandler = nullptr;  // the drag surface
  MainCamera* mainCam = nullptr;
  TilePooler* tilePooler = nullptr;
  GameObject* completeArt = nullptr;     // with a SpriteRenderer
  FillTool* fillTool = nullptr;          // the fill toggle: it takes taps while it is on
  NumberPicker* numberPicker = nullptr;  // the picker toggle: it takes the next tap while on
  Transform* mainCanvasTr = nullptr;
  Transform* topTr = nullptr;
  // Camera clamp limits, world units.
  float minX = 0, maxX = 0, minY = 0, maxY = 0;

  // The open picture's tiles, by index: size(), [i], and a range of Tile views.
  class TileList {
   public:
    class Iterator {
     public:
      Iterator(const Board* b, int32_t i) : b_(b), i_(i) {}
      Tile operator*() const { return {const_cast<Board*>(b_), i_}; }
      Iterator& operator++() {
        ++i_;
        return *this;
      }
      bool operator!=(const Iterator& o) const { return i_ != o.i_; }

     private:
      const Board* b_;
      int32_t i_;
    };
    explicit TileList(const Board* b) : b_(b) {}
    size_t size() const;
    bool empty() const { return size() == 0; }
    Tile operator[](size_t i) const { return {const_cast<Board*>(b_), static_cast<int32_t>(i)}; }
    Iterator begin() const { return {b_, 0}; }
    Iterator end() const { return {b_, static_cast<int32_t>(size())}; }

   private:
    const Board* b_;
  };
  TileList tiles() const { return TileList(this); }
  std::map<int, int> numTiles;          // number -> unpainted tiles of it
  int size = 0;                         // picture edge, in tiles (a tile a pixel)
  float boardSize = 0;                  // picture edge, world units
  float markedOrthographicSize = 2.6f;  // world units: numbers show only below this camera size
  float minOrthographicSize = 0.8f;     // world units (camera half-height): closest zoom
  // At the closest zoom a tile is at least this big on any screen: a short screen (a
  // landscape phone) gets a closer zoom than minOrthographicSize as set.
  static constexpr float closestTileCssPx = 40;
  float maxOrthographicSize = 0;  // world units: whole picture, computed on load
  bool hasTilePainted = false;    // a correct paint since enabling
  std::string progressPrefKey;
  std::string itemStatusPrefKey;
  std::vector<Color> colors;  // entry k - 1 is number k's colour
  // Entry k - 1: number k's unpainted tiles show its pattern faintly under the number
  // while numbers show (PatternView decides which). Set through SetPatterned, so the
  // numbers are drawn again.
  const std::vector<bool>& patterned() const { return patterned_; }
  void SetPatterned(std::vector<bool> patterned);
  static constexpr Color patternInk{0, 0, 0, 0.16f};
  GameObject* mainObject = nullptr;
  GameObject* coverObject = nullptr;
  GameObject* highlightObject = nullptr;
  GameObject* errorObject = nullptr;
  BoardLayer* mainLayer = nullptr;  // the layers' renderers, on the objects above
  BoardLayer* coverLayer = nullptr;
  BoardLayer* highlightLayer = nullptr;
  BoardLayer* errorLayer = nullptr;
  // Lists made on demand (a walk over the tiles; for tools and tests), in index order.
  std::vector<Tile> PaintedTiles() const;
  std::vector<Tile> NotPaintedTiles() const;
  std::vector<Tile> HighlightedTiles() const;  // unpainted tiles of the highlighted number
  std::vector<Tile> ErrorTiles() const;        // in the order they went wrong
  size_t PaintedCount() const { return paintedCount_; }
  size_t ErrorCount() const { return errors_.size(); }
  size_t UnpaintedCount() const { return unpaintedCount_; }
  size_t HighlightedCount() const { return UnpaintedOf(highlighted_); }
  int HighlightedNumber() const { return highlighted_; }
  // The progress digits as saved: by index 0 not painted, 1 painted, then any extra
  // digits a longer saved string had.
  std::vector<int> TileStatus() const;
  std::vector<std::string> myWorkItem;
  // The open picture's correct paints in order, kept beside the snapshot.
  TimeLapseRecording timeLapse;
  // Painted tiles over all tiles, 0 to 1 (1 for a finished picture).
  float ProgressFraction() const;
  // The highlight of one tile for the current zoom: a tint of its unpainted look.
  Color HighlightColorOf(int index) const;
  bool isGameComplete = false;
  bool vibrationEnabled = false;
  float zoom = -1;                         // a fraction: 0 whole picture .. 1 closest; -1 right after enabling
  float lastVibrateTime = -2147483648.0f;  // game seconds

  static constexpr float mainTileSizeCoef = 1.0f;      // quad edge over tile edge
  static constexpr float coverTileSizeCoef = 0.95f;    // quad edge over tile edge
  static constexpr float grayLighten = 0.3f;           // of the way from grey to white
  static constexpr float vibrateInterval = 0.2f;       // game seconds between error buzzes
  static constexpr float numberZoomThreshold = 0.15f;  // zoom fraction
  static constexpr float completeZoomSeconds = 0.3f;   // game seconds
  static constexpr float winSoundDelay = 0.15f;        // game seconds

  // Loading (run on every activation; also called directly to restart a picture).
  // Without `showAds`, no advert comes with it (the board opening again by itself).
  void RunEnablingRoutine(bool showAds = true);
  void LoadUncompleteGame();
  BottomInfo GetBottomInfo() const;
  void AddUnpaintedTile(const Tile& tile);
  const TileModel& model() const { return *model_; }
  Color ColorOfNumber(int number) const;
  // A grey pixel as the cover shows it at the whole-picture zoom: 30 % toward white.
  static Color Lighten(Color32 gray);
  // The numbers are switched on for the zoom (painted tiles still hide theirs).
  bool NumbersShown() const { return numbersShown_; }
  std::vector<int> GetCompletePainting() const;
  // Smallest number with unpainted tiles left, or -1 when every number is done.
  int GetSelectedNumber() const;
  // Tears the board down: tiles back to the pool, palette emptied, layers destroyed.
  void ResetVariables();
  // Lays the open picture out again for the screen as it is now (a resized window, a
  // new pixel density): the palette bar, the camera's limits and whole-picture size.
  // The zoom fraction, the selected number and the palette page stay.
  void Relayout();

  // Layers.
  // A layer object under the board with its renderer and the texture of that kind kept
  // from the last picture: built from the model, or as it is when `built` (the open's
  // scan wrote it).
  GameObject* CreateLayer(int kind, const char* name, int sortingOrder, float tileSizeCoef, bool built = false);
  // Bumped by every paint, error and highlight change: what the layers draw changed.
  uint64_t ChangeCount() const { return changes_; }
  // The layers' textures, every level, in bytes.
  size_t LayerBytes() const;
  void ZoomUpdate();

  // Painting.
  // A correct paint of tile `index` / a wrong one with `number`.
  void PaintTile(int index);
  // PaintTile for each in turn (a fill's region, in fill order).
  void PaintTiles(std::span<const int32_t> indices);
  // The layers of painted tile `index`: its colour on the main layer, no cover, out of
  // the highlight.
  void ShowPainted(int index);
  // Many tiles at once, all painted with `number`, given as runs of a picture row: a
  // fill's frame on the main and cover layers / the fill's region out of the highlight.
  void ShowFilled(std::span<const MipTexture::Run> runs, int number);
  void UnHighlightFilled(std::span<const MipTexture::Run> runs, int number);
  // While set, PaintTile leaves the main, cover and highlight layers to its caller: a
  // fill paints a whole region at once, takes it out of the highlight and shows it
  // spreading (ShowFilled).
  bool layersHeld = false;
  void PaintErrorTile(int index, int number);
  void VibrateOnError();
  void Highlight(int number);
  // The highlight's texels are still being written, a share a frame, after the paint
  // that finished a number moved it.
  bool HighlightMoving() const;
  void UnHighlight(int index);
  void CompletePainting(int index);
  // The completion zoom-out tween's callback.
  void OnUpdateValue(float value);

  // Progress.
  // Saves everything at once: the progress and the recording synced now, the snapshot
  // made and written beside the game (SavingSnapshot), from the tiles as they are now.
  void SaveProgress();
  // A snapshot is being made or written.
  bool SavingSnapshot() const { return snapshots_.busy(); }
  // Main thread, once a frame (the board's own Update, and the home screen's while the
  // board is away): hands on the snapshots written.
  void PollSnapshots() { snapshots_.Poll(); }
  // Waits for the snapshots under way: for a pause or a quit, where frames may stop.
  void FinishSnapshots() { snapshots_.RunToEnd(); }
  // Told on the main thread when the snapshot of a picture (by name) is on disk.
  std::function<void(const std::string& pictureName)> onSnapshotWritten;
  // Hands the painted tiles to the store (committed at the end of the frame) and
  // flushes the recording; paints are kept this way within a second.
  // With `sync`, the recording is synced to disk too (the store's Save() syncs).
  void CommitProgress(bool sync = false);
  // A commit of painted tiles is this many seconds (game or wall time, whichever
  // comes first) behind the first paint it holds, at most.
  float progressCommitSeconds = 1.0f;
  void DeleteProgress();
  void UpdateMywork();
  void SavePaintingImage();
  void LoadCompleteGame();

  // The tile of pixel (x, y) (row 0 at the bottom), or no tile.
  Tile TileAt(int x, int y) const;
  // A tile that went down and may turn into a hold: its per-frame check runs.
  struct Hold {
    int32_t index;
    float downTime;  // game seconds of the last press
  };
  void StartHold(int index, float now);
  const Hold* HoldOf(int index) const;
  const std::vector<Hold>& holdingTiles() const { return holding_; }
  // Memory the model holds for the open picture: the tile arrays, the error list and
  // the progress digits (not the layers), in bytes.
  size_t ModelBytes() const;
  // Highlight fraction for the current zoom: 0 up to zoom 0.3, 1 at zoom 1.
  float HighlightFraction() const;
  Color HighlightColor() const;

  // IWorldPointerTarget: cells are tile indices.
  const Camera* PointerCamera() const override { return boardCam; }
  int HitTest(Vec2 worldPoint) const override;
  void OnWorldPointerDown(int cell) override;
  void OnWorldPointerOver(int cell) override;
  void CellsBetween(Vec2 fromWorld, Vec2 toWorld, std::vector<int>& out) const override;
  void OnWorldPointerUpAsButton(int cell) override;

  // IDrawSource: the numbers of the unpainted tiles in view, while they are shown.
  int DrawSortingOrder() const override;
  void AppendDraw(DrawListBuilder& builder, const Camera& camera, Rect worldView) override;
  uint64_t DrawVersion(const DrawListBuilder& builder) const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;

 private:
  // The item status values saved under itemStatusPrefKey.
  static constexpr const char* kComplete = "complete";
  static constexpr const char* kPainting = "painting";
  // Said when the picture open here was finished or started again in another window.
  static constexpr const char* kFinishedElsewhere = "This picture was finished in another window";
  static constexpr const char* kStartedElsewhere = "This picture was started again in another window";
  static constexpr float kElsewhereToastSeconds = 3.0f;

  // The last tile is painted: the picture is complete.
  void Complete();
  // Highlight; `spread`: the highlight layer's texels a share a frame.
  void MoveHighlight(int number, bool spread);
  // The steps of LoadUncompleteGame, in order, handing on what the scan found.
  struct Opening;
  void CountColumnTiles(Opening& o);
  void AcquireModel(Opening& o);
  void ScanTiles(Opening& o);
  void NumberColours(Opening& o);
  void ListTilesByNumber(Opening& o);
  void CountTilesLeft(Opening& o);
  void OpenLayers(Opening& o);
  void FrameBoard();
  // minOrthographicSize as set, or closer where the screen is too short for a tile of
  // closestTileCssPx there.
  void FitClosestZoom();
  // Canvas-unit figures of the free area between the top bar and the palette: the
  // canvas W × H, the top bar T, the palette's height P at the bottom or width S at
  // the side, the free height A and width F, and the margins D above and below and
  // Dh left and right of the largest square in it.
  struct FreeArea {
    float W, H, T, P, S, A, F, D, Dh;
  };
  FreeArea ComputeFreeArea(const BottomInfo& info) const;
  float ComputeMaxOrthographicSize(const FreeArea& f) const;
  void SetCameraLimits(const FreeArea& f);
  // Where the camera frames a finished picture (centred on the world origin) in the
  // free area at camera size `s`.
  Vec2 FinishedPictureCamera(const FreeArea& f, float s) const;
  void LoadPalette();
  // Unpainted tiles of `number`.
  size_t UnpaintedOf(int number) const;
  void ApplyZoomFollow();
  void RunHoldingChecks();
  Tile TileOfCell(int cell) const;
  TileModel& MutableModel() { return *model_; }
  bool Loaded() const { return model_->count > 0; }

  TileModel emptyModel_;             // the model when there is no pool
  TileModel* model_ = &emptyModel_;  // the pool's while a picture is open
  std::vector<int32_t> errors_;      // errored tiles, in the order they went wrong
  std::vector<bool> patterned_;
  std::vector<Hold> holding_;
  std::string extraDigits_;      // progress digits beyond the tiles, kept for the save
  BitString progressBits_;       // the progress digits, kept up to date by every paint
  BitChanges progressChanges_;   // the words of progressBits_ painted since the last commit
  bool progressHanded_ = false;  // the store has progressBits_ as of the last commit
  // Another window on the same data folder: the progress key's last deletion as of this
  // open (a newer one: the picture was finished or started again there), and the
  // store's news of the progress and status keys as last looked at.
  uint64_t progressEnd_ = 0;
  long progressHeard_ = 0;
  bool recordPaints_ = true;  // off while another window's paints are shown: they are in its recording
  bool EndedElsewhere() const;
  void TakeOthersPaints();
  long ProgressHeard() const;
  void ResetProgressBits(BitString bits = {});
  JobRunner snapshots_;  // the snapshots being made, in the order they were saved
  bool progressDirty_ = false;
  double dirtySince_ = 0;                                 // game seconds of the first paint not committed
  std::chrono::steady_clock::time_point dirtySinceWall_;  // the same, by the wall
  size_t paintedCount_ = 0;
  size_t unpaintedCount_ = 0;
  int highlighted_ = 0;                           // the number the highlight layer shows; 0 none
  mutable HighlightStyle::Table highlightTints_;  // made on first use at each zoom
  mutable float highlightTintsZoom_ = -2;
  mutable ColorVisionMode highlightTintsVision_ = ColorVisionMode::Normal;
  bool loaded_ = false;        // tiles or layers of a load are out
  bool numbersShown_ = false;  // as of the last ZoomUpdate
  uint64_t changes_ = 0;
  // The layers' textures between openings, so a picture of the same size opens into
  // the memory of the last one.
  MipTexture spareTextures_[4];
  MipTexture spareMask_;
  std::vector<uint32_t> scanColumns_;  // the open's per-column tile counters
  bool registered_ = false;
  long laidOutScreen_ = 0;
  float setMinOrthographicSize_ =
      -1;  // minOrthographicSize as the scene set it  // World::screenChanges() as of the last layout
};

}  // namespace tesserae
