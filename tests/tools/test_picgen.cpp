// Runs the built tesserae-picgen as a child process, the way the build runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image_codec.h"
#include "tests/support/test_files.h"

// POSIX asks the program to declare this itself. Run hands it to posix_spawn, so the child sees
// the same environment as the tests.
extern char** environ;

namespace tesserae {
namespace {

using testing::ReadText;
using testing::ToolPath;

namespace fs = std::filesystem;

// An exitCode of -1 means there was no normal exit: the spawn failed or a signal ended the child.
// Tests that expect a failure also match the output, because -1 is not 0 either.
struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Gives each test its own empty folder, where Write puts sources and Run keeps its log. GoogleTest
// makes a new fixture object for each test, so no pictures or manifests carry over.
class PicgenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = ToolPath("tesserae-picgen");
    ASSERT_FALSE(tool.empty()) << "tesserae-picgen is not built next to the tests";
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
    // folder name only after the call.
    std::string pattern = (fs::temp_directory_path() / "tesserae-picgen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown also runs after an ASSERT in SetUp has failed, and dir may then still be empty. The
    // error_code overload keeps a failed removal from throwing.
    if (!dir.empty()) fs::remove_all(dir, ec);
  }

  fs::path Write(const std::string& fileName, const std::string& text) {
    const fs::path path = dir / fileName;
    // The stream is a temporary, closed at the end of the statement, so the text is in the file
    // before Run starts the child.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  RunResult Run(std::vector<std::string> args) {
    const fs::path log = dir / "picgen.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the log as descriptor 1 and then copies it to 2. Both share one file offset
    // that way, so stdout and stderr follow each other instead of overwriting. O_TRUNC drops the
    // output of an earlier Run in the same test.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so args must not grow or change after this
    // loop. The null pointer marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    RunResult result;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.output = ReadText(log);
    return result;
  }

  std::string tool;
  fs::path dir;
};

// Drawn top row first; the texture keeps the bottom row first.
constexpr const char* kTiny = R"(# test picture
name: tiny
size: 4
locked: true
palette:
  R 255 0 0
  G 0 255 0
  b 10 200 90
  h 255 0 0 128
  W 255 255 255
pixels:
RRRR
.GG.
bhWb
GRbG
)";

