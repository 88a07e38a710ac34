#include "library/completion_extras.h"

#include "board/board.h"
#include "board/time_lapse_player.h"
#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/share_sheet.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/clean_picture.h"
#include "services/game_state.h"
#include "services/print_sheet.h"
#include "services/time_lapse_gif.h"
#include "services/timer.h"
#include "services/toast.h"

namespace tesserae {

namespace {

const Texture* ColorTexture() { return GameState::colorImage ? GameState::colorImage->texture.get() : nullptr; }
const Texture* GrayTexture() { return GameState::grayImage ? GameState::grayImage->texture.get() : nullptr; }

}  // namespace

bool CompletionExtras::watchOnShow = false;

void CompletionExtras::OnEnable() {
  recording_.clear();
  const Texture* color = ColorTexture();
  const DataFolder* folder = world().services.dataFolder;
  if (color && folder) {
    PictureScan scan(*color);
    recording_ =
        TimeLapseRecording::Load(*folder, GameState::libraryItemName, static_cast<uint32_t>(scan.pixels.size()));
  }
  if (watchButton) watchButton->SetActive(!recording_.empty());
  if (gifButton) gifButton->SetActive(!recording_.empty());
  if (watchOnShow) {
    watchOnShow = false;
    // Once the dialog has slid in, as a tap on its Watch would.
    if (!recording_.empty()) Timer::Schedule(this, kWatchDelaySeconds, [this] { OnWatch(); });
  }
}

void CompletionExtras::OnWatch() {
  const Texture* color = ColorTexture();
  if (!player || !color || recording_.empty()) return;
  // Over the board's tiles (0.1 a pixel) right after finishing, else over the
  // finished picture (0.01 a pixel).
  const bool tilesOut = Board::instance && Board::instance->tiles().size() > 0;
  const bool canReplay = controller && controller->lastCompleteReplay;
  if (!player->Play(*color, GrayTexture(), recording_, tilesOut ? Tile::size * 100 : 1)) return;
  if (controller) controller->CloseCompleteDialog();
  GameController* c = controller;
  player->onFinished = [c, canReplay] {
    if (c && c->IsPaintingShown()) c->ShowCompleteDialog(canReplay);
  };
}

bool CompletionExtras::Share(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  return ShareBytes(world(), fileName, bytes);
}

bool CompletionExtras::ShareBytes(World& world, const std::string& fileName, const std::vector<uint8_t>& bytes) {
  ShareSheet* sheet = world.services.shareSheet;
  if (bytes.empty()) {
    Toast::Say("Couldn't make the picture", kToastSeconds);
    return false;
  }
  if (!sheet || !sheet->ShareFile(fileName, bytes)) {
    Log::Warning("Share: this platform cannot share " + fileName);
    if (!sheet) Toast::Say("Couldn't share the picture", kToastSeconds);
    return false;
  }
  return true;
}

void CompletionExtras::OnShareGif() {
  const Texture* color = ColorTexture();
  if (!color || recording_.empty()) return;
  std::string error;
  std::vector<uint8_t> gif =
      TimeLapseGif::Encode(TimeLapseGif::FromRecording(*color, GrayTexture(), recording_), error);
  if (gif.empty()) Log::Error("Time-lapse GIF of '" + GameState::libraryItemName + "' failed: " + error);
  Share(GifName(GameState::libraryItemName), gif);
}

void CompletionExtras::OnSharePng() {
  const Texture* color = ColorTexture();
  auto big = color ? CleanPicture::Upscaled(*color) : nullptr;
  Share(PngName(GameState::libraryItemName), big ? ImageCodec::EncodePng(*big) : std::vector<uint8_t>{});
}

void CompletionExtras::OnPrintSheet() { SharePrintSheet(world()); }

bool CompletionExtras::SharePrintSheet(World& world) {
  const Texture* color = ColorTexture();
  auto sheet = color ? PrintSheet::Render(*color) : nullptr;
  return ShareBytes(world, SheetName(GameState::libraryItemName),
                    sheet ? ImageCodec::EncodePng(*sheet) : std::vector<uint8_t>{});
}

}  // namespace tesserae
