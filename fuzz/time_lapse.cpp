// The time-lapse reader: any bytes give a refusal or the paints of the good blocks,
// every one a tile of the picture; the good part alone reads back whole to the same
// paints, so the next append (which cuts the file there) keeps exactly them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "board/time_lapse_recording.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  // The tile count the header names, so inputs get past it; most pictures are small.
  uint32_t tiles = 0;
  if (size >= 9) tiles = data[5] | data[6] << 8 | data[7] << 16 | static_cast<uint32_t>(data[8]) << 24;
  std::string error;
  const auto decoded = tesserae::TimeLapseRecording::Decode(bytes, tiles, error);
  if (!decoded) {
    FUZZ_EXPECT(!error.empty());
    return 0;
  }
  FUZZ_EXPECT(decoded->goodBytes <= size);
  FUZZ_EXPECT(decoded->damage.empty() == (decoded->goodBytes == size));
  for (uint32_t paint : decoded->paints) FUZZ_EXPECT(paint < tiles);
  const auto again = tesserae::TimeLapseRecording::Decode(bytes.first(decoded->goodBytes), tiles, error);
  FUZZ_EXPECT(again && again->damage.empty() && again->paints == decoded->paints);
  return 0;
}
