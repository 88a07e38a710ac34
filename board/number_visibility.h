// When a tile's number shows, and how big it is drawn. Besides the camera-size rule
// (numbers below `markedOrthographicSize`, past the first 15 % of the zoom), a number
// shows whenever its tile is at least kMinTilePixels wide on screen, so a small picture
// shows its numbers at the whole-picture zoom. The text shrinks for long numbers so
// that two and three digits stay inside their tile.
#pragma once

namespace tesserae {

class NumberVisibility {
 public:
  static constexpr float kMinTilePixels = 18;
  static constexpr float kZoomThreshold = 0.15f;
  // Width of a digit over the text height, for the game's font (DejaVu Sans digits are
  // 0.636 em wide) with a little room.
  static constexpr float kDigitAdvance = 0.66f;
  static constexpr float kFill = 0.84f;  // of the tile's width the text may take

  // On-screen width of a tile of `tileWorld` units under an orthographic camera of
  // half-height `cameraSize` on a screen `screenHeight` pixels tall.
  static float TilePixels(float tileWorld, float cameraSize, float screenHeight) {
    return cameraSize > 0 ? tileWorld * screenHeight / (2 * cameraSize) : 0;
  }
  static bool Show(float zoom, float cameraSize, float markedSize, float tilePixels) {
    return (zoom > kZoomThreshold && cameraSize < markedSize) || tilePixels >= kMinTilePixels;
  }
  // Text height for a number of `digits` digits: `baseHeight` unless that would run
  // wider than the tile allows.
  static float TextHeight(int digits, float tileWorld, float baseHeight) {
    float fit = digits > 0 ? kFill * tileWorld / (static_cast<float>(digits) * kDigitAdvance) : baseHeight;
    return fit < baseHeight ? fit : baseHeight;
  }
};

}  // namespace tesserae
