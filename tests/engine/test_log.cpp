/*
 * Checks that the log writes a message as one line, with control characters escaped, and that a
 * log path which is a symbolic link leaves its target as it was. The log's state is static and
 * shared, so both tests turn the echo off and put it back.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

TEST(LogTest, ControlCharactersAreEscapedSoAMessageIsOneLine) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // The explicit length 5 carries the NUL into the view; from the bare literal it would end after
  // "nul".
  for (Case c :
       {Case{"plain text, tabs\tstay", "plain text, tabs\tstay"}, Case{"key\nerror: forged", "key\\nerror: forged"},
        Case{"a\rb", "a\\rb"}, Case{"bell\x07 esc\x1b[2J del\x7f", "bell\\x07 esc\\x1b[2J del\\x7f"},
        Case{std::string_view("nul\0!", 5), "nul\\x00!"}, Case{"Zoë ✓", "Zoë ✓"}}) {
    EXPECT_EQ(Log::Escape(c.in), c.out);
  }
  Log::SetEcho(false);
  Log::ClearCaptured();
  Log::Warning("bad key \"a\nb\"");
  Log::SetEcho(true);
  EXPECT_EQ(Log::Lines(), std::vector<std::string>{"bad key \"a\\nb\""});
}

TEST(LogTest, TheFileIsNeverAppendedToThroughALink) {
  const std::string dir = testing::MakeTempDir("tesserae-log");
  const std::string victim = dir + "/victim.txt";
  std::ofstream(victim) << "precious";
  std::filesystem::create_symlink(victim, dir + "/log.txt");
  Log::SetEcho(false);
  Log::SetFile(dir + "/log.txt");
  Log::Info("a line");
  Log::SetFile("");
  Log::SetEcho(true);
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae
