// The create screen: a photo from the gallery moved and zoomed under a square frame,
// cut to the frame, scaled down to the puzzle grid the slider sets, with a grey
// preview; Apply turns the result into a stored puzzle and opens it on the board.
//
// Frame space: origin at the frame's lower-left corner, frameSize units a side; at
// zoom 1 one unit is one pixel of the resized photo. The photo's rect has its anchors
// and pivot at its lower-left corner, so its anchoredPosition is that corner in frame
// space. Pixel arrays are bottom row first, as textures are.
//
// Lives on the create screen's panel, after the ImageDragger that moves the photo:
// both hear each drag, the dragger first, so a rebuild sees the moved photo.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "create/puzzle_maker.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/event_system.h"
#include "library/create_screen.h"
#include "services/color_vision.h"

namespace tesserae {

class Button;
class Image;
class Slider;
class Text;
class Transform;

class CreateManager : public Component, public IDragHandler, public CreateScreen {
 public:
  struct Size {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const Size&) const = default;
  };

  static constexpr int frameSize = 200;
  static constexpr float kMinScale = 1;
  static constexpr float kMaxScale = 3;
  static constexpr float kZoomStep = 0.2f;
  // The frame-space point a zoom grows or shrinks the photo about.
  static constexpr float kZoomCentre = 150;
  static constexpr float kToastSeconds = 1.5f;
  static constexpr const char* kPickTitle = "Select a PNG image";
  static constexpr const char* kPickMimeType = "image/png";
  static constexpr const char* kLastCreateKey = "last_create_item";
  static constexpr const char* kMyCreateKey = "mycreate_items";
  static constexpr const char* kLoadFailedMessage = "Couldn't load texture";
  static constexpr const char* kSaveFailedMessage = "Couldn't save the picture";
  // The player's last choices, kept as settings.
  static constexpr const char* kStyleKey = "create_style";      // 0 Classic, 1 Smooth
  static constexpr const char* kColoursKey = "create_colours";  // Smooth's palette size
  static constexpr const char* kDitherKey = "create_dither";    // 0 none, 1 ordered, 2 diffusion

  // Set in the scene.
  Image* image = nullptr;    // the photo, at native size under the frame
  Image* preview = nullptr;  // shows graySprite
  // The resized photo's pixels, originalWidth a row.
  std::vector<Color32> imageColors;
  // The resized photo; null while no photo is loaded (every handler checks it).
  std::shared_ptr<Texture> imageTexture;
  Button* applyButton = nullptr;         // interactable only while a photo is loaded
  float scale = 1;                       // 1 to 3 in steps of 0.2
  std::shared_ptr<Texture> testTexture;  // what Load opens; set in the scene
  Slider* slider = nullptr;              // the pixel size: its range is set in the scene
  int originalWidth = 0;
  // Rebuilt from imageColors on every drag, zoom and slider change. A rebuild drops
  // its references to the ones it replaces; whatever else still holds one (the
  // preview, a picture handed to the board) keeps it alive.
  std::shared_ptr<Texture> frameTexture;  // the crop under the frame
  std::shared_ptr<Texture> colorTexture;  // the crop at the puzzle's grid size
  std::shared_ptr<Texture> grayTexture;   // its grey, same size
  std::shared_ptr<Sprite> graySprite;
  std::vector<Color32> colorTextureColors;  // colorTexture's pixels; Apply merges them

  // The style and its settings: Classic (the plain greedy merge) until the player
  // picks another; remembered from the last choice.
  PuzzleSettings settings;
  // Set in the scene, all optional: the Smooth palette's size, and what the preview
  // card says about the puzzle.
  Slider* coloursSlider = nullptr;
  Text* coloursLabel = nullptr;
  Text* statsText = nullptr;
  Text* visionWarning = nullptr;  // ConfusableWarning's line; without one the stats carry it
  // Called whenever the settings change, so the scene can show them (which style is
  // chosen, which controls apply).
  std::function<void(const CreateManager&)> onSettingsShown;
  // The photo as picked, for Smooth's sampling, and the puzzle the last rebuild made:
  // what Apply stores (Classic's colours are merged by Apply itself, as before).
  PuzzleMaker::Source source;
  Puzzle puzzle;

  CreateManager();
  ~CreateManager() override;

