// Small building blocks the scene set-up shares: rect transforms placed by anchors,
// pivot, anchored position and size, and the plain images, labels, buttons and
// sliders the screens draw on them.
#pragma once
#include <string>

#include "engine/math.h"
#include "engine/ui/rounded_rect.h"

namespace tesserae {

class Button;
class GameObject;
class Image;
class Slider;
class Text;

// The colours the screens share.
namespace ui {
inline constexpr Color kBackground{0.96f, 0.95f, 0.93f, 1};  // the home and create screens
inline constexpr Color kBar{1, 1, 1, 1};
inline constexpr Color kPanel{0.98f, 0.97f, 0.95f, 1};  // dialogs
inline constexpr Color kInk{0.20f, 0.20f, 0.25f, 1};
// The accent and the secondary grey carry white labels, and the muted grey is text on
// the bars and panels: each at least 4.5 : 1 against what it meets.
inline constexpr Color kAccent{0.16f, 0.43f, 0.83f, 1};
inline constexpr Color kSecondary{0.42f, 0.44f, 0.48f, 1};
inline constexpr Color kMuted{0.40f, 0.41f, 0.45f, 1};
inline constexpr Color kButton{0.22f, 0.22f, 0.25f, 1};
inline constexpr Color kSliderTrack{0.85f, 0.85f, 0.88f, 1};

// The look's scales, in canvas units. A canvas unit is a third of a CSS pixel on the
// reference phone and never less anywhere (the canvas density floor), so these hold
// as CSS sizes on every screen. docs/look.md shows them.
inline constexpr float kTouch = 132;  // the least touch area a side: 44 CSS px
inline constexpr float kGap = 24;     // the least room between two controls: 8 CSS px
// Spacing: 4, 8, 16, 24 and 40 CSS px.
inline constexpr float kSpaceXs = 12, kSpaceS = 24, kSpaceM = 48, kSpaceL = 72, kSpaceXl = 120;
// Corners and relief, in CSS px: controls, panels and dialogs, and the depth of a
// raised control's shadow (what a press pushes it down by).
inline constexpr float kRadius = 8, kPanelRadius = 16, kTrackRadius = 4, kDepth = 2;
// Type: caption, body, label, heading, title (12 to 24 CSS px at the floor).
inline constexpr float kTypeCaption = 34, kTypeBody = 40, kTypeLabel = 44, kTypeHeading = 56, kTypeTitle = 72;
}  // namespace ui

GameObject* MakeRect(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                     Vec2 position, Vec2 size);
// Anchored and pivoted at its parent's centre.
GameObject* MakeCentred(GameObject* parent, const std::string& name, Vec2 position, Vec2 size);
// Filling its parent.
GameObject* MakeStretched(GameObject* parent, const std::string& name);

Image* AddImage(GameObject* o, Color color, bool raycast = true);
// Text that lets clicks through to what lies under it.
Text* AddLabel(GameObject* o, const std::string& text, float fontSize, Color color);
// A button drawn by a raised rounded image of `color`: pressed, it darkens and sinks
// (no shadow); disabled, it fades, flat. Its touch area is at least ui::kTouch a
// side, whatever is drawn.
Button* AddButton(GameObject* o, Color color);
// `image` drawn as a rounded rectangle of corner `radius` CSS px, sliced, rasterised
// for this screen's pixel ratio; `margin` CSS px of its rect left clear all round.
void MakeRounded(Image* image, float radius, Relief relief = Relief::Flat, float margin = 0);
// A left-to-right slider on `o`: the track, a fill and a handle of `handleSize`, all
// rounded, the handle raised like a button. The fill and the handle's travel stop
// `inset` short of the track's length.
Slider* AddSlider(GameObject* o, Color track, Color fill, Color handle, float inset, Vec2 handleSize);
// The touch area of `o`'s graphic grown to at least ui::kTouch a side.
void EnsureTouchArea(GameObject* o);

}  // namespace tesserae
