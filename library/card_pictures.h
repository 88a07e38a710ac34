// What the home screen's cards keep of their pictures: a copy of at most kMaxSide
// pixels a side, read from the picture's file without decoding it whole, and every
// card's copies together within one memory budget. A card is opened from its files,
// read whole then (LibraryItem::OpenPictures).
//
// The copies of big pictures are made beside the game (Reader): a 4096² PNG takes tens
// of milliseconds, which a frame cannot hold. Main thread, but where said.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/job_runner.h"
#include "services/cutils.h"

namespace tesserae {

class Texture;

class CardPictures {
 public:
  // A card on the widest screens is about 500 device pixels across.
  static constexpr int kMaxSide = 512;
  // Past the budget each copy is this small: 16 KiB.
  static constexpr int kMinSide = 64;
  // With the catalogue's 1000 entries and three pictures a card at most, the cards'
  // pictures stay under this plus 48 MiB.
  static constexpr uint64_t kBudgetBytes = uint64_t{96} << 20;
  // The budget in force; a test lowers it to show what happens past it.
  static uint64_t budgetBytes;
  // A picture of at most this many pixels is read on the frame that asks for it (well
  // under a millisecond), so its card shows at once; a larger one beside the game.
  static constexpr uint64_t kAtOncePixels = 256 * 256;

  // The side the next copy may have: kMaxSide while a copy that large still fits in the
  // budget, halved for each time it would not, down to kMinSide. Any thread.
  static int NextSide();
  // Counts `texture` against the budget for as long as it lives.
  static void Keep(const std::shared_ptr<Texture>& texture);
  // Bytes of pixels of the card copies alive now, those made and not yet handed over
  // included.
  static uint64_t BytesInUse();
  // Reads the cards' copies (counted) for CUtils::LoadPicture and the cards. A big
  // picture is read beside the game: the reads asked for are taken in batches, in order,
  // by the job runner's worker (or a few milliseconds a frame where there are no
  // threads), and a batch hands over what it has made after about kBatchSeconds, so
  // copies arrive as they are made. An answer dropped before its read is done drops
  // the read.
  class Reader : public CUtils::PictureReader {
   public:
    // How long a batch of reads runs before it hands over what it has made.
    static constexpr double kBatchSeconds = 0.02;

    // Without `beside`, every read is made at once, on the frame that asks.
    explicit Reader(bool beside = true, bool threads = JobRunner::kThreads);
    ~Reader() override;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::shared_ptr<Answer> ReadFile(const std::string& path) override;
    std::shared_ptr<Answer> ReadDownload(std::vector<uint8_t> bytes, const std::string& path) override;
    // Once a frame: answers what is made and starts the next batch.
    void Poll();
    // Drops every read, waiting or under way: none is answered.
    void DropAll();
    // Reads waiting or under way.
    bool busy() const { return !queue_.empty() || runner_.busy(); }

   private:
    // A read asked for: a file, or a download's bytes to be kept at `path`.
    struct Want {
      std::weak_ptr<Answer> answer;
      std::string path;
      std::vector<uint8_t> bytes;
      bool download = false;
      uint64_t maxPixels = 0;
    };
    class Batch;
    // What makes the copy `want` asks for, a piece a step, and the copy once made (a
    // download then kept in the cache); any thread.
    static std::unique_ptr<ThumbnailDecoder> Decoder(const Want& want);
    static ImageResult Copied(const Want& want, ThumbnailDecoder& decoder);
    // Answered now where `pixels` (0: not known) is few enough, else queued.
    std::shared_ptr<Answer> Ask(Want want, uint64_t pixels);

    bool beside_;
    std::deque<Want> queue_;
    JobRunner runner_;
  };
};

}  // namespace tesserae
