// Rounded rectangles for sliced images: a white body with corners of a given radius,
// rasterised once for a screen's pixel ratio (a texel a screen pixel), with borders
// set so a sliced Image stretches only the middle and draws the corners crisp at any
// size. White, so the Image's colour tints it; the shadow stays black.
//
// Three reliefs of one size, so a button swaps between them without moving: raised
// (a soft shadow under the body), pressed (the body down by the shadow's depth, no
// shadow) and shadowless (raised without its shadow). Flat: the body fills the whole
// rect (a panel, a track).
//
// A margin leaves clear texels round the body, so cells that meet (a keypad) show
// apart while each still catches the pointer over its whole rect; an outline is the
// body's rim alone (a selection ring over such a cell), drawn whole (Image::Type::Simple)
// at the size it shows at.
#pragma once
#include <memory>

#include "engine/math.h"

namespace tesserae {

class Sprite;

enum class Relief { Raised, Pressed, Shadowless, Flat };

namespace rounded {
// `radius` and `depth` (the shadow's offset) in CSS px, at `pixelRatio` screen pixels
// a CSS px. Cached: the same arguments give the same sprite.
std::shared_ptr<Sprite> Sprite(float radius, float depth, Relief relief, float pixelRatio, float margin = 0);
// A flat body's rim `width` CSS px wide, inside `margin` CSS px of clear, `pixels`
// screen pixels in all (a texel each).
std::shared_ptr<tesserae::Sprite> Outline(Vec2 pixels, float radius, float width, float margin, float pixelRatio);
}  // namespace rounded

}  // namespace tesserae