TEST_F(PicgenTest, WritesColourAndGreyPairsBottomRowFirstWithLuminanceGrey) {
  Write("tiny.pic", kTiny);
  const RunResult run = Run({"--out", (dir / "out").string(), (dir / "tiny.pic").string()});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  auto color = ImageCodec::LoadFile((dir / "out" / "colorImage_tiny.png").string());
  auto gray = ImageCodec::LoadFile((dir / "out" / "grayImage_tiny.png").string());
  ASSERT_TRUE(color && gray);
  ASSERT_EQ(color.texture->width(), 4);
  ASSERT_EQ(gray.texture->height(), 4);
  const Texture& c = *color.texture;
  const Texture& g = *gray.texture;

  // Row 0 is the last row drawn: G R b G.
  EXPECT_EQ(c.GetPixel32(0, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(c.GetPixel32(1, 0), (Color32{255, 0, 0, 255}));
  EXPECT_EQ(c.GetPixel32(2, 0), (Color32{10, 200, 90, 255}));
  // The top row drawn is row 3.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(c.GetPixel32(x, 3), (Color32{255, 0, 0, 255}));

  // 0.299 R + 0.587 G + 0.114 B, rounded.
  EXPECT_EQ(g.GetPixel32(1, 0), (Color32{76, 76, 76, 255}));     // red
  // 0.587 * 255 = 149.685, which rounds up to 150; cutting off the fraction would give 149.
  EXPECT_EQ(g.GetPixel32(0, 0), (Color32{150, 150, 150, 255}));  // green
  // 2.99 + 117.4 + 10.26 = 130.65, so 131.
  EXPECT_EQ(g.GetPixel32(2, 0), (Color32{131, 131, 131, 255}));  // 10, 200, 90
  // Half-transparent red: same grey, alpha kept.
  EXPECT_EQ(c.GetPixel32(1, 1), (Color32{255, 0, 0, 128}));
  EXPECT_EQ(g.GetPixel32(1, 1), (Color32{76, 76, 76, 128}));
  // White stays white; '.' stays transparent in both.
  EXPECT_EQ(c.GetPixel32(2, 1), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(g.GetPixel32(2, 1), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(c.GetPixel32(0, 2), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(g.GetPixel32(0, 2), (Color32{0, 0, 0, 0}));
  EXPECT_EQ(g.GetPixel32(3, 2), (Color32{0, 0, 0, 0}));
}

TEST_F(PicgenTest, ManifestListsPicturesInListOrderWithTheirPaintableColours) {
  Write("tiny.pic", kTiny);
  // Sorted by name, dots would come before tiny, so the expected order shows that list.txt
  // decides; its comment and blank line must be skipped. The '.' in the last row is not a colour:
  // A, B and C make 3.
  Write("dots.pic", "name: dots\nsize: 2\nlocked: false\npalette:\n  A 1 2 3\n  B 4 5 6\n  C 7 8 9\npixels:\nAB\nC.\n");
  Write("list.txt", "# order\ntiny\n\ndots\n");
  const RunResult run =
      Run({"--out", (dir / "out").string(), "--list", (dir / "list.txt").string(), "--catalogue", "catalogue.json"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto manifest = nlohmann::json::parse(ReadText(dir / "out" / "library.json"));
  // tiny has five palette letters but counts 4 colours, as white W is not paintable; R and h count
  // separately although they differ only in alpha. Comparing whole documents also fails on an
  // extra field, and array order counts.
  const nlohmann::json expected = {{"pictures",
                                    {{{"name", "tiny"}, {"size", 4}, {"colors", 4}, {"locked", true}},
                                     {{"name", "dots"}, {"size", 2}, {"colors", 3}, {"locked", false}}}}};
  EXPECT_EQ(manifest, expected);

  const auto catalogue = nlohmann::json::parse(ReadText(dir / "out" / "catalogue.json"));
  ASSERT_EQ(catalogue["items"].size(), 2u);
  EXPECT_EQ(catalogue["items"][0]["itemName"], "tiny");
  EXPECT_EQ(catalogue["items"][0]["colorImageUrl"], "{base}/colorImage_tiny.png");
  EXPECT_EQ(catalogue["items"][0]["grayImageUrl"], "{base}/grayImage_tiny.png");
  EXPECT_EQ(catalogue["items"][0]["videoToUnlock"], true);
  EXPECT_EQ(catalogue["items"][1]["videoToUnlock"], false);
}

struct BadSource {
  const char* what;
  std::string text;
  int line;
  const char* message;
};

std::string Header(int size = 4) {
  // append, not "literal" + string: GCC 12 at -O3 warns falsely on that (-Warray-bounds).
  return std::string("name: bad\nsize: ")
      .append(std::to_string(size))
      .append(
          "\nlocked: false\npalette:\n  A 10 10 10\n  B 20 20 20\n"
          "  C 30 30 30\npixels:\n");  // the first row is line 9
}

TEST_F(PicgenTest, MalformedSourcesFailWithFileAndLineAndWriteNothing) {
  // The expected line is the one that explains the error. A short second row is 9 + 1 = 10; a
  // missing row has no line of its own, so "pixels:" on 8 is named; too few colours names
  // "palette:" on 4, and an unused C its entry on 7.
  const std::vector<BadSource> cases = {
      {"short row", Header() + "ABCA\nABC\nABCA\nABCA\n", 10, "has 3 pixels, expected 4"},
      {"unknown letter", Header() + "ABCA\nABCA\nABZA\nABCA\n", 11, "unknown palette letter 'Z' at column 3"},
      {"missing row", Header() + "ABCA\nABCA\nABCA\n", 8, "expected 4 pixel rows, found 3"},
      {"two colours", "name: bad\nsize: 2\nlocked: false\npalette:\n  A 1 1 1\n  B 2 2 2\npixels:\nAB\nBA\n", 4,
       "2 paintable colours"},
      {"white is no colour",
       "name: bad\nsize: 2\nlocked: false\npalette:\n  A 1 1 1\n  B 2 2 2\n  W 255 255 255\npixels:\nAB\nWW\n", 4,
       "2 paintable colours"},
      {"unused letter", Header() + "AAAA\nBBBB\nAAAA\nBBBB\n", 7, "palette letter 'C' is never used"},
      {"letter twice", "name: bad\nsize: 1\nlocked: false\npalette:\n  A 1 1 1\n  A 2 2 2\npixels:\nA\n", 6,
       "letter 'A' defined twice"},
      {"colour twice", "name: bad\nsize: 1\nlocked: false\npalette:\n  A 1 1 1\n  B 1 1 1\npixels:\nA\n", 6,
       "same colour as 'A'"},
      {"value out of range", "name: bad\nsize: 1\nlocked: false\npalette:\n  A 1 300 1\npixels:\nA\n", 5,
       "colour value '300' must be 0 to 255"},
      {"size not a number", "name: bad\nsize: 4x4\nlocked: false\npalette:\n  A 1 1 1\npixels:\nA\n", 2, "size '4x4'"},
      {"locked not a bool", "name: bad\nsize: 1\nlocked: yes\npalette:\n  A 1 1 1\npixels:\nA\n", 3,
       "locked must be true or false"},
      {"name differs from file", "name: other\nsize: 1\nlocked: false\npalette:\n  A 1 1 1\npixels:\nA\n", 1,
       "must match the file name 'bad.pic'"},
      {"unknown key", "name: bad\ncolour: red\n", 2, "unknown key 'colour'"},
      {"unknown generator", "name: bad\nsize: 8\nlocked: false\ngenerator: city\nseed: 1\npalette:\n  A 1 1 1\n", 4,
       "unknown generator 'city'"},
  };
  for (const BadSource& bad : cases) {
    SCOPED_TRACE(bad.what);
    // Each case replaces bad.pic, so its text must say "name: bad", except in the case that tests
    // for a different name.
    const fs::path source = Write("bad.pic", bad.text);
    const RunResult run = Run({"--out", (dir / "out").string(), source.string()});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.output.find(source.string() + ":" + std::to_string(bad.line) + ": "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(bad.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir / "out" / "library.json"));
  }
}

// One run has to report all three list errors, so the tool may not stop at the first. good.pic is
// valid on its own, yet no colour image of it may appear.
TEST_F(PicgenTest, OneBadSourceStopsTheWholeSetAndUnlistedSourcesAreErrors) {
  Write("good.pic", "name: good\nsize: 1\nlocked: false\npalette:\n  A 1 1 1\npixels:\nA\n");
  Write("stray.pic", kTiny);
  Write("list.txt", "good\nmissing\ngood\n");
  const RunResult run = Run({"--out", (dir / "out").string(), "--list", (dir / "list.txt").string()});
  EXPECT_NE(run.exitCode, 0);
  const std::string list = (dir / "list.txt").string();
  EXPECT_NE(run.output.find(list + ":2: no source"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(list + ":3: 'good' listed twice"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find((dir / "stray.pic").string() + ":1: not listed in"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "out" / "colorImage_good.png"));
}

// The shipped library must keep to what the game expects of it.
TEST_F(PicgenTest, ShippedLibraryBuildsDeterministicallyAndKeepsItsPromises) {
  const fs::path list = fs::path(TESSERAE_SOURCE_DIR) / "pictures" / "library.txt";
  ASSERT_TRUE(fs::exists(list)) << list;
  ASSERT_EQ(Run({"--out", (dir / "a").string(), "--list", list.string()}).exitCode, 0);
  ASSERT_EQ(Run({"--out", (dir / "b").string(), "--list", list.string()}).exitCode, 0);

  const auto manifest = nlohmann::json::parse(ReadText(dir / "a" / "library.json"));
  const auto& pictures = manifest["pictures"];
  EXPECT_GE(pictures.size(), 12u);
  // The minimums start far above any expected size or count and the maximums at 0, so the first
  // picture sets all four.
  int locked = 0, smallest = 1 << 30, largest = 0, fewest = 1 << 30, most = 0;
  for (const auto& p : pictures) {
    const std::string name = p["name"];
    SCOPED_TRACE(name);
    locked += p["locked"].get<bool>() ? 1 : 0;
    smallest = std::min(smallest, p["size"].get<int>());
    largest = std::max(largest, p["size"].get<int>());
    fewest = std::min(fewest, p["colors"].get<int>());
    most = std::max(most, p["colors"].get<int>());
    for (const char* kind : {"colorImage_", "grayImage_"}) {
      const std::string file = std::string(kind) + name + ".png";
      // Generated pictures too: the same seed draws the same picture every time.
      EXPECT_EQ(ReadText(dir / "a" / file), ReadText(dir / "b" / file)) << file;
      auto image = ImageCodec::LoadFile((dir / "a" / file).string());
      ASSERT_TRUE(image);
      EXPECT_EQ(image.texture->width(), p["size"].get<int>());
      EXPECT_EQ(image.texture->height(), p["size"].get<int>());
    }
  }
  // The locked count and the smallest size are exact, so adding a locked picture needs a change
  // here. The others are bounds, which leave room for larger pictures and palettes.
  EXPECT_EQ(locked, 3);
  EXPECT_EQ(smallest, 16);
  EXPECT_GE(largest, 128);
  EXPECT_LE(fewest, 4);
  EXPECT_GE(most, 30);
}

}  // namespace
}  // namespace tesserae
