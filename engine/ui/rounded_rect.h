// Rounded rectangles for sliced images: a white body with corners of a given radius,
// rasterised once for a screen's pixel ratio (a texel a screen pixel), with borders
// set so a sliced Image stretches only the middle and draws the corners crisp at any
// size. White, so the Image's colour tints it; the shadow stays black.
//
// Three reliefs of one size, so a button swaps between them without moving: raised
// (a soft shadow under the body), pressed (the body down by the shadow's depth, no
// shadow) and shadowless (raised without its shadow). Flat: the body fills the whole
// rect (a panel, a track).
#pragma once
#include <memory>

namespace tesserae {

class Sprite;

enum class Relief { Raised, Pressed, Shadowless, Flat };

namespace rounded {
// `radius` and `depth` (the shadow's offset) in CSS px, at `pixelRatio` screen pixels
// a CSS px. Cached: the same arguments give the same sprite.
std::shared_ptr<Sprite> Sprite(float radius, float depth, Relief relief, float pixelRatio);
}  // namespace rounded

}  // namespace tesserae
