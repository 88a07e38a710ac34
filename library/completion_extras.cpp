/*
 * Replays a finished picture's painting and turns the picture into a GIF, a PNG or a printable
 * sheet to share. OnEnable loads the recording on each showing; it decides which buttons appear
 * and feeds OnWatch and OnShareGif. Each export is a job: its constructor takes the picture's name
 * from the global state, Step makes the bytes piece by piece until it returns false, and Finish
 * passes on the written file or, if none was written, the bytes. ExportJob holds what the three
 * jobs share, and each ends its steps through Write once bytes_ is filled.
 */
#include "library/completion_extras.h"

#include <filesystem>
#include "board/board.h"
#include "board/pattern_view.h"
#include "board/time_lapse_player.h"
#include "board/time_lapse_recording.h"

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/job_runner.h"
#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/player_prefs.h"
#include "engine/share_sheet.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/clean_picture.h"
#include "services/export_progress.h"
#include "services/game_state.h"
#include "services/print_sheet.h"
#include "services/time_lapse_gif.h"
#include "services/timer.h"
#include "services/toast.h"

namespace tesserae {

namespace {

const Texture* ColorTexture() { return GameState::colorImage ? GameState::colorImage->texture.get() : nullptr; }
const Texture* GrayTexture() { return GameState::grayImage ? GameState::grayImage->texture.get() : nullptr; }
// Shares ownership, so an export keeps its pixels even if another picture is opened meanwhile. An
// empty texture counts as no picture, so callers need only test for null.
std::shared_ptr<const Texture> ColorPicture() {
  auto t = GameState::colorImage ? GameState::colorImage->texture : nullptr;
  return t && !t->empty() ? t : nullptr;
}
std::shared_ptr<const Texture> GrayPicture() { return GameState::grayImage ? GameState::grayImage->texture : nullptr; }

}  // namespace

bool CompletionExtras::watchOnShow = false;

void CompletionExtras::OnEnable() {
  // Cleared first, so that with no picture or no data folder the previous picture's recording is
  // not left behind.
  recording_.clear();
  const Texture* color = ColorTexture();
  const DataFolder* folder = world().services.dataFolder;
  if (color && folder) {
    // Only the tile count is needed: a whole scan of a 4096² picture was 134 MB.
    recording_ = TimeLapseRecording::Load(*folder, GameState::libraryItemName,
                                          static_cast<uint32_t>(PictureScan::CountTiles(*color)));
  }
  if (watchButton) watchButton->SetActive(!recording_.empty());
  if (gifButton) gifButton->SetActive(!recording_.empty());
  if (watchOnShow) {
    // Reset before the recording is checked: a picture without one uses the request up, and a
    // later dialog does not start playing unasked.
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
  // Read before the dialog closes and captured by value, so the dialog comes back after the
  // time-lapse with the same replay choice it had.
  const bool canReplay = controller && controller->lastCompleteReplay;
  // With tiles 0.1 wide the last argument is 10, against 1 for the finished picture: the same
  // ratio as 0.1 to 0.01 a pixel. If Play refuses, the dialog stays open, because it is closed
  // only after this line.
  if (!player->Play(*color, GrayTexture(), recording_, tilesOut ? Tile::size * 100 : 1)) return;
  if (controller) controller->CloseCompleteDialog();
  // A local copy lets the callback capture the controller itself and not this component.
  GameController* c = controller;
  player->onFinished = [c, canReplay] {
    // If the painting is no longer shown when playback ends, the dialog is not brought up.
    if (c && c->IsPaintingShown()) c->ShowCompleteDialog(canReplay);
  };
}

bool CompletionExtras::Share(const std::string& fileName, const std::vector<uint8_t>& bytes) {
  return ShareBytes(world(), fileName, bytes);
}

// Empty bytes are how an export reports failure, so they are tested before the sheet. Returns true
// only when the sheet accepted the file.
bool CompletionExtras::ShareBytes(World& world, const std::string& fileName, const std::vector<uint8_t>& bytes) {
  ShareSheet* sheet = world.services.shareSheet;
  if (bytes.empty()) {
    Toast::Say("Couldn't make the picture", kToastSeconds);
    return false;
  }
  if (!sheet || !sheet->ShareFile(fileName, bytes)) {
    Log::Warning("Share: this platform cannot share " + fileName);
    // Only a missing sheet gets a toast here; a sheet that returns false leaves just the log line.
    if (!sheet) Toast::Say("Couldn't share the picture", kToastSeconds);
    return false;
  }
  return true;
}

namespace {

// The exports run beside the game on what they were handed: shared pictures (never
// written once loaded) and a copy of the recording. Where the share sheet takes a
// written file, the worker writes it too, under a temporary name the main thread moves
// into place once done; a cancelled or failed export's temporary file is removed.
class ExportJob : public BackgroundJob {
 public:
  ExportJob(World& world, std::string fileName, std::string what)
      : world_(world), sheet_(world.services.shareSheet), fileName_(std::move(fileName)) {
    title = std::move(what);
    // Stays empty without a sheet, or when the sheet gives no path; Write then does nothing and
    // Finish shares the bytes from memory.
    if (sheet_) temporary_ = sheet_->TemporaryPathFor(fileName_);
  }
  ~ExportJob() override {
    if (temporary_.empty() || handedOn_) return;
    // The error_code form of remove does not throw on a file system error, which matters in a
    // destructor; a file that was never written is no error either.
    std::error_code ec;
    std::filesystem::remove(temporary_, ec);
  }
  void Finish() override {
    if (!wrote_) {
      CompletionExtras::ShareBytes(world_, fileName_, bytes_);
      return;
    }
    // The temporary path came from sheet_, so the file is handed over only if that is still the
    // current sheet. The pointers are compared before sheet_ is used.
    if (!writeError_.empty() || world_.services.shareSheet != sheet_) {
      Log::Warning("Share: cannot write " + temporary_ + ": " + (writeError_.empty() ? "no share sheet" : writeError_));
      Toast::Say("Couldn't save the picture", CompletionExtras::kToastSeconds);
      return;
    }
    // Set before the call, so the destructor leaves the file to the sheet from here on.
    handedOn_ = true;
    sheet_->ShareWrittenFile(fileName_, temporary_);
  }

 protected:
  // The job's last step, once `bytes_` is made: false, the work done.
  bool Write() {
    if (temporary_.empty() || bytes_.empty()) return false;
    // Finish recognises a failed write only by a non-empty writeError_, so a failure without a
    // message is given one.
    if (!FileIo::WriteAtomically(temporary_, bytes_, writeError_) && writeError_.empty()) writeError_ = "write failed";
    // Set after a failed write too: bytes_ is emptied next, and Finish must report the write error
    // instead of sharing nothing.
    wrote_ = true;
    std::vector<uint8_t>().swap(bytes_);  // the file holds them now
    return false;
  }
  World& world_;
  ShareSheet* sheet_;
  std::string fileName_, temporary_, writeError_;
  bool wrote_ = false, handedOn_ = false;
  std::vector<uint8_t> bytes_;
};

class GifJob : public ExportJob {
 public:
  GifJob(World& world, std::shared_ptr<const Texture> color, std::shared_ptr<const Texture> gray,
         std::vector<uint32_t> recording)
      : ExportJob(world, CompletionExtras::GifName(GameState::libraryItemName), "Making the GIF"),
        color_(std::move(color)),
        gray_(std::move(gray)),
        recording_(std::move(recording)),
        name_(GameState::libraryItemName) {}
  // Goes through four stages: read the input, encode, take the bytes, write the file. Once
  // encoding has ended, the writing step calls encoder_->Next() again and relies on it still
  // returning false.
  bool Step() override {
    if (!encoder_) {
      if (!reader_)
        reader_ = std::make_unique<TimeLapseGif::InputReader>(*color_, gray_.get(), recording_,
                                                              TimeLapseGif::kMaxUpscaledSide);
      if (reader_->Next()) return true;
      encoder_ = std::make_unique<TimeLapseGif::Encoder>(reader_->Take());
      // The reader refers to recording_, so it goes before the recording's memory is released.
      reader_.reset();
      std::vector<uint32_t>().swap(recording_);
      return true;
    }
    if (encoder_->Next()) return true;
    if (!written_) {
      if (!encoder_->error().empty()) Log::Error("Time-lapse GIF of '" + name_ + "' failed: " + encoder_->error());
      bytes_ = encoder_->Take();
      written_ = true;
      // Another step is asked for only if there is a file to write; otherwise the job ends here
      // and Finish deals with the bytes, or with their absence.
      return !temporary_.empty() && !bytes_.empty();
    }
    return Write();
  }
  float Progress() const override {
    // Reading fills the first tenth and encoding the rest: an encoder halfway through gives 0.1 +
    // 0.9 * 0.5 = 0.55.
    return encoder_ ? 0.1f + 0.9f * encoder_->progress() : reader_ ? 0.1f * reader_->progress() : 0.0f;
  }

 private:
  std::shared_ptr<const Texture> color_, gray_;
  std::vector<uint32_t> recording_;
  // Copied at construction, so a failure is logged under the exported picture's name whatever is
  // open by then.
  std::string name_;
  std::unique_ptr<TimeLapseGif::InputReader> reader_;  // reads color_, gray_ and recording_
  std::unique_ptr<TimeLapseGif::Encoder> encoder_;
  // Means that the encoder's bytes have been taken, not that the file is written; it keeps Take
  // from being called twice.
  bool written_ = false;
};

class PngJob : public ExportJob {
 public:
  PngJob(World& world, std::shared_ptr<const Texture> color)
      : ExportJob(world, CompletionExtras::PngName(GameState::libraryItemName), "Making the PNG"),
        color_(std::move(color)) {}
  bool Step() override {
    // Tested first because encoder_ is reset once its bytes are taken; otherwise the writing step
    // would start encoding again.
    if (done_) return Write();
    if (!encoder_) {
      // Enlarged to at most CleanPicture::kTargetSide a side: one step's worth.
      if (CleanPicture::Scale(std::min(color_->width(), color_->height())) > 1 && !big_) {
        big_ = CleanPicture::Upscaled(*color_);
        return true;
      }
      encoder_ = std::make_unique<PngEncoder>(big_ ? *big_ : *color_);
    }
    if (encoder_->Next()) return true;
    bytes_ = encoder_->Take();
    if (bytes_.empty()) Log::Error("Couldn't encode image: " + encoder_->error());
    // The encoder reads big_ when there is one, so it is released first.
    encoder_.reset();
    big_.reset();
    done_ = true;
    return !temporary_.empty() && !bytes_.empty();
  }
  // Stays at 0 while enlarging, then runs from 0.05 to 0.9 while encoding (halfway is 0.475) and
  // holds 0.9 for the write.
  float Progress() const override { return done_ ? 0.9f : encoder_ ? 0.05f + 0.85f * encoder_->progress() : 0.0f; }

 private:
  std::shared_ptr<const Texture> color_;
  std::shared_ptr<Texture> big_;
  std::unique_ptr<PngEncoder> encoder_;  // reads big_ or color_, so after them
  bool done_ = false;
};

class SheetJob : public ExportJob {
 public:
  // `color` must not be null: the builder takes a reference to the picture here. Paper, patterns
  // and colour vision are settled now, so later changes to those settings don't reach a running
  // job.
  SheetJob(World& world, std::shared_ptr<const Texture> color)
      : ExportJob(world, CompletionExtras::SheetName(GameState::libraryItemName), "Making the printable sheet"),
        color_(std::move(color)),
        builder_(*color_, GameState::libraryItemName, PrintSheet::PaperFromLocale()) {
    // The patterns the board shows for these colours.
    builder_.UsePatterns(PlayerPrefs::GetInt(PatternView::prefKey, 0) == 1, ColorVision::Setting());
  }
  bool Step() override {
    if (builder_.Next()) return true;
    if (done_) return Write();
    bytes_ = builder_.Take();
    done_ = true;
    return !temporary_.empty() && !bytes_.empty();
  }
  float Progress() const override { return builder_.progress(); }
  void Finish() override {
    const PrintSheet::Plan& plan = builder_.plan();
    if (plan.tooManyPages && !bytes_.empty()) {
      const PrintSheet::Plan full = PrintSheet::PlanFor(plan.pictureSize, plan.colours, plan.paper);
      Toast::Say("The sheet would need " + std::to_string(full.keyPages + full.GridPages()) +
                     " pages: it holds the key and a small picture",
                 CompletionExtras::kToastSeconds);
    }
    ExportJob::Finish();
  }

 private:
  std::shared_ptr<const Texture> color_;  // before the builder, which reads it
  PrintSheet::Builder builder_;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<BackgroundJob> CompletionExtras::GifJobFor(World& world, std::shared_ptr<const Texture> color,
                                                           std::shared_ptr<const Texture> gray,
                                                           std::vector<uint32_t> recording) {
  return std::make_unique<GifJob>(world, std::move(color), std::move(gray), std::move(recording));
}

std::unique_ptr<BackgroundJob> CompletionExtras::PngJobFor(World& world, std::shared_ptr<const Texture> color) {
  return std::make_unique<PngJob>(world, std::move(color));
}

std::unique_ptr<BackgroundJob> CompletionExtras::SheetJobFor(World& world, std::shared_ptr<const Texture> color) {
  return std::make_unique<SheetJob>(world, std::move(color));
}

void CompletionExtras::OnShareGif() {
  auto color = ColorPicture();
  if (!color || recording_.empty()) return;
  // The job gets its own copy of the recording, since the next showing of the dialog clears
  // recording_.
  ExportProgress::Run(GifJobFor(world(), color, GrayPicture(), recording_));
}

void CompletionExtras::OnSharePng() {
  auto color = ColorPicture();
  if (!color) {
    // Empty bytes make ShareBytes show its failure toast, so the tap is not left unanswered.
    Share(PngName(GameState::libraryItemName), {});
    return;
  }
  ExportProgress::Run(PngJobFor(world(), color));
}

void CompletionExtras::OnPrintSheet() { SharePrintSheet(world()); }

// True means that the export was started, not that the sheet was made or shared; false means no
// picture was open, which has already been reported by toast.
bool CompletionExtras::SharePrintSheet(World& world) {
  auto color = ColorPicture();
  if (!color) return ShareBytes(world, SheetName(GameState::libraryItemName), {});
  ExportProgress::Run(SheetJobFor(world, color));
  return true;
}

}  // namespace tesserae
