#include "library/card_pictures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/file_io.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "services/game_config.h"

namespace tesserae {

namespace {

struct Kept {
  std::weak_ptr<Texture> texture;
  uint64_t bytes;
};

// Copies die with their cards; the list is pruned whenever it is read.
std::vector<Kept>& KeptCopies() {
  static std::vector<Kept> kept;
  return kept;
}
// What the list counts as of its last change, for the worker, which cannot read it.
std::atomic<uint64_t> keptBytes{0};
// Copies a batch has made and not yet handed over.
std::atomic<uint64_t> makingBytes{0};

uint64_t BytesOf(int side) { return uint64_t(side) * uint64_t(side) * 4; }
uint64_t BytesOf(const Texture& t) { return uint64_t(t.width()) * uint64_t(t.height()) * 4; }

int SideWithin(uint64_t used) {
  int side = CardPictures::kMaxSide;
  while (side > CardPictures::kMinSide && used + BytesOf(side) > CardPictures::budgetBytes) side /= 2;
  return side;
}

// A download that read as a picture is kept in the cache: a PNG as it came (its every
// row was just decoded; making it again costs far more), any other as a PNG, decoded
// whole once more for that.
void KeepDownload(std::span<const uint8_t> bytes, const std::string& path, uint64_t maxPixels) {
  if (ImageCodec::IsPng(bytes)) {
    std::string error;
    if (!FileIo::WriteAtomically(path, bytes, error)) Log::Error("Couldn't save image: " + path + ": " + error);
  } else if (ImageResult whole = ImageCodec::Decode(bytes, maxPixels)) {
    ImageCodec::SavePng(path, *whole.texture);
  }
}

}  // namespace

uint64_t CardPictures::budgetBytes = CardPictures::kBudgetBytes;

uint64_t CardPictures::BytesInUse() {
  std::vector<Kept>& kept = KeptCopies();
  std::erase_if(kept, [](const Kept& k) { return k.texture.expired(); });
  uint64_t total = 0;
  for (const Kept& k : kept) total += k.bytes;
  keptBytes = total;
  return total + makingBytes.load();
}

int CardPictures::NextSide() { return SideWithin(keptBytes.load() + makingBytes.load()); }

void CardPictures::Keep(const std::shared_ptr<Texture>& texture) {
  if (!texture) return;
  KeptCopies().push_back({texture, BytesOf(*texture)});
  keptBytes += BytesOf(*texture);
}

// Reads taken from the queue, made one a step in order; after kBatchSeconds, or when
// they run out, the batch ends and its copies are handed over, and the reads it did not
// reach go back to the front of the queue. The copies it holds count against the budget
// from the moment they are made.
class CardPictures::Reader::Batch : public BackgroundJob {
 public:
  Batch(Reader& reader, std::deque<Want> wants) : reader_(reader), wants_(std::move(wants)) { title = "Card pictures"; }
  // Cancelled: what it made is let go.
  ~Batch() override {
    for (const Made& made : made_)
      if (made.image.texture) makingBytes -= BytesOf(*made.image.texture);
  }

  bool Step() override {
    YieldToTheFrames();
    // A card that has gone no longer waits for its picture, nor for the rest of it.
    if (decoding_ && wants_[next_].answer.expired()) {
      decoding_.reset();
      ++next_;
    }
    if (!decoding_) {
      while (next_ < wants_.size() && wants_[next_].answer.expired()) ++next_;
      if (next_ >= wants_.size()) return false;
      if (made_.empty()) began_ = std::chrono::steady_clock::now();
      decoding_ = Decoder(wants_[next_]);
    }
    if (decoding_->Next()) return true;
    Want& want = wants_[next_++];
    Made made{std::move(want.answer), Copied(want, *decoding_)};
    decoding_.reset();
    std::vector<uint8_t>().swap(want.bytes);
    if (made.image.texture) makingBytes += BytesOf(*made.image.texture);
    made_.push_back(std::move(made));
    return next_ < wants_.size() &&
           std::chrono::steady_clock::now() - began_ < std::chrono::duration<double>(kBatchSeconds);
  }
  float Progress() const override {
    return static_cast<float>(next_) / static_cast<float>(std::max<size_t>(wants_.size(), 1));
  }
  void Finish() override {
    for (Made& made : made_) {
      std::shared_ptr<Texture> texture = made.image.texture;
      if (std::shared_ptr<Answer> answer = made.answer.lock()) {
        // Counted as kept before it stops counting as being made: never under the bound.
        if (texture) Keep(texture);
        answer->image = std::move(made.image);
        answer->done = true;
      }
      if (texture) makingBytes -= BytesOf(*texture);
    }
    made_.clear();
    reader_.queue_.insert(reader_.queue_.begin(), std::make_move_iterator(wants_.begin() + static_cast<long>(next_)),
                          std::make_move_iterator(wants_.end()));
  }

