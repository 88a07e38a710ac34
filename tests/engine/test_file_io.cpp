// The atomic write every store goes through: the new file whole or the old one left
// alone, never a temporary file behind, and the failed step named.
#include "engine/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;
using Step = FileIo::WriteStep;

// A view and not a copy: the string has to outlive the call that uses it, which a temporary in the
// argument list does. An empty string gives a span of size zero.
std::span<const uint8_t> AsBytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A file that cannot be opened reads as an empty string, so tests that expect empty contents must
// check in another way that the file is there.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FileIoTest : public ::testing::Test {
 protected:
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir = testing::MakeTempDir("file-io");
  // Built from dir, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  std::string file = (dir / "store.json").string();
};

TEST_F(FileIoTest, ReplacesTheFileWholeWithTheModeAskedAndNoTemporaryLeft) {
  const FileIo::WriteResult first = FileIo::WriteAtomically(file, AsBytes("old"), 0600);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.temporaryPath, file + ".tmp");
  // Masking with all and comparing for equality also rules out extra bits, such as read access for
  // the group.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_TRUE(FileIo::WriteAtomically(file, AsBytes("new contents")).ok());
  EXPECT_EQ(Read(file), "new contents");
  EXPECT_FALSE(fs::exists(file + ".tmp"));

  // Empty contents are a valid write: they must leave an empty file and not be taken for a
  // failure.
  ASSERT_TRUE(FileIo::WriteAtomically(file, AsBytes("")).ok());
  EXPECT_EQ(Read(file), "");
}

TEST_F(FileIoTest, AFailureBeforeTheRenameNamesItsStepAndLeavesTheOldFile) {
  struct Case {
    const char* what;
    // Sets up the obstacle after a good first write and before the one that has to fail. A plain
    // function pointer is enough, as the lambdas capture nothing.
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
         // The regular file from the first write has to go before a folder can be made under its
         // name.
         fs::remove(f);
         fs::create_directories(fs::path(f) / "inside");
       },
       Step::Rename, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left a folder at either name, and a non-empty one needs
    // remove_all.
    fs::remove_all(file);
    fs::remove_all(file + ".tmp");
    ASSERT_TRUE(FileIo::WriteAtomically(file, AsBytes("old")).ok());
    c.block(file);
    // In the folder case there are no old contents to keep, so the comparison further down is
    // skipped for it.
    const std::string before = fs::is_regular_file(file) ? Read(file) : std::string();

    const FileIo::WriteResult result = FileIo::WriteAtomically(file, AsBytes("new"));
    EXPECT_FALSE(result.replaced());
    EXPECT_EQ(result.step, c.step);
    EXPECT_EQ(result.error, c.error);
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(Read(file), before);
    }
    // True just for the folder planted at the temporary name, which must survive. When the rename
    // fails, nothing may remain there.
    EXPECT_EQ(fs::is_directory(file + ".tmp"), c.step == Step::Open);  // a half-made temporary is removed
    EXPECT_FALSE(fs::is_regular_file(file + ".tmp"));
  }
}

TEST_F(FileIoTest, AMissingFolderFailsAtOpenAndTheTextFormSaysWhy) {
  const std::string nowhere = (dir / "no-such-folder" / "a.png").string();
  EXPECT_EQ(FileIo::WriteAtomically(nowhere, AsBytes("x")).step, Step::Open);
  // The overload with an error string returns a plain bool and puts the system's text for the
  // errno value in the string. An empty path is turned down with wording of its own.
  std::string error;
  EXPECT_FALSE(FileIo::WriteAtomically(nowhere, AsBytes("x"), error));
  EXPECT_EQ(error, std::strerror(ENOENT));
  EXPECT_FALSE(FileIo::WriteAtomically("", AsBytes("x"), error));
  EXPECT_EQ(error, "empty path");
}

