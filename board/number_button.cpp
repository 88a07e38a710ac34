/*
 * Keeps one palette swatch's look in step with its number's colour, remaining count and
 * completion. SetColor stores the colour that the count, bar, pattern and check mark read when
 * their own methods run, so it has to come before them. The bar and pattern objects are made the
 * first time they are wanted, then only recoloured and switched on or off. CompletePainting hides
 * the working parts, and isComplete keeps later calls from showing them again.
 */
#include "board/number_button.h"

#include <string>

#include "audio/sound.h"
#include "board/board.h"
#include "board/bottom_buttons.h"
#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/tile_patterns.h"

namespace tesserae {

namespace {
constexpr float kCheckWidthCoef = 0.38f;  // of the button's width

Color ContrastColor(Color c) { return c.IsDark() ? Color::White() : Color::Black(); }
}  // namespace

void NumberButton::SetColor(Color c) {
  color = c;
  if (Image* image = gameObject()->GetComponent<Image>()) image->color = c;
  if (numberText) numberText->color = ContrastColor(c);
}

void NumberButton::Start() {
  if (numberText) numberText->text = std::to_string(number);
  // A button marked complete before it starts gets its finished look here.
  if (isComplete) CompletePainting();
}

void NumberButton::OnClick() {
  if (bottomButtons) bottomButtons->SetSelectionPosition(number - 1);
  if (Board::instance) Board::instance->Highlight(number);
  Sound::PlayButton();
}

void NumberButton::SetRemaining(int count) {
  // The stored count begins at -1, so a first count of 0 is still written. Without a countText
  // nothing is recorded.
  if (count == shownRemaining_ || !countText) return;
  shownRemaining_ = count;
  countText->text = std::to_string(count);
  countText->color = ContrastColor(color);
  countText->gameObject()->SetActive(!isComplete && count > 0);
}

void NumberButton::SetLookalike(bool lookalike) {
  // The number already reads in the swatch's contrast colour; a bar of that colour
  // under it tells the player this swatch has a twin on the page.
  GameObject* bar = lookalikeBar_;
  if (lookalike && !bar) {
    bar = lookalikeBar_ = world().CreateUIObject("LookalikeBar", gameObject());
    Transform& t = bar->transform();
    t.anchorMin = {0.3f, 0.16f};
    t.anchorMax = {0.7f, 0.22f};
    t.sizeDelta = {0, 0};
    // Not a raycast target, so a tap on the bar is left to the button beneath it.
    bar->AddComponent<Image>()->raycastTarget = false;
  }
  if (!bar) return;
  bar->GetComponent<Image>()->color = ContrastColor(color);
  bar->SetActive(lookalike && !isComplete);
}

void NumberButton::SetPattern(bool shown) {
  if (shown && !pattern_) {
    pattern_ = world().CreateUIObject("Pattern", gameObject());
    Transform& t = pattern_->transform();
    // Inside the swatch's rounded corners.
    t.anchorMin = {0.12f, 0.12f};
    t.anchorMax = {0.88f, 0.88f};
    t.sizeDelta = {0, 0};
    // Drawn first among the button's children, so the number stays on top.
    t.SetSiblingIndex(0);
    // Starts fully transparent and gets white pixels only where the mask is set, so the image's
    // colour alone decides the ink and one texture serves any swatch colour.
    auto tex = Texture::Create(TilePatterns::kSize, TilePatterns::kSize, {0, 0, 0, 0});
    tex->filterMode = FilterMode::Point;
    const uint64_t mask = TilePatterns::Mask(number);
    // Rows are flipped on writing: pattern row 0 lands in texture row kSize - 1 and the last
    // pattern row in texture row 0.
    for (int y = 0; y < TilePatterns::kSize; ++y)
      for (int x = 0; x < TilePatterns::kSize; ++x)
        if (TilePatterns::At(mask, x, y)) tex->SetPixel32(x, TilePatterns::kSize - 1 - y, {255, 255, 255, 255});
    auto* image = pattern_->AddComponent<Image>();
    image->sprite = Sprite::Create(tex);
    image->raycastTarget = false;
  }
  if (!pattern_) return;
  Color ink = ContrastColor(color);
  ink.a = 0.3f;
  pattern_->GetComponent<Image>()->color = ink;
  pattern_->SetActive(shown && !isComplete);
}

void NumberButton::CompletePainting() {
  if (Button* button = gameObject()->GetComponent<Button>()) button->interactable = false;
  if (numberText) numberText->gameObject()->SetActive(false);
  if (countText) countText->gameObject()->SetActive(false);
  if (lookalikeBar_) lookalikeBar_->SetActive(false);
  if (pattern_) pattern_->SetActive(false);
  if (checkedIcon) {
    checkedIcon->gameObject()->SetActive(true);
    Transform& check = checkedIcon->transform();
    Rect current = check.rect();
    float w = kCheckWidthCoef * transform().rect().width;
    // Keeps the icon's proportions: on a button 100 wide, a 40 by 30 icon becomes 38 by 28.5. An
    // icon of zero width becomes a square, which avoids dividing by zero.
    float h = current.width != 0 ? w * (current.height / current.width) : w;
    check.SetSize({w, h});
    checkedIcon->color = ContrastColor(color);
  }
  isComplete = true;
}

}  // namespace tesserae
