// Image decoding: any bytes give a texture or an error, never a crash, a leak or a read
// out of bounds, and a texture is as large as it says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tesserae::ImageResult result = tesserae::ImageCodec::Decode(std::span<const uint8_t>(data, size));
  if (result) {
    const tesserae::Texture& texture = *result.texture;
    // Touch the corners so a texture smaller than it claims shows up under ASan.
    volatile uint8_t sink = texture.GetPixel32(0, 0).r;
    sink = texture.GetPixel32(texture.width() - 1, texture.height() - 1).a;
    (void)sink;
  }
  return 0;
}
