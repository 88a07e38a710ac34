#include "services/timer_text.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {
std::string TwoDigits(int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return v < 0 ? "-" + digits : digits;
}

int Saturate(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}
}  // namespace

std::string TimerText::Format(int seconds, bool showHour, bool showMinute, bool showSecond) {
  // Truncating division keeps each part's sign, as a time span's parts do.
  int64_t total = seconds;
  int64_t hours = total / 3600 % 24;
  int64_t minutes = total / 60 % 60;
  int64_t secs = total % 60;
  if (showHour && showMinute) {
    if (showSecond) return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
    return TwoDigits(hours) + ":" + TwoDigits(minutes);
  }
  return TwoDigits(minutes) + ":" + TwoDigits(secs);
}

void TimerText::Start() {
  textUI = gameObject()->GetComponent<Text>();
  if (!textUI) Log::Warning("TimerText on '" + gameObject()->name + "' has no Text to write to");
  UpdateText();
  if (runOnStart) Run();
}

void TimerText::UpdateText() {
  if (!textUI) textUI = gameObject()->GetComponent<Text>();
  if (textUI) textUI->text = Format(timeValue, showHour, showMinute, showSecond);
}

void TimerText::SetTime(int value) {
  timeValue = value < 0 ? 0 : value;
  UpdateText();
}

void TimerText::AddTime(int value) {
  timeValue = Saturate(int64_t{timeValue} + value);
  UpdateText();
}

void TimerText::Run() {
  if (isRunning) return;
  if (timeValue <= 0) {
    onCountDownComplete.Invoke();
    return;
  }
  // A ticker stopped less than a second ago is still waiting out its step; it must
  // not tick beside the new one.
  if (ticker_) StopCoroutine(ticker_);
  isRunning = true;
  ticker_ = StartCoroutine(Tick(++generation_));
  if (!ticker_) isRunning = false;  // refused: the object is inactive
}

Routine TimerText::Tick(unsigned generation) {
  while (isRunning && generation == generation_) {
    UpdateText();
    co_await WaitForSeconds{1.0};
    if (countUp) {
      timeValue = Saturate(int64_t{timeValue} + 1);
    } else if (timeValue <= 0) {
      isRunning = false;
      if (generation == generation_) ticker_ = 0;
      // A listener may restart the countdown or destroy this component: touch nothing after.
      onCountDownComplete.Invoke();
      co_return;
    } else {
      --timeValue;
    }
  }
  if (generation == generation_) ticker_ = 0;
}

}  // namespace tesserae
