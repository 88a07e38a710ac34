// Each key of keyboard play takes its action; keys pressed this frame come out in order.
#include <gtest/gtest.h>

#include "board/key_bindings.h"

namespace tesserae::testing {
namespace {

TEST(KeyBindingsTest, EachKeyTakesItsAction) {
  struct Case {
    KeyCode key;
    bool shift;
    KeyAction action;
    int number;
  };
  // The digit row counts 1 to 9 and then 0 as 10. The number stays 0 for actions that pick none,
  // and Shift alone maps to None.
  for (Case c : std::vector<Case>{
           {KeyCode::Alpha1, false, KeyAction::PickNumber, 1},
           {KeyCode::Alpha9, false, KeyAction::PickNumber, 9},
           {KeyCode::Alpha0, false, KeyAction::PickNumber, 10},
           {KeyCode::Tab, false, KeyAction::NextNumber, 0},
           {KeyCode::Tab, true, KeyAction::PreviousNumber, 0},
           {KeyCode::LeftArrow, false, KeyAction::PanLeft, 0},
           {KeyCode::RightArrow, false, KeyAction::PanRight, 0},
           {KeyCode::UpArrow, false, KeyAction::PanUp, 0},
           {KeyCode::DownArrow, false, KeyAction::PanDown, 0},
           {KeyCode::Plus, false, KeyAction::ZoomIn, 0},
           {KeyCode::Minus, false, KeyAction::ZoomOut, 0},
           {KeyCode::Home, false, KeyAction::WholePicture, 0},
           {KeyCode::F, false, KeyAction::FindNext, 0},
           {KeyCode::Space, false, KeyAction::PaintFound, 0},
           {KeyCode::B, false, KeyAction::ToggleFill, 0},
           {KeyCode::Question, true, KeyAction::Help, 0},
           {KeyCode::Escape, false, KeyAction::Back, 0},
           {KeyCode::Shift, true, KeyAction::None, 0},
       }) {
    KeyBinding b = KeyBindings::For(c.key, c.shift);
    // The key code is printed on failure because the loop would not otherwise tell which case
    // broke.
    EXPECT_EQ(b.action, c.action) << static_cast<int>(c.key);
    EXPECT_EQ(b.number, c.number) << static_cast<int>(c.key);
  }
}

TEST(KeyBindingsTest, PressedReadsThisFramesKeysWithShift) {
  Input input;
  // Shift goes down one frame earlier, so in the next frame it is held but not newly pressed, and
  // it must still modify Tab.
  input.QueueKey(KeyCode::Shift, true);
  input.BeginFrame();
  input.QueueKey(KeyCode::Tab, true);
  input.QueueKey(KeyCode::Alpha3, true);
  input.BeginFrame();
  auto pressed = KeyBindings::Pressed(input);
  ASSERT_EQ(pressed.size(), 2u);
  // Tab was queued before 3 but comes out after it, so the result does not follow the order of the
  // key events.
  EXPECT_EQ(pressed[0].action, KeyAction::PickNumber);
  EXPECT_EQ(pressed[0].number, 3);
  // The held Shift turns Tab into the previous number, while 3 still picks its number.
  EXPECT_EQ(pressed[1].action, KeyAction::PreviousNumber);
  // No key was released, so an empty result here shows that a held key acts once and does not
  // repeat each frame.
  input.BeginFrame();
  EXPECT_TRUE(KeyBindings::Pressed(input).empty());
  // Adding or removing a help entry means changing this count.
  EXPECT_EQ(KeyBindings::Help().size(), 10u);
}

}  // namespace
}  // namespace tesserae::testing
