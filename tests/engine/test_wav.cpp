/*
 * Checks a WAVE encoder and decoder on files built in memory byte by byte, then on real files in a
 * temporary directory. A builder writes the chunks in order from given format fields and can bend
 * them, which yields both unusual but valid layouts and broken files. Whatever the layout,
 * decoding must give 16-bit mono samples, or else a result that tests false, carries a reason and
 * leaves a log line.
 */
#include "engine/wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/log.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

// WAVE numbers are little-endian, so the low byte goes first whatever the byte order of the
// machine.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Tags are exactly four characters, and the terminating NUL is not written.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// A WAVE file with the given format fields and raw sample bytes; `dataSize` overrides
// the data chunk's declared size.
std::vector<uint8_t> MakeWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data,
                             uint16_t tag = 1, int64_t dataSize = -1, bool extraChunk = false) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, 0);  // readers must not trust it
  PutTag(out, "WAVE");
  if (extraChunk) {  // an odd-sized chunk before the format: padded to even
    PutTag(out, "LIST");
    // The declared size is 3 without the padding byte, though 4 bytes follow. A reader that skips
    // just 3 would look for the next tag one byte too early.
    Put32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
  }
  PutTag(out, "fmt ");
  const bool extensible = tag == 0xFFFE;
  // The long form is the 16 basic bytes, a 2-byte extension length and the 22 bytes of extension.
  Put32(out, extensible ? 40 : 16);
  Put16(out, tag);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * channels * bits / 8);
  // Bytes per frame over all channels: 2 × 16 / 8 = 4 for 16-bit stereo. The rate above is this
  // times the frames per second.
  Put16(out, static_cast<uint16_t>(channels * bits / 8));
  Put16(out, bits);
  if (extensible) {
    // The length of what follows: 2 bytes of valid bits, 4 of channel mask and 16 of sub-format,
    // the last made of the 2-byte code and 14 zeros.
    Put16(out, 22);
    Put16(out, bits);
    Put32(out, 0);
    Put16(out, 1);  // PCM sub-format
    out.insert(out.end(), 14, 0);
  }
  PutTag(out, "data");
  // The parameter is 64 bits wide so that -1 can mean "use the real size" while 0xFFFFFFFF remains
  // a size that a test can declare.
  Put32(out, dataSize < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(dataSize));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

TEST(WavTest, EncodeThenDecodeGivesTheSameClip) {
  AudioClip clip;
  clip.sampleRate = 22050;
  // Holds both ends of the 16-bit range and values next to zero, where a scaling or sign error
  // would show.
  clip.samples = {0, 1, -1, 32767, -32768, 1234, -4321};
  const std::vector<uint8_t> bytes = Wav::Encode(clip);
  // The header is 12 bytes for RIFF, 8 + 16 for the format chunk and 8 for the data chunk's head,
  // 44 in all. Seven samples of 2 bytes make 58.
  ASSERT_EQ(bytes.size(), 44 + 2 * clip.samples.size());
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  WavResult back = Wav::Decode(bytes, "Click");
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.clip->name, "Click");
  EXPECT_EQ(back.clip->sampleRate, 22050);
  EXPECT_EQ(back.clip->samples, clip.samples);
}

