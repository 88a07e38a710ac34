// A clock text ("05:00", "01:02:05") on the Text of the same object, ticking once a
// second of game time, up or down. The rewarded-video countdown is one.
#pragma once
#include <string>

#include "engine/component.h"
#include "engine/ui/button.h"

namespace tesserae {

class Text;

class TimerText : public Component {
 public:
  bool countUp = true;
  bool runOnStart = false;
  int timeValue = 0;  // seconds
  bool showHour = false;
  bool showMinute = true;
  bool showSecond = true;
  // Called when a countdown passes zero (one second after 00:00 appeared), or at once
  // by Run when there is nothing left to count.
  UIEvent<> onCountDownComplete;
  bool isRunning = false;
  // The Text of this object; looked up on Start (or on the first write before that).
  Text* textUI = nullptr;

  void Run();
  void UpdateText();
  void SetTime(int value);  // negative counts as 0
  void AddTime(int value);  // saturates at the int range
  // The tick in progress still finishes its step; then the ticking ends.
  void Stop() { isRunning = false; }

  // The text for `seconds`: hours, minutes and seconds with hours and minutes both
  // shown, else minutes and seconds; days are dropped, numbers zero-padded to two.
  static std::string Format(int seconds, bool showHour, bool showMinute, bool showSecond);

 protected:
  void Start() override;
  void OnDisable() override { isRunning = false; }

 private:
  Routine Tick(unsigned generation);
  unsigned generation_ = 0;  // a fresh Run retires any ticker still finishing its step
  RoutineId ticker_ = 0;
};

}  // namespace tesserae
