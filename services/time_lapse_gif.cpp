#include "services/time_lapse_gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "engine/log.h"
#include "engine/picture_scan.h"
#include "engine/texture.h"

namespace tesserae {

namespace {

// Few levels keep the unpainted greys from using up the palette's 256 slots.
constexpr int kGreyLevels = 16;

Color32 UnpaintedLook(Color32 gray) {
  // The board's cover: the grey 30 % toward white, here kept to a few levels.
  auto lighten = [](uint8_t v) {
    // Black gives 0.3, which is level 5 of 15 and grey 85; white stays 255. The result is
    // therefore one of 11 greys.
    float f = v / 255.0f;
    f = f + (1 - f) * 0.3f;
    int level = static_cast<int>(f * (kGreyLevels - 1) + 0.5f);
    return static_cast<uint8_t>(level * 255 / (kGreyLevels - 1));
  };
  uint8_t l = lighten(static_cast<uint8_t>((gray.r * 299 + gray.g * 587 + gray.b * 114 + 500) / 1000));
  return {l, l, l, 255};
}

// giflib calls this for its output; UserData is the vector given to EGifOpen. Returning less than
// n would count as a failed write.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

// A palette and each image's pixels as palette indices.
struct Indexed {
  std::vector<GifColorType> colors;
  int transparent = -1;
  std::vector<uint8_t> start, finished;
};

Indexed BuildPalette(const TimeLapseGif::Input& in) {
  Indexed ix;
  // At most 256 colours in a table of 1024 open-addressed slots: two million look-ups
  // for a 1024² GIF, a few times quicker than a hash map's.
  constexpr size_t kSlots = 1024;
  std::vector<uint32_t> keys(kSlots);
  std::vector<int16_t> slotIndex(kSlots, -1);
  bool exact = true;
  auto add = [&](Color32 c) -> int {
    if (c.a == 0) c = {};
    const uint32_t key = c.Packed();
    size_t slot = (key * 2654435761u) >> 22;
    for (; slotIndex[slot] >= 0; slot = (slot + 1) % kSlots)
      if (keys[slot] == key) return slotIndex[slot];
    if (ix.colors.size() >= 256) return -1;
    if (c.a == 0) ix.transparent = static_cast<int>(ix.colors.size());
    keys[slot] = key, slotIndex[slot] = static_cast<int16_t>(ix.colors.size());
    ix.colors.push_back({c.r, c.g, c.b});
    return static_cast<int>(ix.colors.size()) - 1;
  };
  const size_t n = in.finished.size();
  ix.start.resize(n);
  ix.finished.resize(n);
  // A transparent slot is needed for the unchanged pixels of every later frame.
  add(Color32{});
  for (size_t i = 0; i < n && exact; ++i) {
    int a = add(in.finished[i]), b = add(in.start[i]);
    if (a < 0 || b < 0) exact = false;
    ix.finished[i] = static_cast<uint8_t>(std::max(a, 0));
    ix.start[i] = static_cast<uint8_t>(std::max(b, 0));
  }
  if (exact) return ix;

  Log::Warning("Time-lapse GIF: more than 256 colours; using the nearest of an even colour cube");
  ix.colors.clear();
  ix.transparent = 0;
  ix.colors.push_back({0, 0, 0});
  // 8 × 8 × 4 = 256 less the transparent slot: blue keeps one level fewer of the 4.
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b) {
        if (r == 0 && g == 0 && b == 0) continue;
        ix.colors.push_back({static_cast<GifByteType>(r * 255 / 7), static_cast<GifByteType>(g * 255 / 7),
                             static_cast<GifByteType>(b * 255 / 3)});
      }
  auto cube = [](Color32 c) -> uint8_t {
    if (c.a == 0) return 0;
    int r = (c.r * 7 + 127) / 255, g = (c.g * 7 + 127) / 255, b = (c.b * 3 + 127) / 255;
    int i = r * 32 + g * 4 + b;                   // position in the loop above, before the skip
    return static_cast<uint8_t>(i == 0 ? 1 : i);  // black sits where the skipped slot was
  };
  for (size_t i = 0; i < n; ++i) {
    ix.finished[i] = cube(in.finished[i]);
    ix.start[i] = cube(in.start[i]);
  }
  return ix;
}

// Writes the rectangle [x0, x1) × [y0, y1) of `canvas` (picture pixels, bottom row
// first) enlarged by `scale`, top row first, as one image of the GIF.
// A frame's head: its timing and transparency, and its rectangle [x0, x1) × [y0, y1)
// of the picture (rows from the bottom), enlarged by `scale`.
bool BeginFrame(GifFileType* gif, int size, int scale, int x0, int y0, int x1, int y1, int delay, int transparent) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delay;
  gcb.TransparentColor = transparent;
  GifByteType ext[4];
  size_t len = EGifGCBToExtension(&gcb, ext);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_ERROR) return false;
  // GIF rows go down from the top; the picture's row size - 1 is the top one.
  return EGifPutImageDesc(gif, x0 * scale, (size - y1) * scale, (x1 - x0) * scale, (y1 - y0) * scale, false, nullptr) !=
         GIF_ERROR;
}

