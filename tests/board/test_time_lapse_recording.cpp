// The time-lapse recording file: paints kept in order across flushes and reopenings,
// and a damaged file ignored without stopping anything.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "board/time_lapse_recording.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "support/headless_world.h"

namespace tesserae::testing {
namespace {

// Each test gets a fixture of its own, so no recording carries over from another test. `dir` has
// to stay declared above `folder`, because members are initialised in that order and `folder` is
// built from the path.
class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { Log::ClearCaptured(); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string dir = MakeTempDir("tesserae-timelapse");
  DataFolder folder{dir};
};

TEST_F(RecordingTest, PaintsSurviveFlushesAndReopeningInOrder) {
  TimeLapseRecording r;
  r.Open(&folder, "pic", 5000);
  EXPECT_TRUE(r.paints().empty());
  // Opening a recording creates no file; the first flush that has paints does.
  EXPECT_FALSE(folder.Exists("pic.timelapse"));
  // Covers steps of one, a jump to the last index of 5000 tiles and a drop back to zero.
  for (uint32_t i : {7u, 8u, 9u, 4999u, 0u}) r.Record(i);
  ASSERT_TRUE(r.Flush());
  EXPECT_EQ(r.pendingCount(), 0u);
  for (uint32_t i : {100u, 99u, 1100u}) r.Record(i);
  ASSERT_TRUE(r.Flush());
  ASSERT_TRUE(r.Flush());  // nothing new: the file is left alone

  TimeLapseRecording again;
  // A second object shares no memory with `r`, so whatever it lists came from the file.
  again.Open(&folder, "pic", 5000);
  const std::vector<uint32_t> expected{7, 8, 9, 4999, 0, 100, 99, 1100};
  EXPECT_EQ(again.paints(), expected);
  again.Record(3);
  ASSERT_TRUE(again.Flush());
  // The eight paints already on disk plus the one added after reopening.
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 5000).size(), 9u);
  EXPECT_FALSE(Log::Contains("ignoring"));
}

TEST_F(RecordingTest, NeighbouringPaintsTakeAboutAByteEach) {
  std::vector<uint32_t> run;
  for (uint32_t i = 0; i < 1000; ++i) run.push_back(50000 + i);
  std::vector<uint8_t> out;
  TimeLapseRecording::AppendBlock(out, run);
  // The first index, 50000, cannot fit in one byte, so the limit leaves fewer than ten bytes
  // beyond one per paint for it and the block's own data.
  EXPECT_LT(out.size(), 1010u);
}

TEST_F(RecordingTest, ADamagedTailKeepsEveryGoodBlockAndABadHeaderIsIgnoredWhole) {
  std::vector<uint8_t> good = TimeLapseRecording::EncodeHeader(100);
  TimeLapseRecording::AppendBlock(good, std::vector<uint32_t>{1, 2, 3});
  const size_t firstBlockEnd = good.size();
  TimeLapseRecording::AppendBlock(good, std::vector<uint32_t>{40, 41});
  std::string error;
  ASSERT_TRUE(TimeLapseRecording::Decode(good, 100, error));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t tiles;
    std::optional<std::vector<uint32_t>> kept;  // none: the file is ignored whole
  };
  const std::vector<uint32_t> firstBlock{1, 2, 3}, both{1, 2, 3, 40, 41};
  auto with = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> bytes = good;
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated in the last block", {good.begin(), good.end() - 2}, 100, firstBlock});
  cases.push_back({"three stray bytes after the last block", with({0x07, 0x41, 0x9C}), 100, both});
  cases.push_back({"zeros after the last block", with({0, 0, 0, 0, 0, 0}), 100, both});
  auto flipped = good;
  flipped[firstBlockEnd + 1] ^= 0x04;
  cases.push_back({"a flipped bit in the second block", flipped, 100, firstBlock});
  auto flippedFirst = good;
  flippedFirst[12] ^= 0x04;
  cases.push_back({"a flipped bit in the first block", flippedFirst, 100, std::vector<uint32_t>{}});
  std::vector<uint8_t> huge = good;
  for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}) huge.push_back(b);  // a count of billions
  cases.push_back({"a block claiming more paints than bytes", huge, 100, both});
  std::vector<uint8_t> outOfRange(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(firstBlockEnd));
  TimeLapseRecording::AppendBlock(outOfRange, std::vector<uint32_t>{99, 100});
  cases.push_back({"a tile out of range in the second block", outOfRange, 100, firstBlock});
  cases.push_back({"header only, cut short", {good.begin(), good.begin() + 6}, 100, std::nullopt});
  cases.push_back({"another picture's tile count", good, 99, std::nullopt});
  cases.push_back({"not a recording", {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0}, 100, std::nullopt});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log::ClearCaptured();
    ASSERT_TRUE(folder.WriteFile("pic.timelapse", c.bytes));
    TimeLapseRecording r;
    r.Open(&folder, "pic", c.tiles);
    EXPECT_EQ(r.paints(), c.kept.value_or(std::vector<uint32_t>{}));
    EXPECT_TRUE(Log::Contains(c.kept ? "Time-lapse: pic.timelapse is damaged" : "Time-lapse: ignoring pic.timelapse"));
    // Painting goes on, and the next flush cuts the bad part off (or writes a new file).
    r.Record(5);
    ASSERT_TRUE(r.Flush());
    std::vector<uint32_t> expected = c.kept.value_or(std::vector<uint32_t>{});
    expected.push_back(5);
    Log::ClearCaptured();
    EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", c.tiles), expected);
    EXPECT_FALSE(Log::Contains("Time-lapse")) << "the file is whole again";
  }
}

