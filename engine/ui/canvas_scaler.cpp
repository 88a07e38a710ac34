/*
 * Works out a canvas's scale from the screen and fits its root rectangle to it. Apply reads the
 * screen, takes the factor from the static functions and writes the cached values and the
 * transform. Nothing builds on the previous result, so it can run any number of times.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/world.h"

namespace tesserae {

float CanvasScaler::ComputeScaleFactor(Vec2 screen, Vec2 reference, float match) {
  if (screen.x <= 0 || screen.y <= 0 || reference.x <= 0 || reference.y <= 0) return 1;
  match = Clamp01(match);
  // Blending the logarithms keeps the result symmetric: 2× wider and 2× shorter
  // averages to 1, where a linear blend would give 1.25.
  float logWidth = std::log2(screen.x / reference.x);
  // With match 0.5, half the reference width at full height gives logs of -1 and 0, so a scale of
  // about 0.71.
  float logHeight = std::log2(screen.y / reference.y);
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float CanvasScaler::ComputeScaleFactor(Vec2 screen, Vec2 reference, float match, float pixelRatio,
                                       float referencePixelRatio) {
  const float fit = ComputeScaleFactor(screen, reference, match);
  // Written as a negated test so that NaN skips the floor too.
  if (!(pixelRatio > 0) || !(referencePixelRatio > 0)) return fit;
  // A fit of 0.6 with both ratios at 3 is raised to 1.
  return std::max(fit, pixelRatio / referencePixelRatio);
}

void CanvasScaler::Apply() {
  if (!gameObject()) return;
  const Screen& screen = world().screen;
  Vec2 size{static_cast<float>(screen.width), static_cast<float>(screen.height)};
  scaleFactor_ =
      ComputeScaleFactor(size, referenceResolution, matchWidthOrHeight, screen.pixelRatio, referencePixelRatio);
  canvasSize_ = {size.x / scaleFactor_, size.y / scaleFactor_};
  Transform& t = transform();
  t.pivot = {0.5f, 0.5f};
  t.anchorMin = {0.5f, 0.5f};
  t.anchorMax = {0.5f, 0.5f};
  t.sizeDelta = canvasSize_;
  t.SetLocalScale({scaleFactor_, scaleFactor_, 1});
  t.anchoredPosition = {size.x / 2, size.y / 2};
}

}  // namespace tesserae