// Row y of the frame's rectangle, columns [x0, x1), `scale` times over.
bool PutRow(GifFileType* gif, const uint8_t* row, int scale, int x0, int x1, std::vector<GifPixelType>& line) {
  const int w = (x1 - x0) * scale;
  line.resize(static_cast<size_t>(w));
  if (scale == 1) {
    std::memcpy(line.data(), row + x0, static_cast<size_t>(w));
  } else {
    for (int x = x0; x < x1; ++x) std::fill_n(&line[static_cast<size_t>(x - x0) * scale], scale, row[x]);
  }
  for (int r = 0; r < scale; ++r)
    if (EGifPutLine(gif, line.data(), w) == GIF_ERROR) return false;
  return true;
}

// Pixels of a frame written a step, so a whole 1024² frame takes a few steps.
constexpr int kFramePixelsAStep = 1 << 18;

}  // namespace

// Takes the smallest whole factor that reaches kMinSide, then steps down while the side passes
// kMaxUpscaledSide. A factor of 1 is kept however large the picture is.
int TimeLapseGif::Scale(int size) {
  if (size <= 0) return 1;
  int s = std::max(1, (kMinSide + size - 1) / size);
  while (s > 1 && size * s > kMaxUpscaledSide) --s;
  return s;
}

// Entry k is the number of paints done by frame k, spread evenly: 10 paints over 5 frames give 0,
// 3, 5, 8, 10. There are at least two frames, so the divisor is never zero.
std::vector<size_t> TimeLapseGif::FramePlan(size_t paints, int maxFrames) {
  const size_t frames = std::clamp<size_t>(paints + 1, 2, static_cast<size_t>(std::max(2, maxFrames)));
  std::vector<size_t> plan(frames);
  for (size_t k = 0; k < frames; ++k) plan[k] = (paints * k + (frames - 1) / 2) / (frames - 1);
  plan.back() = paints;
  return plan;
}

// Each delay is the difference of two running totals, so rounding loses nothing: 100 over 3 frames
// gives 33, 33, 34.
std::vector<int> TimeLapseGif::FrameDelays(int frames, int total) {
  if (frames <= 0) return {};
  // Caps the count so that no delay falls below 2 while total is at least 2; the result can be
  // shorter than asked for.
  frames = std::min(frames, std::max(1, total / 2));
  std::vector<int> d(static_cast<size_t>(frames));
  int given = 0;
  for (int k = 0; k < frames; ++k) {
    int upTo = static_cast<int>(static_cast<long>(total) * (k + 1) / frames);
    d[static_cast<size_t>(k)] = upTo - given;
    given = upTo;
  }
  return d;
}

int TimeLapseGif::Reduction(int size, int maxSide) {
  if (maxSide <= 0 || size <= maxSide) return 1;
  return (size + maxSide - 1) / maxSide;
}

