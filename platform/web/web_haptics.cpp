/*
 * Counts each request before asking the page to vibrate, and logs only the first time that fails.
 */
#include "platform/web/web_haptics.h"

#include <emscripten/emscripten.h>

#include "engine/log.h"

namespace tesserae {

namespace {
// clang-format off
EM_JS(int, tesserae_web_vibrate, (int ms), {
  if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return 0;
  try { return navigator.vibrate(ms) ? 1 : 0; } catch (e) { return 0; }
});
// clang-format on
}  // namespace

void WebHaptics::Vibrate() {
  ++vibrations_;
  // The browser is asked first, so warned_ silences later messages but not later attempts.
  if (tesserae_web_vibrate(kMilliseconds) || warned_) return;
  warned_ = true;
  Log::Info("This browser cannot vibrate; vibration requests are counted only");
}

}  // namespace tesserae