TEST(WavTest, ReadsOtherPcmLayoutsMixedDownToMono) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::vector<int16_t> expected;
  };
  // In 8-bit files 128 is silence, so 255 becomes 127 × 256 and 0 becomes -128 × 256. From 24 bits
  // the upper 16 are kept: 0x123400 gives 0x1234, and 0x800000 gives -32768. In the last case 3
  // bytes hold one whole 2-byte frame, and the odd byte is dropped.
  const Case cases[] = {
      // Stereo 16-bit: (1000, 3000) and (-2000, -4000) average to 2000 and -3000.
      {"stereo", MakeWav(2, 44100, 16, {0xE8, 0x03, 0xB8, 0x0B, 0x30, 0xF8, 0x60, 0xF0}), {2000, -3000}},
      {"8-bit", MakeWav(1, 8000, 8, {128, 255, 0}), {0, 127 * 256, -128 * 256}},
      {"24-bit", MakeWav(1, 48000, 24, {0x00, 0x34, 0x12, 0x00, 0x00, 0x80}), {0x1234, -32768}},
      {"extensible", MakeWav(1, 44100, 16, {0x10, 0x00}, 0xFFFE), {16}},
      {"chunk before format", MakeWav(1, 44100, 16, {0x02, 0x00}, 1, -1, true), {2}},
      // A streaming writer's unset size: read what the file holds, whole frames only.
      {"data size past the end", MakeWav(1, 44100, 16, {0x05, 0x00, 0x06}, 1, 0xFFFFFFFF), {5}},
  };
  for (const Case& c : cases) {
    WavResult r = Wav::Decode(c.file);
    ASSERT_TRUE(r) << c.what << ": " << r.error;
    EXPECT_EQ(r.clip->samples, c.expected) << c.what;
  }
}

TEST(WavTest, BadFilesAreRefusedWithAReasonAndALogLine) {
  Log::SetEcho(false);
  std::vector<uint8_t> truncatedFormat = MakeWav(1, 44100, 16, {});
  // 12 bytes of RIFF header and 8 of chunk header remain, so a format of 16 bytes is announced and
  // none of it follows.
  truncatedFormat.resize(20);
  std::vector<uint8_t> noData = MakeWav(1, 44100, 16, {});
  // With no samples the data chunk is just its 8-byte head, so cutting 8 bytes removes the chunk
  // and leaves the format intact.
  noData.resize(noData.size() - 8);
  std::vector<uint8_t> badAlign = MakeWav(2, 44100, 16, {0, 0, 0, 0});
  // Offset 32 is 12 + 8 for the headers plus 12 bytes into the format. The right value for 16-bit
  // stereo is 4.
  badAlign[32] = 3;  // block alignment
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"not a wave", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a RIFF/WAVE file"},
      {"format cut short", truncatedFormat, "bad format chunk"},
      {"no data", noData, "no data chunk"},
      {"float samples", MakeWav(1, 44100, 32, {0, 0, 0, 0}, 3), "not integer PCM"},
      {"12-bit", MakeWav(1, 44100, 12, {0, 0}), "12-bit samples are not supported"},
      {"no channels", MakeWav(0, 44100, 16, {}), "bad channel count"},
      {"rate zero", MakeWav(1, 0, 16, {0, 0}), "bad sample rate"},
      {"block alignment", badAlign, "bad block alignment"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the log line has to come from this decode and not from the
    // one before.
    Log::ClearCaptured();
    WavResult r = Wav::Decode(c.file);
    EXPECT_FALSE(r) << c.what;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    EXPECT_TRUE(Log::Contains("Couldn't decode sound")) << c.what;
  }
}

TEST(WavTest, FilesRoundTripAndAreNamedAfterTheFile) {
  Log::SetEcho(false);
  const std::string dir = testing::MakeTempDir("tesserae-wav");
  AudioClip clip;
  clip.sampleRate = 11025;
  clip.samples.assign(500, -7);
  const std::string path = dir + "/Win.wav";
  ASSERT_TRUE(Wav::SaveFile(path, clip));
  // The temporary file used while saving must be gone once the save has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  WavResult back = Wav::LoadFile(path);
  ASSERT_TRUE(back);
  // The name is the file name without folder or extension.
  EXPECT_EQ(back.clip->name, "Win");
  EXPECT_EQ(back.clip->samples, clip.samples);

  Log::ClearCaptured();
  EXPECT_FALSE(Wav::LoadFile(dir + "/Missing.wav"));
  EXPECT_TRUE(Log::Contains("Couldn't read sound"));
  // The clip still has samples, so the zero rate alone makes the save fail, and no file may be
  // left behind.
  clip.sampleRate = 0;
  EXPECT_FALSE(Wav::SaveFile(dir + "/Bad.wav", clip));
  EXPECT_FALSE(std::filesystem::exists(dir + "/Bad.wav"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tesserae