TimeLapseGif::Input TimeLapseGif::FromRecording(const Texture& color, const Texture* gray,
                                                std::span<const uint32_t> paintedTiles, int maxSide) {
  InputReader reader(color, gray, paintedTiles, maxSide);
  while (reader.Next()) {
  }
  return reader.Take();
}

TimeLapseGif::InputReader::InputReader(const Texture& color, const Texture* gray,
                                       std::span<const uint32_t> paintedTiles, int maxSide)
    : color_(color), gray_(gray), painted_(paintedTiles), full_(std::min(color.width(), color.height())) {
  if (full_ <= 0) {
    phase_ = Phase::Done;
    return;
  }
  factor_ = Reduction(full_, maxSide);
  in_.size = full_ / factor_;
}

namespace {
// What an InputReader step reads: pixels, or four times as many recorded paints (each
// a look-up far off in a big table), a few milliseconds' worth.
constexpr size_t kWorkAStep = size_t{1} << 16;
}  // namespace

bool TimeLapseGif::InputReader::Next() {
  const auto& px = color_.GetPixels32();
  const size_t stride = static_cast<size_t>(color_.width());
  const size_t full = static_cast<size_t>(full_), f = static_cast<size_t>(factor_),
               size = static_cast<size_t>(in_.size);
  const size_t rows = std::max<size_t>(1, kWorkAStep / full);
  constexpr uint32_t kNone = UINT32_MAX;
  switch (phase_) {
    case Phase::Finished: {
      if (in_.finished.empty()) in_.finished.resize(size * size);
      for (const size_t end = std::min(size, at_ + std::max<size_t>(1, kWorkAStep / size)); at_ < end; ++at_)
        for (size_t x = 0; x < size; ++x) in_.finished[at_ * size + x] = px[at_ * f * stride + x * f];
      if (at_ < size) return true;
      in_.start = in_.finished;
      // Tiles are numbered column by column (x outer, y inner) over the paintable
      // pixels; the passes below walk the rows instead, for the cache, ranking each
      // pixel within its column.
      columnStart_.assign(full + 1, 0);
      phase_ = Phase::Count, at_ = 0;
      return true;
    }
    case Phase::Count:
      for (const size_t end = std::min(full, at_ + rows); at_ < end; ++at_)
        for (size_t x = 0; x < full; ++x)
          if (PictureScan::IsPaintable(px[at_ * stride + x])) ++columnStart_[x + 1];
      if (at_ < full) return true;
      for (size_t x = 0; x < full; ++x) columnStart_[x + 1] += columnStart_[x];
      phase_ = Phase::Order, at_ = 0;
      return true;
    case Phase::Order: {
      // Where each tile first comes in the recording; a tile recorded twice (a replay
      // whose file could not be removed) counts once. Filled a share a step too: a
      // 4096² picture's is 64 MiB.
      const uint32_t tiles = columnStart_.back();
      if (orderOf_.size() < tiles) {
        orderOf_.reserve(tiles);  // no copy as it grows
        orderOf_.resize(std::min<size_t>(tiles, orderOf_.size() + 4 * kWorkAStep), kNone);
        return true;
      }
      for (const size_t end = std::min(painted_.size(), at_ + 4 * kWorkAStep); at_ < end; ++at_) {
        const uint32_t t = painted_[at_];
        if (t < tiles && orderOf_[t] == kNone) orderOf_[t] = recorded_++;
      }
      if (at_ < painted_.size()) return true;
      rank_.assign(columnStart_.begin(), columnStart_.end() - 1);
      phase_ = Phase::Paints, at_ = 0;
      return true;
    }
    case Phase::Paints:
      if (paints_.size() < recorded_) {
        paints_.reserve(recorded_);
        paints_.resize(std::min<size_t>(recorded_, paints_.size() + 4 * kWorkAStep), kNone);
        return true;
      }
      for (const size_t end = std::min(full, at_ + rows); at_ < end; ++at_) {
        const size_t y = at_;
        for (size_t x = 0; x < full; ++x) {
          Color32 c = px[y * stride + x];
          if (!PictureScan::IsPaintable(c)) continue;
          const uint32_t t = rank_[x]++;
          // Only the pixels the reduced picture shows.
          if (orderOf_[t] == kNone || x % f != 0 || y % f != 0 || x / f >= size || y / f >= size) continue;
          const uint32_t p = static_cast<uint32_t>(y / f * size + x / f);
          paints_[orderOf_[t]] = p;
          const int gx = static_cast<int>(x), gy = static_cast<int>(y);
          Color32 g = gray_ && gray_->width() > gx && gray_->height() > gy ? gray_->GetPixel32(gx, gy) : c;
          in_.start[p] = UnpaintedLook(g);
        }
      }
      if (at_ < full) return true;
      std::vector<uint32_t>().swap(orderOf_);
      in_.paintPixels.reserve(paints_.size());
      phase_ = Phase::Pixels, at_ = 0;
      return true;
    case Phase::Pixels:
      for (const size_t end = std::min(paints_.size(), at_ + 4 * kWorkAStep); at_ < end; ++at_)
        if (paints_[at_] != kNone) in_.paintPixels.push_back(paints_[at_]);
      if (at_ < paints_.size()) return true;
      std::vector<uint32_t>().swap(paints_);
      phase_ = Phase::Done;
      return false;
    case Phase::Done:
      break;
  }
  return false;
}

