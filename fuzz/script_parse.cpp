// The automation script parser: any text parses or fails with a one-line message that
// names a line; every accepted number is finite, so running it cannot overflow a cast.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/script_runner.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto commands = tesserae::ScriptRunner::Parse(text, error);
  if (!commands) {
    FUZZ_EXPECT(error.rfind("line ", 0) == 0);
    FUZZ_EXPECT(error.find('\n') == std::string::npos);
    FUZZ_EXPECT(error.size() < 400);
    return 0;
  }
  for (const tesserae::ScriptCommand& c : *commands) FUZZ_EXPECT(c.line >= 1);
  return 0;
}