 private:
  struct Made {
    std::weak_ptr<Answer> answer;
    ImageResult image;
  };
  // On a worker of its own, the batch runs below the game's threads: on a busy or a
  // single core the frames come first. Where it runs on the frames, it leaves them be.
  void YieldToTheFrames() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (yielded_ || std::this_thread::get_id() == madeOn_) return;
    yielded_ = true;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
#endif
  }
  static constexpr int kWorkerNice = 10;

  Reader& reader_;
  std::thread::id madeOn_ = std::this_thread::get_id();
  bool yielded_ = false;
  std::deque<Want> wants_;
  size_t next_ = 0;
  std::unique_ptr<ThumbnailDecoder> decoding_;  // wants_[next_]'s, a piece a step
  std::vector<Made> made_;
  std::chrono::steady_clock::time_point began_;
};

CardPictures::Reader::Reader(bool beside, bool threads) : beside_(beside), runner_(threads) {}

CardPictures::Reader::~Reader() { DropAll(); }

std::unique_ptr<ThumbnailDecoder> CardPictures::Reader::Decoder(const Want& want) {
  const int side = NextSide();
  return want.download ? std::make_unique<ThumbnailDecoder>(want.bytes, side, want.maxPixels)
                       : std::make_unique<ThumbnailDecoder>(want.path, side, want.maxPixels);
}

ImageResult CardPictures::Reader::Copied(const Want& want, ThumbnailDecoder& decoder) {
  ImageResult image = decoder.Take();
  if (image && want.download) KeepDownload(want.bytes, want.path, want.maxPixels);
  return image;
}

std::shared_ptr<CUtils::PictureReader::Answer> CardPictures::Reader::ReadFile(const std::string& path) {
  Want want;
  want.path = path;
  return Ask(std::move(want), ImageCodec::PngPixels(path));
}

std::shared_ptr<CUtils::PictureReader::Answer> CardPictures::Reader::ReadDownload(std::vector<uint8_t> bytes,
                                                                                  const std::string& path) {
  Want want;
  want.path = path;
  want.download = true;
  const uint64_t pixels = ImageCodec::PngPixels(bytes);
  want.bytes = std::move(bytes);
  return Ask(std::move(want), pixels);
}

std::shared_ptr<CUtils::PictureReader::Answer> CardPictures::Reader::Ask(Want want, uint64_t pixels) {
  auto answer = std::make_shared<Answer>();
  want.maxPixels = GameConfig::MaxTiles();
  // A JPEG's size is not known until it is read: beside the game, as a big one.
  if (!beside_ || (pixels > 0 && pixels <= kAtOncePixels)) {
    BytesInUse();  // what died since is not counted
    std::unique_ptr<ThumbnailDecoder> decoder = Decoder(want);
    while (decoder->Next()) {
    }
    answer->image = Copied(want, *decoder);
    if (answer->image) Keep(answer->image.texture);
    answer->done = true;
    return answer;
  }
  want.answer = answer;
  queue_.push_back(std::move(want));
  return answer;
}

void CardPictures::Reader::Poll() {
  runner_.Poll();
  // The reads of cards that have gone are dropped, their downloads' bytes with them.
  std::erase_if(queue_, [](const Want& w) { return w.answer.expired(); });
  if (runner_.busy() || queue_.empty()) return;
  BytesInUse();  // the worker sees what died since
  runner_.Add(std::make_unique<Batch>(*this, std::exchange(queue_, {})));
}

void CardPictures::Reader::DropAll() {
  queue_.clear();
  runner_.CancelAll();
}

}  // namespace tesserae
