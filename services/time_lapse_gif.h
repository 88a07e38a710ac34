// The time-lapse as an animated GIF: the picture as it looked before the first paint,
// then the paints in their recorded order over at most `kMaxFrames` frames lasting
// `kTotalCentiseconds` in all, whatever the picture's size; the last frame is the
// finished picture. Small pictures are enlarged by whole pixels (crisp) to at least
// `kMinSide` where that stays within 1024 pixels; pictures over 1024 pixels a side are
// reduced by the smallest whole factor that brings them within it, each GIF pixel
// showing one picture pixel (a 4096² GIF of 120 frames would be tens of megabytes and
// take seconds a frame to encode, and no share target takes it).
//
// Each frame after the first covers only the rectangle that changed since the one
// before, with the pixels that did not change left transparent (kept from the frame
// below), which keeps big pictures fast to encode and their files small.
// Colours: exact when the two images have at most 256 colours between them (the
// unpainted greys are kept to 16 levels to leave room); otherwise every colour is
// taken to the nearest of an even 8 × 8 × 4 cube, and that is logged.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"

namespace tesserae {

class Texture;

class TimeLapseGif {
 public:
  static constexpr int kMaxFrames = 120;
  static constexpr int kTotalCentiseconds = 500;
  static constexpr int kMinSide = 480;
  static constexpr int kMaxUpscaledSide = 1024;

  struct Input {
    int size = 0;                       // picture edge, pixels
    std::vector<Color32> start;         // size × size, bottom row first: before the first paint
    std::vector<Color32> finished;      // the same: the finished picture
    std::vector<uint32_t> paintPixels;  // y * size + x of each recorded paint, in order
  };

  // From the colour and grey pictures and the recorded tile order: a recorded tile
  // starts as its grey moved 30 % toward white (as the board shows it), any other
  // pixel as it is finished (painted before the recording began, or not paintable).
  // With `maxSide` > 0, a picture larger than that is reduced (Reduction) and only the
  // paints of the pixels it keeps are kept.
  static Input FromRecording(const Texture& color, const Texture* gray, std::span<const uint32_t> paintedTiles,
                             int maxSide = 0);
  // FromRecording a piece at a time (a few milliseconds a step), for work that must
  // not hold up a frame. The pictures and the recording must outlive it, unchanged.
  class InputReader {
   public:
    InputReader(const Texture& color, const Texture* gray, std::span<const uint32_t> paintedTiles, int maxSide = 0);
    // False once the input is whole.
    bool Next();
    float progress() const;  // 0 to 1
    Input Take();

   private:
    enum class Phase { Finished, Count, Order, Paints, Pixels, Done };
    const Texture& color_;
    const Texture* gray_;
    std::span<const uint32_t> painted_;
    int full_, factor_ = 1;
    Phase phase_ = Phase::Finished;
    size_t at_ = 0;  // the phase's next row or entry
    uint32_t recorded_ = 0;
    std::vector<uint32_t> columnStart_, orderOf_, rank_, paints_;
    Input in_;
  };
  // The whole factor a picture of this edge is reduced by to fit `maxSide` (1: none).
  static int Reduction(int size, int maxSide);

  // The GIF a frame at a time, for work that must not hold up a frame.
  class Encoder {
   public:
    explicit Encoder(Input input);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    // Writes the next frame (the first call also the palette and the file's head);
    // false once the file is whole or has failed.
    bool Next();
    // Frames written, as a share of all of them.
    float progress() const;
    // Set when it failed.
    const std::string& error() const;
    // The file, once Next has returned false; empty on failure.
    std::vector<uint8_t> Take();

   private:
    struct State;
    std::unique_ptr<State> s_;
  };

  // The GIF file; empty with `error` set on failure.
  static std::vector<uint8_t> Encode(const Input& input, std::string& error);

  // How many paints frame k shows, k = 0 .. frames - 1: 0 first and all of them last.
  static std::vector<size_t> FramePlan(size_t paints, int maxFrames = kMaxFrames);
  // Whole-centisecond delays that add up to `total` exactly, none below 2 (browsers
  // slow faster frames down to a tenth of a second).
  static std::vector<int> FrameDelays(int frames, int total = kTotalCentiseconds);
  // The whole-pixel enlargement of a picture of this edge.
  static int Scale(int size);
};

}  // namespace tesserae