float TimeLapseGif::InputReader::progress() const {
  const float rows = static_cast<float>(std::max(1, full_));
  switch (phase_) {
    case Phase::Finished:
      return 0;
    case Phase::Count:
      return 0.3f * static_cast<float>(at_) / rows;
    case Phase::Order:
    case Phase::Paints:
      return 0.3f + 0.6f * static_cast<float>(phase_ == Phase::Paints ? at_ : 0) / rows;
    case Phase::Pixels:
      return 0.9f;
    case Phase::Done:
      break;
  }
  return 1;
}

TimeLapseGif::Input TimeLapseGif::InputReader::Take() { return std::move(in_); }

struct TimeLapseGif::Encoder::State {
  Input in;
  Indexed ix;
  int scale = 1;
  std::vector<size_t> plan;
  std::vector<int> delays;
  std::vector<uint8_t> canvas, frame;
  GifFileType* gif = nullptr;
  std::vector<uint8_t> out;
  size_t next = 0;  // the frame to write next
  // The frame being written, a band of its rows a step: its rectangle, the picture it
  // comes from and its next row (from the top down).
  bool inFrame = false;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0, row = 0;
  const std::vector<uint8_t>* source = nullptr;
  std::vector<GifPixelType> line;
  bool over = false;
  std::string error;

  bool Fail(const char* what) {
    error = std::string(what) + ": " + GifErrorString(gif ? gif->Error : 0);
    Close();
    out.clear();
    over = true;
    return false;
  }
  void Close() {
    int err = 0;
    if (gif) EGifCloseFile(gif, &err);
    gif = nullptr;
  }
  bool Open();
  bool PutNext();
};

TimeLapseGif::Encoder::Encoder(Input input) : s_(std::make_unique<State>()) { s_->in = std::move(input); }

TimeLapseGif::Encoder::~Encoder() {
  if (s_) s_->Close();
}

bool TimeLapseGif::Encoder::State::Open() {
  const size_t n = static_cast<size_t>(in.size) * static_cast<size_t>(std::max(in.size, 0));
  if (in.size <= 0 || in.start.size() != n || in.finished.size() != n) {
    error = "no picture";
    over = true;
    return false;
  }
  ix = BuildPalette(in);
  scale = Scale(in.size);
  const int side = in.size * scale;
  int err = 0;
  gif = EGifOpen(&out, WriteToVector, &err);
  if (!gif) {
    error = GifErrorString(err);
    over = true;
    return false;
  }
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(256, nullptr);
  if (!map) return Fail("palette");
  for (size_t i = 0; i < 256; ++i) map->Colors[i] = i < ix.colors.size() ? ix.colors[i] : GifColorType{0, 0, 0};
  int rc = EGifPutScreenDesc(gif, side, side, 8, 0, map);
  GifFreeMapObject(map);
  if (rc == GIF_ERROR) return Fail("screen");
  // Loop for ever.
  const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof app, app) == GIF_ERROR ||
      EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
    return Fail("loop");
  plan = FramePlan(in.paintPixels.size());
  delays = FrameDelays(static_cast<int>(plan.size()));
  canvas = ix.start;
  frame.assign(n, static_cast<uint8_t>(std::max(ix.transparent, 0)));
  return true;
}