// Something planted in the data folder under a name the game writes: a symbolic link
// is replaced or refused, never written through, and a stale temporary file is no
// obstacle.
TEST_F(FileIoTest, PlantedLinksAndLeftoversAreNeverWrittenThrough) {
  const std::string victim = (dir / "victim.txt").string();
  struct Case {
    const char* what;
    void (*plant)(const std::string& file, const std::string& victim);
  };
  const Case cases[] = {
      {"a link at the temporary name",
       [](const std::string& f, const std::string& v) { fs::create_symlink(v, f + ".tmp"); }},
      {"a link at the name", [](const std::string& f, const std::string& v) { fs::create_symlink(v, f); }},
      {"a temporary file a crash left",
       [](const std::string& f, const std::string&) { std::ofstream(f + ".tmp") << "half"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing a link takes away the link and not what it points to, so the victim stays until the
    // next line but one rewrites it.
    fs::remove(file);
    fs::remove(file + ".tmp");
    std::ofstream(victim) << "precious";
    c.plant(file, victim);
    ASSERT_TRUE(FileIo::WriteAtomically(file, AsBytes("new")).ok());
    EXPECT_EQ(Read(victim), "precious");
    // symlink_status does not follow links. The plain check would also pass for a link leading to
    // the victim, which is a regular file too.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(Read(file), "new");
    EXPECT_FALSE(fs::exists(fs::symlink_status(file + ".tmp")));
  }
}

// Two writers of one file at once (two games on one data folder saving one picture's
// snapshot): neither takes the other's temporary file away, every write lands whole.
TEST_F(FileIoTest, TwoWritersOfOneFileAtOnceBothReplaceItWhole) {
  // The texts differ in letter and in length, so a mixed or cut-off file equals neither.
  const std::string a(4096, 'a'), b(8192, 'b');
  std::atomic<int> failed{0};
  auto writer = [&](const std::string& text) {
    for (int i = 0; i < 200; ++i)
      if (auto r = FileIo::WriteAtomically(file, AsBytes(text), 0600); !r.ok()) {
        ++failed;
        // Only the first failures are described, to keep 400 racing writes from flooding the
        // output; the counter below still catches them all.
        if (failed < 3) ADD_FAILURE() << r.errorText() << " " << r.temporaryPath;
      }
  };
  std::thread first(writer, a), second(writer, b);
  first.join();
  second.join();
  EXPECT_EQ(failed.load(), 0);
  const std::string now = Read(file);
  EXPECT_TRUE(now == a || now == b) << now.size();
  // Runs after both joins, when no write is under way, so any other entry would be a leftover.
  for (const auto& entry : fs::directory_iterator(dir)) EXPECT_EQ(entry.path().string(), file);  // no temporary left
}

TEST_F(FileIoTest, OpenOwnFileRefusesLinksAndAnythingButARegularFile) {
  const std::string victim = (dir / "victim.txt").string();
  std::ofstream(victim) << "precious";
  const std::string link = (dir / "log.txt").string();
  fs::create_symlink(victim, link);
  EXPECT_EQ(FileIo::OpenOwnFile(link, O_WRONLY | O_APPEND | O_CREAT), -1);
  // ELOOP is what open reports for a link when told not to follow one. The victim behind it is a
  // regular file and would open.
  EXPECT_EQ(errno, ELOOP);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A write-only open of a FIFO normally waits for a reader. In non-blocking mode it fails at once
  // with ENXIO instead.
  EXPECT_EQ(FileIo::OpenOwnFile(fifo, O_WRONLY | O_APPEND), -1) << "a FIFO without a reader must not block";
  EXPECT_EQ(errno, ENXIO);
  // The system itself lets a folder be opened for reading, so this refusal comes from a check of
  // the file type.
  EXPECT_EQ(FileIo::OpenOwnFile(dir.string(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENXIO);
  const int fd = FileIo::OpenOwnFile(victim, O_RDONLY);
  ASSERT_GE(fd, 0);
  char byte = 0;
  EXPECT_EQ(read(fd, &byte, 1), 1) << "a regular file opens, and reads block as usual";
  // The descriptor belongs to the caller, who has to close it.
  close(fd);
}

}  // namespace
}  // namespace tesserae
