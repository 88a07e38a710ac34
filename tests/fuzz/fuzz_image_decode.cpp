// libFuzzer target for the image decoders: any bytes must give a texture or an error,
// never a crash, a leak or a read out of bounds. Not part of the unit-test build.
// Build, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/fuzz_image_decode.cpp
//     engine/image_codec.cpp engine/texture.cpp engine/log.cpp -lspng -lturbojpeg -o fuzz_image_decode
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/image_codec.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tesserae::Log::SetEcho(false);
  return 0;
}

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
