// The atomic write every store goes through: the new file whole or the old one left
// alone, never a temporary file behind, and the failed step named.
#include "engine/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;
using Step = FileIo::WriteStep;

// A view and not a copy: the string must outlive the span. A temporary made from a literal in a
// call's argument lasts until that call returns, which is long enough here.
std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened also reads as an
// empty string, so existence has to be checked apart.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FileIoTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(dir); }
  // Must stay declared before file, whose initializer uses it.
  fs::path dir = testing::MakeTempDir("file-io");
  std::string file = (dir / "store.json").string();
};

TEST_F(FileIoTest, ReplacesTheFileWholeWithTheModeAskedAndNoTemporaryLeft) {
  const FileIo::WriteResult first = FileIo::WriteAtomically(file, Bytes("old"), 0600);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.temporaryPath, file + ".tmp");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(FileIo::WriteAtomically(file, Bytes("new contents")).ok());
  EXPECT_EQ(Read(file), "new contents");
  EXPECT_FALSE(fs::exists(file + ".tmp"));

  // Empty contents are a valid write: the file ends up empty and is neither kept as it was nor
  // removed.
  ASSERT_TRUE(FileIo::WriteAtomically(file, Bytes("")).ok());
  EXPECT_EQ(Read(file), "");
}

TEST_F(FileIoTest, AFailureBeforeTheRenameNamesItsStepAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; each gets the
    // target path and sets up its obstacle after the first good write.
    void (*block)(const std::string& file);
    Step step;
    int error;
  };
  const Case cases[] = {
      // Something else holds the temporary name: it is left to its owner.
      {"temporary name taken", [](const std::string& f) { fs::create_directory(f + ".tmp"); }, Step::Open, EISDIR},
      // A non-empty folder cannot be renamed over.
      {"target is a folder",
       [](const std::string& f) {
         fs::remove(f);
         fs::create_directories(fs::path(f) / "inside");
       },
       Step::Rename, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all and not remove, since the previous case may have left a folder with contents
    // under either name.
    fs::remove_all(file);
    fs::remove_all(file + ".tmp");
    ASSERT_TRUE(FileIo::WriteAtomically(file, Bytes("old")).ok());
    c.block(file);
    // Empty when the case has put a folder in the file's place; the comparison further down is
    // then skipped.
    const std::string before = fs::is_regular_file(file) ? Read(file) : std::string();

    const FileIo::WriteResult result = FileIo::WriteAtomically(file, Bytes("new"));
    EXPECT_FALSE(result.replaced());
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(result.error, c.error);
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(Read(file), before);
    }
    EXPECT_EQ(fs::is_directory(file + ".tmp"), c.step == Step::Open);  // a half-made temporary is removed
    // The cases only ever put a folder at this name, so a regular file here could only be left
    // over from the write itself.
    EXPECT_FALSE(fs::is_regular_file(file + ".tmp"));
  }
}

TEST_F(FileIoTest, AMissingFolderFailsAtOpenAndTheTextFormSaysWhy) {
  const std::string nowhere = (dir / "no-such-folder" / "a.png").string();
  EXPECT_EQ(FileIo::WriteAtomically(nowhere, Bytes("x")).step, Step::Open);
  std::string error;
  // The bool overload reports the system's text for the error. That it fails with ENOENT as well
  // shows that the first call did not create the missing folder.
  EXPECT_FALSE(FileIo::WriteAtomically(nowhere, Bytes("x"), error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  // An empty path has a message of its own in place of a system error text.
  EXPECT_FALSE(FileIo::WriteAtomically("", Bytes("x"), error));
  EXPECT_EQ(error, "empty path");
}

}  // namespace
}  // namespace tesserae
