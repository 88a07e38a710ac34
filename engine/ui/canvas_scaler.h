// Sizes a screen-space canvas from a reference resolution, so layouts made for a
// 1080 × 1920 portrait phone keep their proportions on any screen.
//
// Implements: scale with screen size, blending the width and height ratios in log
// space (so a screen twice as wide and half as tall as the reference scales by 1 at
// a match of 0.5). The canvas root is pivot/anchors 0.5, sized to screen / scale and
// scaled by it, centred on the screen: UI world coordinates are then screen pixels,
// origin bottom-left, and canvas units are reference pixels.
// A density floor keeps what is drawn for a finger from shrinking below its size on
// the reference phone: a canvas unit is never less than 1 / referencePixelRatio of a
// CSS pixel, so a short landscape screen gets a canvas as tall as it is in phone
// units (and lays itself out for that) instead of a shrunken portrait one.
// Lacks: constant pixel size and constant physical size modes, expand/shrink matching.
// Put it on a root object (one with a Canvas and no parent).
#pragma once
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"

namespace tesserae {

class CanvasScaler : public Component, public ILayoutController {
 public:
  // Screen pixels of the screen the layout was drawn for; a canvas unit is one of
  // them on that screen.
  Vec2 referenceResolution{1080, 1920};
  // A fraction: 0 matches the width, 1 the height; in between blends them.
  float matchWidthOrHeight = 1;
  // Sprite pixels a canvas unit at native size (Image::SetNativeSize).
  float referencePixelsPerUnit = 100;
  // Screen pixels a CSS pixel on the screen the reference resolution was drawn for;
  // 0 turns the density floor off.
  float referencePixelRatio = 3;

  // Re-reads the screen and resizes the root now. Also runs every frame and before
  // each layout pass, so a resized window is followed before the next raycast.
  void Apply();
  // Screen pixels a canvas unit, as of the last Apply.
  float scaleFactor() const { return scaleFactor_; }
  // The canvas in canvas units, as of the last Apply.
  Vec2 canvasSize() const { return canvasSize_; }

  // Pure maths of the scale, for callers that need it without an object. A
  // non-positive screen or reference side gives 1.
  static float ComputeScaleFactor(Vec2 screen, Vec2 reference, float matchWidthOrHeight);
  // The same, never below pixelRatio / referencePixelRatio (when both are positive).
  static float ComputeScaleFactor(Vec2 screen, Vec2 reference, float matchWidthOrHeight, float pixelRatio,
                                  float referencePixelRatio);

  void SetLayout() override { Apply(); }

 protected:
  void Awake() override { Apply(); }
  void OnEnable() override { Apply(); }
  void Start() override { Apply(); }
  void Update() override { Apply(); }

 private:
  float scaleFactor_ = 1;
  Vec2 canvasSize_{1080, 1920};
};

}  // namespace tesserae
