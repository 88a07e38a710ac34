// A footer tab button: its two looks, and its tab being its place among its siblings.
#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "library/footer_button.h"
#include "library/game_controller.h"
#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

// Three tab buttons under one footer and three panels, joined to a controller by index. No frame
// is stepped in these tests, so they call the buttons' methods directly instead of tapping them.
// The stored pointers refer to objects in hw's world and are valid only while it lives.
class FooterButtonTest : public ::testing::Test {
 protected:
  FooterButtonTest() {
    World& w = hw.world();
    controller = w.CreateObject("GameController")->AddComponent<GameController>();
    GameObject* footer = w.CreateUIObject("Footer");
    for (int i = 0; i < 3; ++i) {
      GameObject* o = w.CreateUIObject("Tab" + std::to_string(i), footer);
      FooterButton* b = o->AddComponent<FooterButton>();
      b->icon = w.CreateUIObject("Icon", o)->AddComponent<Image>();
      b->text = w.CreateUIObject("Label", o)->AddComponent<Text>();
      // Every button gets two sprites of its own, so comparing pointers tells on from off and one
      // button from another.
      b->iconOn = Sprite::Create(Texture::Create(1, 1));
      b->iconOff = Sprite::Create(Texture::Create(1, 1));
      b->colorOn = {1, 0, 0, 1};
      b->colorOff = {0, 0, 1, 1};
      buttons.push_back(b);
      GameObject* panel = w.CreateUIObject("Panel" + std::to_string(i));
      panels.push_back(panel);
    }
    controller->footerbuttons = buttons;
    controller->tabContents = panels;
  }
  testing::HeadlessWorld hw;
  GameController* controller = nullptr;
  std::vector<FooterButton*> buttons;
  std::vector<GameObject*> panels;
};

TEST_F(FooterButtonTest, SetActiveSwapsTheIconAndTheLabelColour) {
  FooterButton* b = buttons[0];
  b->SetActive(true);
  EXPECT_EQ(b->icon->sprite, b->iconOn);
  EXPECT_EQ(b->text->color, b->colorOn);
  b->SetActive(false);
  EXPECT_EQ(b->icon->sprite, b->iconOff);
  EXPECT_EQ(b->text->color, b->colorOff);
}

TEST_F(FooterButtonTest, AClickOpensTheTabOfItsSiblingIndex) {
  // The click goes through the controller, which shows one panel, hides the other two and sets the
  // look of all three buttons.
  buttons[2]->OnClick();
  EXPECT_EQ(controller->currentTab, 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panels[i]->activeSelf(), i == 2) << i;
    EXPECT_EQ(buttons[i]->icon->sprite, i == 2 ? buttons[i]->iconOn : buttons[i]->iconOff) << i;
  }
  // Its place, not its creation order, names the tab.
  buttons[2]->transform().SetSiblingIndex(0);
  // The controller's footerbuttons still has this button last, while its sibling index is now 0.
  // The two orders disagree from here on, so only currentTab is checked.
  buttons[2]->OnClick();
  EXPECT_EQ(controller->currentTab, 0);
}

}  // namespace
}  // namespace tesserae
