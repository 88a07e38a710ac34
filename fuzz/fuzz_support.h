// Shared by the fuzz targets: a quiet log (the targets log on almost every input).
#pragma once
#include "engine/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tesserae::Log::SetEcho(false);
  return 0;
}

// A failed expectation is a crash, so libFuzzer keeps the input.
#define FUZZ_EXPECT(condition)          \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)
