/*
 * Maps the screen's safe area to the anchors of its own UI rectangle. Start finds the rectangle
 * and applies the area once; Update applies it again when the screen differs from what
 * ApplySafeArea last saw.
 */
#include "services/safe_area_helper.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"

namespace tesserae {

bool SafeAreaHelper::ComputeAnchors(Rect safeArea, int screenWidth, int screenHeight, Vec2& anchorMin,
                                    Vec2& anchorMax) {
  if (screenWidth <= 0 || screenHeight <= 0) return false;
  const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
  // A NaN from a broken platform report clamps to nothing useful; treat it as 0.
  auto fit = [](float v) { return std::isfinite(v) ? Clamp01(v) : 0.0f; };
  // On a screen 2000 high, a safe area from y 100 with height 1800 gives y anchors 0.05 and 0.95.
  anchorMin = {fit(safeArea.x / w), fit(safeArea.y / h)};
  anchorMax = {fit(safeArea.xMax() / w), fit(safeArea.yMax() / h)};
  // A negative size would otherwise put the maximum below the minimum.
  anchorMax = {std::max(anchorMax.x, anchorMin.x), std::max(anchorMax.y, anchorMin.y)};
  return true;
}

void SafeAreaHelper::ApplySafeArea() {
  const Screen& s = world().screen;
  // Remembered before the early returns, so a missing rectangle or an empty screen is not tried
  // again each frame.
  lastWidth_ = s.width;
  lastHeight_ = s.height;
  lastSafeArea_ = s.safeArea;
  if (!panel || !panel->isRect) return;
  Vec2 min, max;
  if (!ComputeAnchors(s.safeArea, s.width, s.height, min, max)) return;
  panel->anchorMin = min;
  panel->anchorMax = max;
}

void SafeAreaHelper::Start() {
  panel = &transform();
  if (!panel->isRect) Log::Warning("SafeAreaHelper on '" + gameObject()->name + "' needs a UI object");
  ApplySafeArea();
}

void SafeAreaHelper::Update() {
  const Screen& s = world().screen;
  if (s.width != lastWidth_ || s.height != lastHeight_ || !(s.safeArea == lastSafeArea_)) ApplySafeArea();
}

}  // namespace tesserae
