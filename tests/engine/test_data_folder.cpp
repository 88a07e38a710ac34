/*
 * Checks that DataFolder keeps its reads, writes and removals to plain names inside one folder,
 * and how it picks that folder. Each test works in a fresh temporary directory that TearDown
 * deletes, with the log captured so refusals and failures can be matched by their text. The tests
 * pair the result a call returns with what is then on disk, since a refused or failed write must
 * leave neither a stray file nor a damaged old one.
 */
#include "engine/data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/log.h"
#include "tests/support/scoped_env.h"

namespace tesserae {
namespace {

using testing::ScopedEnv;

namespace fs = std::filesystem;

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string, and `dir`
    // can take the path only after the call.
    std::string pattern = (fs::temp_directory_path() / "data-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    Log::SetEcho(false);
    Log::ClearCaptured();
  }
  void TearDown() override {
    Log::SetEcho(true);
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST_F(DataFolderTest, OnlyPlainNamesReachTheFolder) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The longest accepted name is 251 bytes: the ".tmp" suffix used while writing brings it to 255,
  // the usual limit for one file name on Linux. The length 8 given with the NUL name keeps the
  // bytes after the NUL, which a bare literal would lose.
  const Case cases[] = {
      {"colorImage_Cat.png", true},
      {"grayImage_Kucing Lucu.png", true},
      {".hidden", true},
      {"...", true},
      {"..png", true},
      {"Zoë.png", true},
      {std::string(251, 'a'), true},
      {"", false},
      {".", false},
      {"..", false},
      {"a/b.png", false},
      {"/etc/passwd", false},
      {"../escape.png", false},
      {"a\\b.png", false},
      {"..\\escape.png", false},
      {"line\nbreak.png", false},
      {"tab\t.png", false},
      {std::string("nul\0.png", 8), false},
      {"del\x7F.png", false},
      {std::string(252, 'a'), false},
  };
  DataFolder folder(dir.string());
  long plainCount = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    // Without this, a refusal logged for an earlier name would satisfy the check for the current
    // one.
    Log::ClearCaptured();
    EXPECT_EQ(DataFolder::IsPlainFileName(c.name), c.plain);
    auto path = folder.Path(c.name);
    if (c.plain) {
      ASSERT_TRUE(path);
      EXPECT_EQ(*path, (dir / c.name).string());
      EXPECT_EQ(fs::path(*path).parent_path(), dir);
      EXPECT_TRUE(folder.WriteFile(c.name, "x"));
      EXPECT_TRUE(folder.Exists(c.name));
      ++plainCount;
    } else {
      EXPECT_FALSE(path);
      EXPECT_TRUE(Log::Contains("refused data file name"));
      EXPECT_FALSE(folder.WriteFile(c.name, "x"));
      EXPECT_FALSE(folder.ReadFile(c.name));
      EXPECT_FALSE(folder.Exists(c.name));
      EXPECT_FALSE(folder.Remove(c.name));
    }
  }
  // Only the plain names were written, each inside the folder.
  auto entries = fs::directory_iterator(dir);
  // Seven names are plain, so seven entries must remain. A leftover temporary file or a refused
  // name written after all, such as one with a backslash, would change the count.
  EXPECT_EQ(std::distance(fs::begin(entries), fs::end(entries)), plainCount);
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.png"));
}

TEST_F(DataFolderTest, ARefusedNameIsLoggedWithoutItsControlCharacters) {
  DataFolder folder(dir.string());
  EXPECT_FALSE(folder.Path("evil\nerror: forged line"));
  ASSERT_EQ(Log::Lines().size(), 1u);
  // The newline must come out as the four visible characters \x0A, or one name could pass for two
  // log lines.
  EXPECT_EQ(Log::Lines()[0].find('\n'), std::string::npos);
  EXPECT_TRUE(Log::Contains("evil\\x0Aerror: forged line"));
}

TEST_F(DataFolderTest, TheFolderComesFromTheOverrideThenXdgDataHomeThenHome) {
  struct Case {
    const char* what;
    std::string overridePath;
    // No value means the variable is unset, which is a different input from an empty string; both
    // fall through to HOME.
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  };
  // An override is used as the folder itself, while XDG_DATA_HOME gains "/tesserae" and HOME gains
  // "/.local/share/tesserae".
  const Case cases[] = {
      {"override wins", "/srv/game", "/xdg", "/home/p", "/srv/game"},
      {"override is normalised", "/srv/game/../data/", std::nullopt, "/home/p", "/srv/data"},
      {"absolute XDG_DATA_HOME", "", "/xdg/data", "/home/p", "/xdg/data/tesserae"},
      {"relative XDG_DATA_HOME is ignored", "", "xdg/data", "/home/p", "/home/p/.local/share/tesserae"},
      {"empty XDG_DATA_HOME is ignored", "", "", "/home/p", "/home/p/.local/share/tesserae"},
      {"unset XDG_DATA_HOME", "", std::nullopt, "/home/p", "/home/p/.local/share/tesserae"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both guards must stay alive until the two checks below have run, because resolving reads the
    // environment.
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(DataFolder::Resolve(c.overridePath), c.expected);
    EXPECT_EQ(DataFolder(c.overridePath).Root(), c.expected);
  }
}

TEST_F(DataFolderTest, ARelativeOverrideIsTakenFromTheWorkingFolder) {
  EXPECT_EQ(DataFolder::Resolve("saves"), (fs::current_path() / "saves").string());
}

TEST_F(DataFolderTest, FilesAreWrittenReadAndRemovedInAFolderCreatedOnDemand) {
  const fs::path root = dir / "nested" / "tesserae";
  DataFolder folder(root.string());
  // Neither constructing the object nor asking Exists may create the folder; the first write makes
  // both missing levels.
  EXPECT_FALSE(fs::exists(root));
  EXPECT_FALSE(folder.Exists("a.png"));

  // The zero and 0xFF bytes would expose a path that treats the content as text or stops at a NUL.
  const std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', 0, 0xFF};
  ASSERT_TRUE(folder.WriteFile("a.png", bytes));
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(folder.Exists("a.png"));
  EXPECT_EQ(folder.ReadFile("a.png"), bytes);

  ASSERT_TRUE(folder.WriteFile("a.png", std::string_view("second")));
  auto second = folder.ReadFile("a.png");
  ASSERT_TRUE(second);
  EXPECT_EQ(std::string(second->begin(), second->end()), "second");
  EXPECT_FALSE(fs::exists(root / "a.png.tmp"));

  EXPECT_TRUE(folder.WriteFile("empty", std::string_view()));
  // An empty file reads as an empty vector, which is distinct from the empty optional that reports
  // failure.
  EXPECT_EQ(folder.ReadFile("empty"), std::vector<std::uint8_t>());

  EXPECT_TRUE(folder.Remove("a.png"));
  EXPECT_FALSE(folder.Exists("a.png"));
  // Remove answers whether the file is absent afterwards, so a missing file counts as success,
  // unlike a refused name.
  EXPECT_TRUE(folder.Remove("a.png"));  // already gone
}

TEST_F(DataFolderTest, AFailedWriteLeavesTheOldFile) {
  DataFolder folder(dir.string());
  ASSERT_TRUE(folder.WriteFile("save.png", std::string_view("old")));
  fs::create_directory(dir / "save.png.tmp");  // the temporary file cannot be made

  // The write goes to the temporary name first, so failing there leaves save.png with its old
  // content.
  EXPECT_FALSE(folder.WriteFile("save.png", std::string_view("new")));
  EXPECT_TRUE(Log::Contains("cannot write " + (dir / "save.png").string()));
  auto bytes = folder.ReadFile("save.png");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
}

TEST_F(DataFolderTest, ReadingAMissingOrOversizedFileFailsWithALogLine) {
  DataFolder folder(dir.string());
  EXPECT_FALSE(folder.ReadFile("missing.png"));
  EXPECT_TRUE(Log::Contains("cannot read " + (dir / "missing.png").string()));

  ASSERT_TRUE(folder.WriteFile("big", std::string(100, 'x')));
  // The limit is inclusive: 100 bytes fail against 99 and pass against 100.
  EXPECT_FALSE(folder.ReadFile("big", 99));
  EXPECT_TRUE(Log::Contains("larger than 99 bytes"));
  EXPECT_TRUE(folder.ReadFile("big", 100));

  // The target is a regular file in the same folder, so the refusal rests on the entry being a
  // link and not on where it leads.
  fs::create_symlink(dir / "big", dir / "linked");
  EXPECT_FALSE(folder.Exists("linked"));
  EXPECT_FALSE(folder.ReadFile("linked")) << "a link is not one of the folder's files";
}

TEST_F(DataFolderTest, ADirectoryIsNotAnExistingFile) {
  fs::create_directory(dir / "sub");
  EXPECT_FALSE(DataFolder(dir.string()).Exists("sub"));
}

}  // namespace
}  // namespace tesserae