  // The gallery pick of the create button: asks the world's file picker for one PNG,
  // then OnImagePicked with the answer. A pick answered after this component is gone
  // is ignored.
  void PickFromGallery(int maxSize) override;
  // The picked-image handler. Empty path: cancelled, nothing changes. A file that is
  // not a readable PNG (or that no photo can be made of) gets the toast
  // "Couldn't load texture" and the create list stays. Otherwise the create screen
  // is shown (which resets it) and the photo loaded.
  void OnImagePicked(const std::string& path, int maxSize);

  // Starts work on a new photo; false (logged, nothing changed) for a null or empty
  // texture or one too narrow to resize. The texture itself is not changed.
  bool LoadImage(const std::shared_ptr<Texture>& texture);
  void Load();
  void Zoom(bool isZoomIn);
  void OnDrag(PointerEventData& eventData) override;
  void OnSliderChanged();
  void UpdateTexture();
  void UpdateColorTexture();
  // Reads the remembered style and settings (done each time the screen is shown).
  void LoadSettings();
  // The style buttons, the colours slider and the dither button.
  void SetStyle(CreateStyle style);
  void OnColoursChanged();
  void SetDither(DitherMode mode);
  void CycleDither();
  // What the preview card says about a puzzle: its tiles, colours, isolated tiles and
  // painting time, and for Smooth the recommended colour count.
  static std::string DescribePuzzle(const PuzzleStats& stats, CreateStyle style);
  // The pairs of the puzzle's colours that `mode` sees alike (ColorVision's rule), and
  // the preview card's warning about them: empty for none, or for normal vision, where
  // the card's own look-alike count speaks.
  static std::vector<std::pair<int, int>> ConfusablePairs(const Puzzle& puzzle, ColorVisionMode mode);
  static std::string ConfusableWarning(const Puzzle& puzzle, ColorVisionMode mode);
  // The puzzle the screen makes of `photo` as it opens (zoom 1, the frame centred on
  // the long axis) at an n × n grid: the command-line maker's, so both agree.
  static Puzzle MakeFramed(const std::shared_ptr<const Texture>& photo, int n, const PuzzleSettings& settings);
  // The frame's crop of a photo of that size as the screen opens, in its pixels.
  static PhotoRect FramedCrop(Size photo);
  // The crop under the frame (in the resized photo's pixels) in the picked photo's.
  static PhotoRect PhotoCrop(int startColumn, int startRow, int side, Size resized, Size photo);
  // Moves the pivot without moving the rect on screen (the rect is shown at `scale`).
  void SetPivot(Transform* rectTransform, Vec2 pivot);
  static bool IsColorSimilar(Color32 color1, Color32 color2);
  void ResetVariables();
  // Merges the colours, writes "colorImage_cN.png" and "grayImage_cN.png", and only
  // once both are written records cN ("last_create_item", "mycreate_items"), puts the
  // pair into GameState and opens the board. A failed write leaves a toast
  // "Couldn't save the picture" and records nothing.
  void Apply();

  // Keeps the photo covering the frame (a drag or a zoom-out can uncover it).
  void ClampImagePosition();

  // The resized photo: the shorter side becomes frameSize, the other keeps the ratio.
  static Size ResizedSize(int width, int height);
  // Side of the square crop at a zoom: round(frameSize / scale).
  static int CropSize(float scale);
  // Side of the puzzle grid cut from a crop `cropSide` wide: the crop itself for a
  // divisor of 1, else truncate(cropSide / divisor), kept within 1 … cropSide.
  static int GridSize(int cropSide, float divisor);
  // The preview's grey of one pixel: transparent black stays so, any other colour is
  // an opaque grey of its luma.
  static Color32 Gray(Color32 color);
  // Reads a PNG or JPEG file (told apart by content) into a texture, shrunk to fit
  // maxSize × maxSize when maxSize is positive. Null, logged, when the file is
  // missing, not a regular file, too large, neither a PNG nor a JPEG, or broken.
  static std::shared_ptr<Texture> LoadPngTexture(const std::string& path, int maxSize);

 protected:
  void OnEnable() override;

 private:
  bool SavePicture(const std::string& name);
  void SaveSettings();
  void ShowSettings();
  void ShowStats();
  // The crop UpdateTexture last cut, in the resized photo's pixels.
  int cropColumn_ = 0, cropRow_ = 0;
  void ShowToast(const std::string& message) const;
  // Shared with the picker's callback, which checks it before touching this component.
  std::shared_ptr<bool> alive_;
};

}  // namespace tesserae
