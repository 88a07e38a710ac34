#include "audio/my_button.h"

#include "audio/sound.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"

namespace tesserae {

void MyButton::Start() {
  button = gameObject()->GetComponent<Button>();
  if (button) clickListener_ = button->onClick.AddListener([this] { OnButtonClick(); });
}

void MyButton::OnDestroy() {
  // Only while the button is still there; with the whole object going it no longer is.
  if (button && gameObject()->GetComponent<Button>() == button) button->onClick.RemoveListener(clickListener_);
  button = nullptr;
}

void MyButton::OnButtonClick() { Sound::PlayButton(); }

}  // namespace tesserae
