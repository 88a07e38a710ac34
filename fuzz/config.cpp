// The configuration: any bytes give a configuration or a refusal, never a crash or an
// exception; a refusal is one short line that quotes no value from the file (it may
// hold the catalogue key).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "services/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tesserae::ConfigLoadResult result = tesserae::GameConfig::ParseConfig(text, "fuzz");
  FUZZ_EXPECT(result.config.has_value() == result.error.empty());
  FUZZ_EXPECT(result.error.find('\n') == std::string::npos);
  FUZZ_EXPECT(result.error.size() < 200);
  return 0;
}
