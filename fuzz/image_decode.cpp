// Image decoding: any bytes give a texture or an error, never a crash, a leak or a read
// out of bounds, and a texture holds exactly the pixels its size says.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image_codec.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const tesserae::ImageResult result = tesserae::ImageCodec::Decode(std::span<const uint8_t>(data, size));
  if (result) {
    const tesserae::Texture& texture = *result.texture;
    FUZZ_EXPECT(texture.width() > 0 && texture.height() > 0);
    FUZZ_EXPECT(texture.GetPixels32().size() == size_t(texture.width()) * size_t(texture.height()));
  }
  return 0;
}
