// The time-lapse as an animated GIF: the picture as it looked before the first paint,
// then the paints in their recorded order over at most `kMaxFrames` frames lasting
// `kTotalCentiseconds` in all, whatever the picture's size; the last frame is the
// finished picture. Small pictures are enlarged by whole pixels (crisp) to at least
// `kMinSide` where that stays within 1024 pixels.
//
// Each frame after the first covers only the rectangle that changed since the one
// before, with the pixels that did not change left transparent (kept from the frame
// below), which keeps big pictures fast to encode and their files small.
// Colours: exact when the two images have at most 256 colours between them (the
// unpainted greys are kept to 16 levels to leave room); otherwise every colour is
// taken to the nearest of an even 8 × 8 × 4 cube, and that is logged.
#pragma once
#include <cstdint>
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
  static Input FromRecording(const Texture& color, const Texture* gray, std::span<const uint32_t> paintedTiles);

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
