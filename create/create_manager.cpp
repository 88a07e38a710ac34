/*
 * Turns a photo into a tile puzzle and stores it as a picture the board can open. A photo is
 * decoded, resized so its short side fills the square frame, cropped by zoom and drag, and reduced
 * to a grid of tiles in the Classic or Smooth style. The stages feed one another: LoadImage sets
 * the pixels, UpdateTexture cuts the crop, UpdateColorTexture builds the puzzle and its textures,
 * and Apply saves and hands over the last result. A change re-enters at the first stage it
 * affects, and the stages return early without a photo, so settings can change before one is
 * loaded.
 */
#include "create/create_manager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <span>
#include <unordered_set>

#include "create/color_merger.h"
#include "create/palette_builder.h"
#include "engine/data_folder.h"
#include "engine/file_picker.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/cutils.h"
#include "services/game_state.h"
#include "services/timer.h"
#include "services/toast.h"

namespace tesserae {

namespace {

// Nearest integer, halves to the even neighbour (the FPU's default mode), kept within
// int range so a wild value cannot overflow the cast.
int RoundHalfEven(float v) {
  // NaN compares false with both limits below and would reach the cast, so it becomes 0 here.
  // Ordinary halves go to the even side: 2.5 gives 2 and 3.5 gives 4.
  if (std::isnan(v)) return 0;
  const float r = std::nearbyint(v);
  // INT_MAX becomes 2147483648 as a float, one more than an int can hold, so the comparison has to
  // include equality.
  if (r >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (r <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(r);
}

void ShowSprite(Image* target, std::shared_ptr<Sprite> sprite) {
  if (!target) return;
  // An image without a sprite draws a plain quad; an empty slot shows nothing instead.
  target->SetEnabled(sprite != nullptr);
  // The move comes last because the null test above reads sprite, which is empty once moved from.
  target->sprite = std::move(sprite);
}

// LoadPngTexture compares a file's first bytes with these to choose the decoder.
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

// The picker's callback holds only a weak reference to this token, so the token's end tells a late
// answer that the manager is gone.
CreateManager::CreateManager() : alive_(std::make_shared<bool>(true)) {}

CreateManager::~CreateManager() = default;

// Enabling the screen reads the stored settings again and drops whatever photo was loaded, so a
// photo has to be given after the screen is enabled.
void CreateManager::OnEnable() {
  LoadSettings();
  ResetVariables();
}

// ---------------------------------------------------------------------------------
// Picking a photo

void CreateManager::PickFromGallery(int maxSize) {
  FilePicker* picker = world().services.filePicker;
  if (!picker) {
    Log::Warning("No gallery picker on this platform: there is no photo to create from");
    return;
  }
  // The callback captures a raw this, which may be used only after the token is found alive. A
  // strong copy would keep the token alive itself and the test could not fail.
  std::weak_ptr<bool> alive = alive_;
  picker->PickImage(kPickTitle, kPickMimeType, maxSize, [this, alive, maxSize](const std::string& path) {
    if (alive.expired()) {
      Log::Info("Image path: " + path + " (the create screen is gone; ignored)");
      return;
    }
    OnImagePicked(path, maxSize);
  });
  // A desktop asks no permission for its files.
  Log::Info("Permission result: Granted");
}

// Loads the photo before touching any screen, so a file that cannot be used ends in a toast with
// the current screen still up. An empty path means there is no photo and ends without a toast. The
// photo may go to the controller's manager rather than to this one.
void CreateManager::OnImagePicked(const std::string& path, int maxSize) {
  Log::Info("Image path: " + path);
  if (path.empty()) return;
  std::shared_ptr<Texture> texture = LoadPngTexture(path, maxSize);
  if (texture) {
    const Size resized = ResizedSize(texture->width(), texture->height());
    // LoadImage makes the same test, but only after the screens have been switched. A photo 10
    // wide and 1000 high, for example, would need a height of 100 frame sides.
    if (std::max(resized.width, resized.height) > Texture::kMaxSize) {
      Log::Error("Photo of " + std::to_string(texture->width()) + " x " + std::to_string(texture->height()) +
                 " is too narrow to frame");
      // Dropping the texture sends this case through the same exit as an unreadable file.
      texture.reset();
    }
  }
  if (!texture) {
    Log::Error("Couldn't load texture from " + path);
    ShowToast(kLoadFailedMessage);
    return;
  }

  GameController* controller = GameController::instance;
  GameObject* list = controller ? controller->createListItems : nullptr;
  GameObject* screen = controller && controller->createScreen ? controller->createScreen : gameObject();
  // The cast gives null when there is no such component or it is of another type; this manager
  // then takes the photo itself.
  auto* shown = controller ? dynamic_cast<CreateManager*>(controller->createManager) : nullptr;
  CreateManager* manager = shown ? shown : this;
  // Showing the screen resets it; one already on screen is reset here instead.
  const bool wasShown = manager->isActiveAndEnabled();
  if (list) list->SetActive(false);
  screen->SetActive(true);
  if (wasShown) manager->ResetVariables();
  // This has to come last: either way of resetting clears the photo and the pixels that LoadImage
  // sets.
  manager->LoadImage(texture);
}

// Reads PNG and JPEG alike: checks the file, loads it whole, picks a decoder from its first bytes
// and shrinks the result to maxSize. Each refusal goes through fail, which logs the reason and
// returns null.
std::shared_ptr<Texture> CreateManager::LoadPngTexture(const std::string& path, int maxSize) {
  auto fail = [&](const std::string& reason) -> std::shared_ptr<Texture> {
    Log::Error("Couldn't read photo " + path + ": " + reason);
    return nullptr;
  };
  namespace fs = std::filesystem;
  // With an error code these filesystem calls report a failure through ec instead of throwing.
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return fail("no such file");
  // A pipe or a device would block the frame or never end.
  if (!fs::is_regular_file(status)) return fail("not a regular file");
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  const uintmax_t size = fs::file_size(path, ec);
  if (ec) return fail(ec.message());
  if (size > ImageCodec::kMaxFileBytes) return fail("file of " + std::to_string(size) + " bytes is too large");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open the file");
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return fail("not enough memory to read it");
  }
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank after its size was taken gives fewer bytes than asked for; this cuts off
  // the zeros that the earlier resize left at the end.
  bytes.resize(static_cast<size_t>(in.gcount()));
  // Told apart by content, never by the name.
  const bool png =
      bytes.size() >= kPngSignature.size() && std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
  // The length is tested first, so the three indexes stay inside the buffer even for an empty
  // file.
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!png && !jpeg) return fail("not a PNG or JPEG file");
  ImageResult decoded = png ? ImageCodec::DecodePng(bytes) : ImageCodec::DecodeJpeg(bytes);
  if (!decoded) return fail(decoded.error);
  std::shared_ptr<Texture> texture = decoded.texture;
  const int longSide = std::max(texture->width(), texture->height());
  // A maxSize of zero or less means no limit. With 1000, a photo of 4000 x 2 gets f = 0.25 and
  // becomes 1000 x 1: its height truncates to 0 and is raised to 1.
  if (maxSize > 0 && longSide > maxSize) {
    const double f = static_cast<double>(maxSize) / longSide;
    const int w = std::max(1, static_cast<int>(texture->width() * f));
    const int h = std::max(1, static_cast<int>(texture->height() * f));
    texture = std::make_shared<Texture>(texture->ResizeNearest(w, h));
  }
  return texture;
}

// ---------------------------------------------------------------------------------
// The photo

CreateManager::Size CreateManager::ResizedSize(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  // The short side becomes exactly frameSize and the long side follows the ratio, so the picture
  // covers the frame both ways. A 300 x 450 photo comes out one frame side wide and one and a half
  // high; a square takes the last line and fills the frame exactly.
  if (width < height) return {frameSize, RoundHalfEven(frameSize * (static_cast<float>(height) / width))};
  return {RoundHalfEven(frameSize * (static_cast<float>(width) / height)), frameSize};
}

// Makes the photo the current one, or returns false with nothing changed when it is empty or too
// narrow. The position set below is worked out for scale 1, and scale is not touched here;
// ResetVariables is what puts it back to 1.
bool CreateManager::LoadImage(const std::shared_ptr<Texture>& texture) {
  if (!texture || texture->empty()) {
    Log::Error("CreateManager: no photo to load");
    return false;
  }
  const Size size = ResizedSize(texture->width(), texture->height());
  if (std::max(size.width, size.height) > Texture::kMaxSize) {
    Log::Error("CreateManager: a photo of " + std::to_string(texture->width()) + " x " +
               std::to_string(texture->height()) + " is too narrow to frame");
    return false;
  }
  // A resized copy: the caller's texture (the scene's test picture, say) stays as it is.
  imageTexture = std::make_shared<Texture>(texture->ResizeNearest(size.width, size.height));
  // Smooth samples the photo itself, not the resized copy the frame shows.
  source = PuzzleMaker::Source::Of(texture);
  if (applyButton) applyButton->interactable = true;
  // originalWidth and imageColors describe the same pixels and must change together: UpdateTexture
  // gets the height by dividing one by the other.
  originalWidth = imageTexture->width();
  imageColors = imageTexture->GetPixels32();
  if (image) {
    ShowSprite(image, Sprite::Create(imageTexture));
    image->SetNativeSize();
    // Truncating halves: an overflow of -67 is placed at -33.
    Transform& t = image->transform();
    // Only the long axis overhangs the frame; the short one fits it exactly and stays at 0.
    if (size.width < size.height)
      t.anchoredPosition = {0, static_cast<float>((frameSize - size.height) / 2)};
    else
      t.anchoredPosition = {static_cast<float>((frameSize - size.width) / 2), 0};
  }
  UpdateTexture();
  return true;
}

// A missing testTexture is refused and logged by LoadImage.
void CreateManager::Load() { LoadImage(testTexture); }

// Steps the scale while the picture point at the frame's centre stays put: the pivot moves to that
// point, the scale changes about it, and the pivot returns to the corner. A step that starts at or
// beyond its limit is ignored.
void CreateManager::Zoom(bool isZoomIn) {
  if (!imageTexture) return;
  if (isZoomIn && scale >= kMaxScale) return;
  if (!isZoomIn && scale <= kMinScale) return;
  Transform* photo = image ? &image->transform() : nullptr;
  if (photo) {
    const Vec2 p = photo->anchoredPosition;
    const float w = static_cast<float>(imageTexture->width()), h = static_cast<float>(imageTexture->height());
    // The pivot is a fraction of the scaled picture. If the centre were 100, a picture 300 wide at
    // scale 1 and position -50 would get (100 + 50) / 300 = 0.5.
    SetPivot(photo, {(kZoomCentre - p.x) / (scale * w), (kZoomCentre - p.y) / (scale * h)});
  }
  // The step sits between the two SetPivot calls on purpose: SetPivot reads this member, so the
  // first call must see the old scale and the second the new one.
  scale += isZoomIn ? kZoomStep : -kZoomStep;
  if (photo) {
    photo->SetLocalScale({scale, scale, 1});
    // UpdateTexture and ClampImagePosition read anchoredPosition as the place of the picture's
    // lower left corner, which holds only with the pivot back at 0, 0.
    SetPivot(photo, {0, 0});
  }
  // Growing about a point inside the frame keeps it covered; shrinking may not.
  if (!isZoomIn) ClampImagePosition();
  // The photo may be reset before the scheduled call runs, so it is tested again inside.
  Timer::Schedule(this, 0, [this] {
    if (imageTexture) UpdateTexture();
  });
}

// Changes the pivot without moving the drawn picture, by shifting the position the same distance.
// For a width of 300 at scale 2, going from 0 to 0.5 gives a delta of 600 x -0.5 = -300, so the
// position grows by 300 and the left edge stays where it was. The transform's own scale must match
// the member.
void CreateManager::SetPivot(Transform* rectTransform, Vec2 pivot) {
  if (!rectTransform) return;
  const Rect r = rectTransform->rect();
  const Vec2 size{r.width * scale, r.height * scale};
  const Vec2 delta = size * (rectTransform->pivot - pivot);
  rectTransform->pivot = pivot;
  rectTransform->anchoredPosition = rectTransform->anchoredPosition - delta;
}

// Keeps the picture covering the whole frame. With a frame side of 400 and a scaled width of 600,
// x may run from -200 to 0: 30 becomes 0 and -250 becomes -200.
void CreateManager::ClampImagePosition() {
  if (!image || !imageTexture) return;
  Transform& t = image->transform();
  const float w = static_cast<float>(imageTexture->width()) * scale;
  const float h = static_cast<float>(imageTexture->height()) * scale;
  const float side = static_cast<float>(frameSize);
  Vec2 p = t.anchoredPosition;
  // The inner min matters when rounding leaves the picture slightly narrower than the frame: side
  // - w would then be above 0, and std::clamp is undefined when its lower limit exceeds the upper.
  p.x = std::clamp(p.x, std::min(0.0f, side - w), 0.0f);
  p.y = std::clamp(p.y, std::min(0.0f, side - h), 0.0f);
  t.anchoredPosition = p;
}

// Takes the position as it stands and does not move the picture by the pointer itself. Clamping
// comes first so that the crop is cut from what the frame ends up showing.
void CreateManager::OnDrag(PointerEventData& /*eventData*/) {
  if (!imageTexture) return;
  ClampImagePosition();
  UpdateTexture();
}

// The slider changes only the number of tiles, so the crop is kept and just the puzzle is rebuilt.
void CreateManager::OnSliderChanged() {
  if (!imageTexture) return;
  UpdateColorTexture();
}

// ---------------------------------------------------------------------------------
// Rebuilds

int CreateManager::CropSize(float scale) { return RoundHalfEven(static_cast<float>(frameSize) / scale); }

// Cuts out the square that the frame shows. Dividing by the scale turns frame units into pixels of
// the resized photo: with a frame side of 400, scale 2 and position (-100, -60), the crop is 200
// pixels a side and starts at column 50, row 30.
void CreateManager::UpdateTexture() {
  // At least one full row is required, so height is 1 or more and the limits of the clamps below
  // stay in order.
  if (!imageTexture || originalWidth <= 0 || imageColors.size() < static_cast<size_t>(originalWidth)) return;
  const int width = originalWidth;
  const int height = static_cast<int>(imageColors.size() / static_cast<size_t>(width));
  const int s = std::clamp(CropSize(scale), 1, std::min(width, height));
  const Vec2 p = image ? image->transform().anchoredPosition : Vec2{};
  // The position is kept covering the frame, so this only catches a rounding at the edge.
  const int startRow = std::clamp(RoundHalfEven(-p.y / scale), 0, height - s);
  const int startColumn = std::clamp(RoundHalfEven(-p.x / scale), 0, width - s);

  std::vector<Color32> crop(static_cast<size_t>(s) * static_cast<size_t>(s));
  for (int r = 0; r < s; ++r) {
    // The clamps above keep startRow + s within the height and startColumn + s within the width,
    // so each row is one copy that stays inside imageColors.
    const Color32* from = imageColors.data() + static_cast<size_t>(startRow + r) * width + startColumn;
    std::memcpy(crop.data() + static_cast<size_t>(r) * s, from, static_cast<size_t>(s) * sizeof(Color32));
  }
  frameTexture = Texture::FromPixels(s, s, std::move(crop));
  // Smooth needs the corner as well as the pixels: UpdateColorTexture maps it back onto the
  // original photo, also when only the slider or a setting has changed.
  cropColumn_ = startColumn;
  cropRow_ = startRow;
  UpdateColorTexture();
}

// Gives the tiles along one side, truncated and kept between 1 and the crop's side. A side of 200
// divided by 3 gives 66, by 500 gives 1, and by 0.5 gives 200, since a tile is not made smaller
// than a crop pixel.
int CreateManager::GridSize(int cropSide, float divisor) {
  if (cropSide <= 0) return 0;
  // The negated test also catches NaN, which together with zero and negative divisors means one
  // tile per pixel.
  if (divisor == 1 || !(divisor > 0)) return cropSide;
  const float n = static_cast<float>(cropSide) / divisor;
  if (!(n >= 1)) return 1;
  return std::min(cropSide, static_cast<int>(n));
}

// Weighs the channels by how bright they look: pure red gives 0.299 x 255 = 76.245, so 76.
// Transparent black stays clear, and any other colour comes out opaque whatever its alpha was.
Color32 CreateManager::Gray(Color32 c) {
  if (c == Color32{0, 0, 0, 0}) return c;
  const Color f = c.ToColor();
  const int v = RoundHalfEven((0.299f * f.r + 0.587f * f.g + 0.114f * f.b) * 255.0f);
  const auto g = static_cast<uint8_t>(v & 0xff);
  return {g, g, g, 255};
}

// Rebuilds the puzzle, both textures and the preview from the last crop. In Classic, colorTexture
// keeps the unmerged colours while puzzle already holds the merged result; Apply does the merge on
// the texture's own pixels.
void CreateManager::UpdateColorTexture() {
  if (!frameTexture) return;
  // The slider runs backwards, so that its high end gives the small divisor and the most tiles: on
  // a range of 2 to 10, a value of 10 divides by 2 and a value of 2 divides by 10.
  const float divisor = slider ? slider->minValue + slider->maxValue - slider->value() : 1.0f;
  const int n = GridSize(frameTexture->width(), divisor);
  if (settings.style == CreateStyle::Smooth && source.photo && imageTexture) {
    const PhotoRect crop =
        PhotoCrop(cropColumn_, cropRow_, frameTexture->width(), {imageTexture->width(), imageTexture->height()},
                  {source.photo->width(), source.photo->height()});
    puzzle = PuzzleMaker::MakeSmooth(source, crop, n, settings);
    colorTexture = Texture::FromPixels(puzzle.width, puzzle.height, puzzle.color);
    if (!colorTexture) return;
    colorTextureColors = puzzle.color;
    grayTexture = Texture::FromPixels(puzzle.width, puzzle.height, puzzle.gray);
  } else {
    if (n == frameTexture->width())
      colorTexture = std::make_shared<Texture>(*frameTexture);
    else
      colorTexture = std::make_shared<Texture>(frameTexture->ResizeNearest(n, n));
    // Apply merges this copy and checks its length against the texture, so it has to be renewed
    // whenever colorTexture is.
    colorTextureColors = colorTexture->GetPixels32();
    // What Apply's merge will make of it, for the preview card.
    puzzle = PuzzleMaker::MakeClassic(colorTextureColors, colorTexture->width());
    grayTexture = Texture::FromPixels(colorTexture->width(), colorTexture->height(), puzzle.gray);
  }
  if (grayTexture) grayTexture->filterMode = FilterMode::Point;  // crisp when enlarged
  graySprite = Sprite::Create(grayTexture);
  ShowSprite(preview, graySprite);
  ShowStats();
}

namespace {

// Where the frame cuts the resized photo as it opens: centred on the long axis, as
// LoadImage places it and UpdateTexture cuts it at zoom 1.
std::pair<int, int> FramedStart(CreateManager::Size resized) {
  // With a frame side of 400 and a height of 467, -67 / 2 truncates to -33, so the crop starts at
  // row 33, just as it does on the screen.
  const int side = CreateManager::frameSize;
  if (resized.width < resized.height) return {0, -((side - resized.height) / 2)};
  return {-((side - resized.width) / 2), 0};
}

}  // namespace

// Gives the part of the photo, in its own pixels, that the frame shows before any zoom or drag.
PhotoRect CreateManager::FramedCrop(Size photo) {
  const Size size = ResizedSize(photo.width, photo.height);
  const auto [column, row] = FramedStart(size);
  return PhotoCrop(column, row, frameSize, size, photo);
}

// Builds the puzzle that a freshly loaded photo would give at zoom 1 with n tiles a side, without
// using the screen. The settings are the parameter, not the member of that name. A missing photo,
// one too narrow to frame or an n below 1 gives an empty puzzle.
Puzzle CreateManager::MakeFramed(const std::shared_ptr<const Texture>& photo, int n, const PuzzleSettings& settings) {
  if (!photo || photo->empty() || n <= 0) return {};
  const Size size = ResizedSize(photo->width(), photo->height());
  if (std::max(size.width, size.height) > Texture::kMaxSize) return {};
  // The framed crop is frameSize pixels a side, so a finer grid would have more tiles than pixels.
  n = std::min(n, static_cast<int>(frameSize));
  if (settings.style == CreateStyle::Smooth)
    return PuzzleMaker::MakeSmooth(PuzzleMaker::Source::Of(photo), FramedCrop({photo->width(), photo->height()}), n,
                                   settings);
  const auto [startColumn, startRow] = FramedStart(size);
  const Texture resized = photo->ResizeNearest(size.width, size.height);
  std::vector<Color32> crop(static_cast<size_t>(frameSize) * frameSize);
  // The short side is exactly frameSize and the start on the long side is half the overhang, so
  // these reads stay inside the resized photo.
  for (int r = 0; r < frameSize; ++r)
    for (int c = 0; c < frameSize; ++c)
      crop[static_cast<size_t>(r) * frameSize + c] = resized.GetPixel32(startColumn + c, startRow + r);
  auto frame = Texture::FromPixels(frameSize, frameSize, std::move(crop));
  const Texture grid = n == frameSize ? *frame : frame->ResizeNearest(n, n);
  return PuzzleMaker::MakeClassic(grid.GetPixels32(), n);
}

// Maps a square of the resized photo onto the original. For an 800 x 1200 photo resized to 400 x
// 600, a side of 200 at (50, 100) becomes a side of 400 at (100, 200).
PhotoRect CreateManager::PhotoCrop(int startColumn, int startRow, int side, Size resized, Size photo) {
  if (resized.width <= 0 || resized.height <= 0 || photo.width <= 0 || photo.height <= 0) return {};
  // The product is taken in 64 bits because it can pass the int range before the division brings
  // it back down.
  auto map = [](int v, int from, int to) { return static_cast<int>(static_cast<int64_t>(v) * to / from); };
  // The side by the short sides' ratio, which the resize keeps exactly, so the crop
  // stays square; the corner by each axis' own.
  const bool portrait = resized.width < resized.height;
  const int length =
      std::max(1, portrait ? map(side, resized.width, photo.width) : map(side, resized.height, photo.height));
  // If length were larger than the photo, the upper limit would be negative; the max with 0 keeps
  // the clamp valid, and the return line then cuts the length to fit.
  const int x = std::clamp(map(startColumn, resized.width, photo.width), 0, std::max(0, photo.width - length));
  const int y = std::clamp(map(startRow, resized.height, photo.height), 0, std::max(0, photo.height - length));
  return {x, y, std::min(length, photo.width), std::min(length, photo.height)};
}

// ---------------------------------------------------------------------------------
// Style and settings

void CreateManager::LoadSettings() {
  // Any stored number but 1 means Classic, so a damaged preference cannot turn into a style that
  // does not exist. The colour count is clamped for the same reason.
  settings.style = PlayerPrefs::GetInt(kStyleKey, 0) == 1 ? CreateStyle::Smooth : CreateStyle::Classic;
  settings.colours = std::clamp(PlayerPrefs::GetInt(kColoursKey, PuzzleSettings{}.colours), PaletteBuilder::kMinColours,
                                PaletteBuilder::kMaxColours);
  // SaveSettings writes the enumerator's own number, so 1 and 2 here must agree with Ordered and
  // Diffusion; renumbering DitherMode would change what stored settings mean.
  const int dither = PlayerPrefs::GetInt(kDitherKey, 0);
  settings.dither = dither == 1 ? DitherMode::Ordered : dither == 2 ? DitherMode::Diffusion : DitherMode::None;
  ShowSettings();
}

void CreateManager::SaveSettings() {
  PlayerPrefs::SetInt(kStyleKey, static_cast<int>(settings.style));
  PlayerPrefs::SetInt(kColoursKey, settings.colours);
  PlayerPrefs::SetInt(kDitherKey, static_cast<int>(settings.dither));
  // A setting reaches the disk in the frame it changes.
  PlayerPrefs::Save();
}

void CreateManager::ShowSettings() {
  // Showing a stored value is not a change made by the player, so it should not come back through
  // OnColoursChanged.
  if (coloursSlider) coloursSlider->SetValueWithoutNotify(static_cast<float>(settings.colours));
  if (onSettingsShown) onSettingsShown(*this);
  ShowStats();
}

// Refreshes the labels from the puzzle built last. Without a photo the statistics and the warning
// are blanked, while the chosen colour count stays visible.
void CreateManager::ShowStats() {
  const bool smooth = settings.style == CreateStyle::Smooth;
  if (coloursLabel) {
    // Appended piece by piece: GCC 12 at -O3 sees a false overflow in "…" + string.
    std::string label = "Colours ";
    label += std::to_string(settings.colours);
    if (smooth && imageTexture && puzzle.stats.recommendedColours > 0) {
      label += " (recommended ";
      label += std::to_string(puzzle.stats.recommendedColours);
      label += ')';
    }
    coloursLabel->text = label;
  }
  const std::string warning = imageTexture ? ConfusableWarning(puzzle, ColorVision::Setting()) : std::string();
  if (visionWarning) visionWarning->text = warning;
  if (statsText) {
    statsText->text = imageTexture ? DescribePuzzle(puzzle.stats, settings.style) : std::string();
    // The warning shares the statistics' text only when it has no label of its own.
    if (!visionWarning && !warning.empty()) statsText->text += "\n" + warning;
  }
}

std::vector<std::pair<int, int>> CreateManager::ConfusablePairs(const Puzzle& puzzle, ColorVisionMode mode) {
  // The palette in order of first appearance: the tiles' colours (not clear, not white).
  std::vector<Color> palette;
  std::unordered_set<uint32_t> seen;
  for (Color32 c : puzzle.color) {
    if (c.a == 0 || (c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255)) continue;
    // The four bytes form one key, so (1, 2, 3, 255) becomes 0x010203FF and two colours that
    // differ only in alpha both count. Red is widened first because shifting a value of 128 or
    // more by 24 would not fit in an int.
    if (seen.insert(static_cast<uint32_t>(c.r) << 24 | c.g << 16 | c.b << 8 | c.a).second)
      palette.push_back(c.ToColor());
  }
  return ColorVision::ConfusablePairs(palette, mode);
}

// An empty string means there is nothing to warn about: normal vision, or no pair that looks
// alike.
std::string CreateManager::ConfusableWarning(const Puzzle& puzzle, ColorVisionMode mode) {
  if (mode == ColorVisionMode::Normal) return {};
  const size_t pairs = ConfusablePairs(puzzle, mode).size();
  if (pairs == 0) return {};
  std::string text(ColorVision::Name(mode));
  text += " vision: ";
  text += std::to_string(pairs);
  text += pairs == 1 ? " pair looks alike" : " pairs look alike";
  return text;
}

// Only exactly 1 takes the singular, so 0 reads as "0 tiles". The notes on pixel art and
// look-alike colours appear for Smooth alone.
std::string CreateManager::DescribePuzzle(const PuzzleStats& stats, CreateStyle style) {
  auto count = [](std::string& text, int n, const char* one, const char* many) {
    text += std::to_string(n);
    text += n == 1 ? one : many;
  };
  std::string text;
  count(text, stats.tiles, " tile, ", " tiles, ");
  count(text, stats.colours, " colour", " colours");
  text += '\n';
  count(text, stats.isolatedTiles, " isolated tile", " isolated tiles");
  text += "\nPainting time ";
  text += PuzzleMaker::DescribeTime(stats.paintSeconds);
  if (style == CreateStyle::Smooth && stats.pixelArt) text += "\nPixel art: its own grid";
  if (style == CreateStyle::Smooth && stats.lookAlikePairs > 0) {
    text += '\n';
    count(text, stats.lookAlikePairs, " pair of colours looks alike", " pairs of colours look alike");
  }
  return text;
}

// Choosing the current style again neither writes to the disk nor rebuilds. After a real change
// the labels first show the earlier puzzle's figures; UpdateColorTexture ends by refreshing them.
void CreateManager::SetStyle(CreateStyle style) {
  if (settings.style == style) return;
  settings.style = style;
  SaveSettings();
  ShowSettings();
  if (imageTexture) UpdateColorTexture();
}

void CreateManager::OnColoursChanged() {
  if (!coloursSlider) return;
  const int colours = std::clamp(static_cast<int>(std::lround(coloursSlider->value())), PaletteBuilder::kMinColours,
                                 PaletteBuilder::kMaxColours);
  if (colours == settings.colours) return;
  settings.colours = colours;
  SaveSettings();
  ShowStats();
  if (imageTexture && settings.style == CreateStyle::Smooth) UpdateColorTexture();
}

// MakeClassic takes no settings, so in Classic the mode is stored and shown but the puzzle stays
// as it is.
void CreateManager::SetDither(DitherMode mode) {
  if (settings.dither == mode) return;
  settings.dither = mode;
  SaveSettings();
  ShowSettings();
  if (imageTexture && settings.style == CreateStyle::Smooth) UpdateColorTexture();
}

// Goes round from None to Ordered to Diffusion and back; the new mode always differs, so SetDither
// saves it each time.
void CreateManager::CycleDither() {
  SetDither(settings.dither == DitherMode::None      ? DitherMode::Ordered
            : settings.dither == DitherMode::Ordered ? DitherMode::Diffusion
                                                     : DitherMode::None);
}

// The limit of 60 is inclusive and alpha is ignored: (10, 10, 10) and (30, 30, 30) are 20 + 20 +
// 20 = 60 apart and count as similar.
bool CreateManager::IsColorSimilar(Color32 color1, Color32 color2) {
  return ColorMerger::Distance(color1, color2) <= ColorMerger::kSimilarDistance;
}

// Returns the screen to the state without a photo and leaves the settings alone. imageTexture is
// dropped early because the slider and drag handlers test it before they rebuild anything.
void CreateManager::ResetVariables() {
  if (applyButton) applyButton->interactable = false;
  imageTexture.reset();
  ShowSprite(image, nullptr);
  ShowSprite(preview, nullptr);
  scale = 1;
  if (image) image->transform().SetLocalScale({1, 1, 1});
  // A change notice from this call finds no photo, so it starts no rebuild. A range of 2 to 10 is
  // set to 6.
  if (slider) slider->SetValue((slider->minValue + slider->maxValue) * 0.5f);
  // Nothing reads the last photo's pixels without a photo; let them go.
  imageColors.clear();
  // clear alone keeps the allocated memory; this asks for it to be released.
  imageColors.shrink_to_fit();
  originalWidth = 0;
  frameTexture.reset();
  colorTexture.reset();
  grayTexture.reset();
  graySprite.reset();
  colorTextureColors.clear();
  colorTextureColors.shrink_to_fit();
  source = {};
  puzzle = {};
  ShowStats();
}

// ---------------------------------------------------------------------------------
// Apply

void CreateManager::Apply() {
  // The pixel list must match the texture in length, because the merged pixels become a new
  // texture of the same size below.
  if (!imageTexture || !colorTexture || !grayTexture || !graySprite ||
      colorTextureColors.size() != colorTexture->GetPixels32().size()) {
    Log::Warning("Apply: no picture to create");
    return;
  }
  // Smooth's colours are final already.
  if (settings.style == CreateStyle::Classic) ColorMerger::Merge(colorTextureColors, colorTexture->width());
  // A new texture rather than writing into the old one: a picture created earlier
  // from this same crop may still be showing it.
  auto merged = Texture::FromPixels(colorTexture->width(), colorTexture->height(), colorTextureColors);
  if (!merged) return;
  merged->filterMode = FilterMode::Point;
  colorTexture = merged;

  // A negative counter is treated as 0, so numbering starts at c1 at the lowest.
  const int last = std::max(0, PlayerPrefs::GetInt(kLastCreateKey, 0));
  std::vector<std::string> names = CUtils::BuildListFromString(PlayerPrefs::GetString(kMyCreateKey), '|');
  // A listed name is a picture with files of its own: never write over it, even if
  // the counter was lost.
  int m = last;
  std::string name;
  // With a counter of 4 and c5 already listed, the loop tries c5, then settles on c6 and leaves m
  // at 6.
  do {
    // Tested before ++m below, which would overflow at this value.
    if (m == INT_MAX) {
      Log::Error("Apply: the created pictures' counter is exhausted");
      ShowToast(kSaveFailedMessage);
      return;
    }
    // Appended, not "c" + …: GCC 12 at -O3 sees a false overlap (-Wrestrict) there.
    name.clear();
    name.push_back('c');
    name += std::to_string(++m);
  } while (std::find(names.begin(), names.end(), name) != names.end());

  // The files come before the counter and the list, so a failed save leaves no listed name without
  // a picture.
  if (!SavePicture(name)) {
    ShowToast(kSaveFailedMessage);
    return;
  }
  PlayerPrefs::SetInt(kLastCreateKey, m);
  names.push_back(name);
  // The names made here are a c and digits, so they cannot contain the separator.
  PlayerPrefs::SetString(kMyCreateKey, CUtils::BuildStringFromCollection(names, '|'));

  std::shared_ptr<Sprite> colorSprite = Sprite::Create(colorTexture);
  if (colorSprite) colorSprite->name = name;
  // The new picture is put into GameState before GotoMainScreen is called, so it is in place by
  // the time the screen changes.
  GameState::colorImage = colorSprite;
  GameState::grayImage = graySprite;
  GameState::libraryItemName = name;
  Log::Info("Created picture " + name + " (" + std::to_string(colorTexture->width()) + " x " +
            std::to_string(colorTexture->height()) + ")");
  if (GameController::instance)
    GameController::instance->GotoMainScreen();
  else
    Log::Warning("Apply: no home controller to open the board with");
}

// Writes a pair such as colorImage_c5.png and grayImage_c5.png, and reports success only when both
// were written.
bool CreateManager::SavePicture(const std::string& name) {
  DataFolder* folder = world().services.dataFolder;
  if (!folder) {
    Log::Error("Couldn't save picture " + name + ": no data folder");
    return false;
  }
  const std::string colorFile = "colorImage_" + name + ".png";
  const std::string grayFile = "grayImage_" + name + ".png";
  // Both images are encoded before either is written, so an encoding failure leaves the folder
  // untouched.
  const std::vector<uint8_t> colorPng = ImageCodec::EncodePng(*colorTexture);
  const std::vector<uint8_t> grayPng = ImageCodec::EncodePng(*grayTexture);
  if (colorPng.empty() || grayPng.empty()) {
    Log::Error("Couldn't save picture " + name + ": PNG encoding failed");
    return false;
  }
  if (!folder->WriteFile(colorFile, std::span<const uint8_t>(colorPng))) {
    Log::Error("Couldn't save picture " + name + ": " + colorFile + " was not written");
    return false;
  }
  if (!folder->WriteFile(grayFile, std::span<const uint8_t>(grayPng))) {
    Log::Error("Couldn't save picture " + name + ": " + grayFile + " was not written");
    // Half a pair is no picture; the next Apply takes the same name again.
    folder->Remove(colorFile);
    return false;
  }
  return true;
}

// Without a toast on the scene the message still reaches the log.
void CreateManager::ShowToast(const std::string& message) const {
  if (Toast::instance)
    Toast::instance->ShowMessage(message, kToastSeconds);
  else
    Log::Warning("No toast to show: " + message);
}

}  // namespace tesserae
