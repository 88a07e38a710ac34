/*
 * Runs the linked tests with log echo off and turns a failed engine assertion into a test failure
 * at its own file and line.
 */
#include <gtest/gtest.h>

#include "engine/assert.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  tesserae::Log::SetEcho(false);
  tesserae::SetAssertHandler([](std::string_view expr, std::string_view file, int line) {
    ADD_FAILURE_AT(std::string(file).c_str(), line) << "assertion failed: " << expr;
  });
  return RUN_ALL_TESTS();
}
