#include "board/number_button.h"

#include <string>

#include "audio/sound.h"
#include "board/board.h"
#include "board/bottom_buttons.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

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
  if (isComplete) CompletePainting();
}

void NumberButton::OnClick() {
  if (bottomButtons) bottomButtons->SetSelectionPosition(number - 1);
  if (Board::instance) Board::instance->Highlight(number);
  Sound::PlayButton();
}

void NumberButton::SetRemaining(int count) {
  if (count == shownRemaining_ || !countText) return;
  shownRemaining_ = count;
  countText->text = std::to_string(count);
  countText->color = ContrastColor(color);
  countText->gameObject()->SetActive(!isComplete && count > 0);
}

void NumberButton::SetLookalike(bool lookalike) {
  if (!numberText) return;
  // The number in the swatch's opposite on a plate of the swatch's contrast: the
  // player tells the two apart by number at a glance.
  Image* plate = numberText->gameObject()->GetComponent<Image>();
  if (lookalike && !plate) plate = numberText->gameObject()->AddComponent<Image>();
  if (plate) {
    plate->raycastTarget = false;
    plate->color = lookalike ? ContrastColor(color) : Color::Clear();
  }
  numberText->color = lookalike ? (color.IsDark() ? Color::Black() : Color::White()) : ContrastColor(color);
}

void NumberButton::CompletePainting() {
  if (Button* button = gameObject()->GetComponent<Button>()) button->interactable = false;
  if (numberText) numberText->gameObject()->SetActive(false);
  if (countText) countText->gameObject()->SetActive(false);
  if (checkedIcon) {
    checkedIcon->gameObject()->SetActive(true);
    Transform& check = checkedIcon->transform();
    Rect current = check.rect();
    float w = kCheckWidthCoef * transform().rect().width;
    float h = current.width != 0 ? w * (current.height / current.width) : w;
    check.SetSize({w, h});
    checkedIcon->color = ContrastColor(color);
  }
  isComplete = true;
}

}  // namespace tesserae