bool TimeLapseGif::Encoder::State::PutNext() {
  const int size = in.size;
  if (!inFrame) {
    const size_t n = static_cast<size_t>(size) * size;
    const size_t k = next;
    x0 = size, y0 = size, x1 = 0, y1 = 0;
    if (k == 0) {
      x0 = y0 = 0, x1 = y1 = size;
    } else {
      auto mark = [&](uint32_t p) {
        int x = static_cast<int>(p % size), y = static_cast<int>(p / size);
        canvas[p] = frame[p] = ix.finished[p];
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + 1), y1 = std::max(y1, y + 1);
      };
      for (size_t i = plan[k - 1]; i < plan[k]; ++i)
        if (canvas[in.paintPixels[i]] != ix.finished[in.paintPixels[i]]) mark(in.paintPixels[i]);
      if (k + 1 == plan.size())  // the last frame is the finished picture, whatever was recorded
        for (uint32_t p = 0; p < n; ++p)
          if (canvas[p] != ix.finished[p]) mark(p);
      if (x1 == 0) x0 = y0 = 0, x1 = y1 = 1;  // nothing changed: a one-pixel frame keeps the timing
    }
    // A colour equal to the transparent slot's index would vanish; only unchanged
    // pixels may use it, and a painted pixel never is transparent.
    if (!BeginFrame(gif, size, scale, x0, y0, x1, y1, delays[std::min(k, delays.size() - 1)], ix.transparent))
      return Fail("frame");
    source = k == 0 ? &canvas : &frame;
    row = y1 - 1;
    inFrame = true;
  }
  const int rows = std::max(1, kFramePixelsAStep / std::max(1, (x1 - x0) * scale * scale));
  for (const int end = std::max(y0, row - rows + 1); row >= end; --row)
    if (!PutRow(gif, &(*source)[static_cast<size_t>(row) * size], scale, x0, x1, line)) return Fail("frame");
  if (row >= y0) return true;
  inFrame = false;
  if (next++ > 0) {
    const uint8_t clear = static_cast<uint8_t>(std::max(ix.transparent, 0));
    for (int y = y0; y < y1; ++y)
      std::fill(&frame[static_cast<size_t>(y) * size + x0], &frame[static_cast<size_t>(y) * size + x1], clear);
  }
  return true;
}

bool TimeLapseGif::Encoder::Next() {
  State& s = *s_;
  if (s.over) return false;
  if (!s.gif) return s.Open();  // the palette and the file's head: a step of its own
  if (!s.PutNext()) return false;
  if (s.inFrame || s.next < s.plan.size()) return true;
  int err = 0;
  GifFileType* gif = s.gif;
  s.gif = nullptr;
  s.over = true;
  if (EGifCloseFile(gif, &err) == GIF_ERROR) {
    s.error = GifErrorString(err);
    s.out.clear();
  }
  return false;
}

float TimeLapseGif::Encoder::progress() const {
  return s_->plan.empty() ? (s_->over ? 1.0f : 0.0f) : static_cast<float>(s_->next) / s_->plan.size();
}

const std::string& TimeLapseGif::Encoder::error() const { return s_->error; }

std::vector<uint8_t> TimeLapseGif::Encoder::Take() {
  return s_->error.empty() ? std::move(s_->out) : std::vector<uint8_t>{};
}

std::vector<uint8_t> TimeLapseGif::Encode(const Input& in, std::string& error) {
  Encoder e(in);
  while (e.Next()) {
  }
  error = e.error();
  return e.Take();
}

}  // namespace tesserae
