/*
 * Passes a failed check to the installed handler, or to the error log when none is set. Installing
 * an empty handler brings the logging back.
 */
#include "engine/assert.h"

#include <string>

#include "engine/log.h"

namespace tesserae {

namespace {
// A function-local static is built on first use, so a handler can be installed even during static
// initialisation.
AssertHandler& Handler() {
  static AssertHandler h;
  return h;
}
}  // namespace

void SetAssertHandler(AssertHandler handler) { Handler() = std::move(handler); }

void AssertFailed(std::string_view expression, std::string_view file, int line) {
  if (Handler()) {
    Handler()(expression, file, line);
    return;
  }
  Log::Error("assertion failed: " + std::string(expression) + " at " + std::string(file) + ":" + std::to_string(line));
}

}  // namespace tesserae