// A step between paints near the integer's range would overflow the running index: it
// is damage like any index out of the picture (the fuzzer's find, made small).
TEST_F(RecordingTest, AHugeStepBetweenPaintsIsDamageNotAnOverflow) {
  std::vector<uint8_t> bytes = TimeLapseRecording::EncodeHeader(65536);
  TimeLapseRecording::AppendBlock(bytes, std::vector<uint32_t>{7});
  const std::vector<uint8_t> good = bytes;
  auto varint = [&](uint64_t v) {
    for (; v >= 0x80; v >>= 7) bytes.push_back(static_cast<uint8_t>(v | 0x80));
    bytes.push_back(static_cast<uint8_t>(v));
  };
  varint(2);                           // two paints
  varint(2 * 28529);                   // +28529
  varint(2 * 9223372036854767745ull);  // then a step of nearly 2^63
  std::string error;
  auto decoded = TimeLapseRecording::Decode(bytes, 65536, error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->paints, std::vector<uint32_t>{7});
  EXPECT_EQ(decoded->goodBytes, good.size());
  EXPECT_NE(decoded->damage.find("out of range"), std::string::npos) << decoded->damage;
}

TEST_F(RecordingTest, AFileLargerThanThePicturesRecordingsCanBeIsRefusedUnread) {
  const uint32_t tiles = 10;
  std::vector<uint8_t> bytes = TimeLapseRecording::EncodeHeader(tiles);
  bytes.resize(TimeLapseRecording::MaxFileBytes(tiles) + 1, 0);
  ASSERT_TRUE(folder.WriteFile("pic.timelapse", bytes));
  EXPECT_TRUE(TimeLapseRecording::Load(folder, "pic", tiles).empty());
  EXPECT_TRUE(Log::Contains("larger than " + std::to_string(TimeLapseRecording::MaxFileBytes(tiles)) + " bytes"));
}

TEST_F(RecordingTest, ATornAppendIsCutOffBeforeTheNextOneAndOnlyPendingPaintsStayInMemory) {
  TimeLapseRecording r;
  r.Open(&folder, "pic", 100);
  for (uint32_t i : {1u, 2u, 3u}) r.Record(i);
  ASSERT_TRUE(r.Flush());
  // Flushed paints leave the pending list but still count towards the total.
  EXPECT_EQ(r.pendingCount(), 0u);
  EXPECT_EQ(r.count(), 3u);
  // Half a block left behind by a write that failed part-way.
  {
    // The inner scope closes the stream, so both bytes are on disk before `r` flushes again. `r`
    // stays open and is not told of them.
    std::ofstream torn(dir + "/pic.timelapse", std::ios::binary | std::ios::app);
    torn.write("\x05\x02", 2);
  }
  r.Record(4);
  ASSERT_TRUE(r.Flush());
  // Had the new block gone after the two stray bytes, the file would no longer decode and all four
  // paints would be lost.
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 100), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(r.paints(), (std::vector<uint32_t>{1, 2, 3, 4}));
}

