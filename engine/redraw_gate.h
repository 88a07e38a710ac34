// Whether a window needs a new frame drawn. A window keeps showing what it last
// presented, so a frame whose draw lists, and the pixels of the textures they sample,
// equal the last drawn frame's can be skipped: an idle screen costs the world's step
// and the list build, not the rasterising and the present.
//
// Whatever changes what is seen changes the lists (input that tints or moves
// something, a tween, a routine, an animation, a toast, an advert, a download that
// brings a picture) or a texture's version (pixels written), so the decision needs no
// list of causes. What the lists cannot know (the window's content lost to an expose)
// comes in through Invalidate.
#pragma once
#include <cstdint>

namespace tesserae {

struct DrawFrame;

class RedrawGate {
 public:
  // True, and remembered as the frame on screen, when `frame` differs from the last
  // frame this said true for, or after Invalidate.
  bool ShouldDraw(const DrawFrame& frame);
  // The next frame is drawn whatever it holds.
  void Invalidate() { valid_ = false; }

  long drawn() const { return drawn_; }
  long skipped() const { return skipped_; }

  // A 64-bit digest of everything a backend reads from the frame: sizes, clears,
  // vertices, indices, text runs and their bytes, and each command with its texture's
  // version and sampling.
  static uint64_t Fingerprint(const DrawFrame& frame);

 private:
  uint64_t shown_ = 0;
  bool valid_ = false;
  long drawn_ = 0;
  long skipped_ = 0;
};

}  // namespace tesserae