// Two games painting one picture on one data folder append to one file: neither's
// blocks are cut or lost, whoever started the file, and a torn tail after the other's
// blocks still goes; a game opening it while another has it open drops nothing, and a
// file another replaced whole is read again.
TEST_F(RecordingTest, TwoRecordersOfOnePictureKeepEachOthersBlocks) {
  TimeLapseRecording a, b;
  a.Open(&folder, "pic", 100);
  b.Open(&folder, "pic", 100);  // neither has a file yet
  a.Record(1);
  ASSERT_TRUE(a.Flush());
  b.Record(2);
  ASSERT_TRUE(b.Flush());  // appends to a's new file rather than replacing it
  a.Record(3);
  ASSERT_TRUE(a.Flush());
  {
    std::ofstream torn(dir + "/pic.timelapse", std::ios::binary | std::ios::app);
    torn.write("\x05\x02", 2);
  }
  b.Record(4);
  b.Record(5);
  ASSERT_TRUE(b.Flush());
  const std::vector<uint32_t> all{1, 2, 3, 4, 5};
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 100), all);
  EXPECT_EQ(a.paints(), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(b.paints(), all);
  EXPECT_EQ(b.count(), 5u);

  // Opened while another has it open: the paints the store may not have yet stay.
  TimeLapseRecording c;
  c.Open(&folder, "pic", 100);
  c.KeepOnly([](uint32_t i) { return i != 2; });
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 100), all);
  a = {};
  b = {};
  c = {};
  TimeLapseRecording last;  // alone now
  last.Open(&folder, "pic", 100);
  last.KeepOnly([](uint32_t i) { return i != 2; });
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 100), (std::vector<uint32_t>{1, 3, 4, 5}));

  // Replaced whole by another game (a picture started again): read again first.
  std::vector<uint8_t> fresh = TimeLapseRecording::EncodeHeader(100);
  TimeLapseRecording::AppendBlock(fresh, std::vector<uint32_t>{7});
  ASSERT_TRUE(folder.WriteFile("pic.timelapse", fresh));
  last.Record(6);
  ASSERT_TRUE(last.Flush());
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 100), (std::vector<uint32_t>{7, 6}));
  EXPECT_EQ(last.count(), 2u);
  EXPECT_FALSE(Log::Contains("damaged"));
}

TEST_F(RecordingTest, ClearRemovesTheFileAndStartsOver) {
  TimeLapseRecording r;
  r.Open(&folder, "pic", 10);
  r.Record(1);
  ASSERT_TRUE(r.Flush());
  r.Clear();
  EXPECT_FALSE(folder.Exists("pic.timelapse"));
  EXPECT_TRUE(r.paints().empty());
  // No second Open is needed: the recording stays tied to its folder and name after Clear.
  r.Record(2);
  ASSERT_TRUE(r.Flush());
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 10), std::vector<uint32_t>{2});
}

TEST_F(RecordingTest, NoFolderKeepsPaintsInMemoryOnly) {
  TimeLapseRecording r;
  r.Open(nullptr, "pic", 10);
  r.Record(1);
  // Without a folder the flush reports failure, and the paint must not be dropped because of it.
  EXPECT_FALSE(r.Flush());
  EXPECT_EQ(r.paints(), std::vector<uint32_t>{1});
}

TEST_F(RecordingTest, ALinkAtTheRecordingsNameIsReplacedNotWrittenThrough) {
  // The victim even holds a good recording, so following the link would append to it.
  std::vector<uint8_t> good = TimeLapseRecording::EncodeHeader(10);
  TimeLapseRecording::AppendBlock(good, std::vector<uint32_t>{1});
  const std::string victim = dir + "/victim.bin";
  std::ofstream(victim, std::ios::binary).write(reinterpret_cast<const char*>(good.data()), good.size());
  std::filesystem::create_symlink(victim, dir + "/pic.timelapse");
  TimeLapseRecording r;
  r.Open(&folder, "pic", 10);
  EXPECT_TRUE(r.paints().empty()) << "not read through the link either";
  r.Record(2);
  ASSERT_TRUE(r.Flush());
  r.Record(3);
  ASSERT_TRUE(r.Flush());
  EXPECT_EQ(std::filesystem::file_size(victim), good.size());
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir + "/pic.timelapse")));
  EXPECT_EQ(TimeLapseRecording::Load(folder, "pic", 10), (std::vector<uint32_t>{2, 3}));
}

}  // namespace
}  // namespace tesserae::testing
