/*
 * Turns WAV bytes into mono 16-bit clips and back, assembling each number byte by byte so the
 * host's byte order does not matter. Decoding walks the chunks up to the sample data, checks the
 * format found on the way, then averages each frame's channels into one sample. The memory and
 * file loaders share one decoder that does not log, and each adds its own log line. Saving encodes
 * the whole clip in memory before it touches the file.
 */
#include "engine/wav.h"

#include "engine/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/log.h"

namespace tesserae {

namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) {
  // Each byte is widened to unsigned before shifting: a top byte of 0x80 or more shifted by 24 as
  // a signed int would not fit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The tag must have at least four characters; its terminating zero is not written.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

WavResult WavFailure(std::string reason) { return {nullptr, std::move(reason)}; }

// Reports failure only through the result, so LoadFile can log the path with the reason and a bad
// file still gives a single log line.
WavResult DecodeWavQuietly(std::span<const uint8_t> bytes, std::string name) {
  if (bytes.size() > Wav::kMaxFileBytes) return WavFailure("file too large");
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return WavFailure("not a RIFF/WAVE file");

  struct Format {
    uint16_t tag, channels, blockAlign, bits;
    uint32_t rate;
  };
  std::optional<Format> format;
  std::span<const uint8_t> data;
  // Kept apart from the span because a data chunk of zero bytes is valid and gives a clip with no
  // samples.
  bool haveData = false;
  // Chunk sizes come from the file: every one is checked against what is left. A
  // data chunk that claims more than the file holds (streaming writers leave the size
  // unset) is read as far as the file goes.
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const uint8_t* h = bytes.data() + pos;
    const uint32_t size = Read32(h + 4);
    const size_t bodyStart = pos + 8;
    const size_t available = bytes.size() - bodyStart;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      // The fields read below end at byte 16 of the body, so this check keeps those reads inside
      // the file.
      if (size < 16 || size > available) return WavFailure("bad format chunk");
      const uint8_t* f = h + 8;
      Format fm{Read16(f), Read16(f + 2), Read16(f + 12), Read16(f + 14), Read32(f + 4)};
      if (fm.tag == kFormatExtensible) {
        // The sub-format GUID starts with the real format tag.
        if (size < 40) return WavFailure("bad extensible format chunk");
        fm.tag = Read16(f + 24);
      }
      format = fm;
    } else if (std::memcmp(h, "data", 4) == 0) {
      data = bytes.subspan(bodyStart, std::min<size_t>(size, available));
      haveData = true;
      // The walk ends at the first data chunk, so a format chunk that comes after it is not seen
      // and the file is refused.
      break;
    }
    if (size > available) break;
    // Chunks are padded to an even length that the size leaves out: a body of 5 bytes moves the
    // position on by 6.
    pos = bodyStart + size + (size & 1);
  }
  if (!format) return WavFailure("no format chunk");
  if (!haveData) return WavFailure("no data chunk");
  const Format& f = *format;
  if (f.tag != kFormatPcm) return WavFailure("not integer PCM (format " + std::to_string(f.tag) + ")");
  if (f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32)
    return WavFailure(std::to_string(f.bits) + "-bit samples are not supported");
  if (f.channels < 1 || f.channels > 32) return WavFailure("bad channel count " + std::to_string(f.channels));
  if (f.rate < static_cast<uint32_t>(Wav::kMinSampleRate) || f.rate > static_cast<uint32_t>(Wav::kMaxSampleRate))
    return WavFailure("bad sample rate " + std::to_string(f.rate));
  const size_t bytesPerSample = f.bits / 8;
  // Also guarantees that the divisor below is not zero and that the sample pointer advances
  // exactly one block per frame.
  if (f.blockAlign != f.channels * bytesPerSample) return WavFailure("bad block alignment");

  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = static_cast<int>(f.rate);
  // A trailing partial frame is dropped: 10 bytes of 16-bit stereo, 4 bytes a frame, give 2
  // frames.
  const size_t frames = data.size() / f.blockAlign;
  clip->samples.resize(frames);
  const uint8_t* p = data.data();
  for (size_t i = 0; i < frames; ++i) {
    int64_t sum = 0;
    for (int c = 0; c < f.channels; ++c, p += bytesPerSample) {
      int32_t s;
      switch (f.bits) {
        case 8:
          // 8-bit samples are unsigned with silence at 128, so 0 becomes -32768 and 255 becomes
          // 32512.
          s = (static_cast<int32_t>(p[0]) - 128) * 256;
          break;
        case 16:
          s = static_cast<int16_t>(Read16(p));
          break;
        case 24:
          // The three bytes fill the top of a 32-bit word so the sign bit lands in place, then the
          // shift keeps the upper 16 bits: bytes 56 34 12 (hex) become 0x12345600, then 0x1234.
          s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                   static_cast<uint32_t>(p[2]) << 24) >>
              16;
          break;
        default:
          s = static_cast<int32_t>(Read32(p)) >> 16;
          break;
      }
      sum += s;
    }
    // An average of 16-bit values fits 16 bits, so no clamping is needed; the division rounds
    // toward zero.
    clip->samples[i] = static_cast<int16_t>(sum / f.channels);
  }
  return {clip, {}};
}

}  // namespace

WavResult Wav::Decode(std::span<const uint8_t> bytes, std::string name) {
  WavResult result = DecodeWavQuietly(bytes, std::move(name));
  if (!result) Log::Error("Couldn't decode sound: " + result.error);
  return result;
}

std::vector<uint8_t> Wav::Encode(const AudioClip& clip) {
  if (clip.sampleRate < kMinSampleRate || clip.sampleRate > kMaxSampleRate) return {};
  const uint64_t dataBytes = uint64_t{clip.samples.size()} * 2;
  // The 44 header bytes are 12 for RIFF/WAVE, 24 for the format chunk and 8 for the data chunk's
  // head. This limit also keeps the sizes below within 32 bits.
  if (dataBytes + 44 > kMaxFileBytes) return {};
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, hence 44 less 8.
  Put32(out, static_cast<uint32_t>(36 + dataBytes));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, 1);  // mono
  Put32(out, static_cast<uint32_t>(clip.sampleRate));
  // Bytes per second: one channel of two bytes, so 44100 Hz gives 88200.
  Put32(out, static_cast<uint32_t>(clip.sampleRate) * 2);
  Put16(out, 2);   // block alignment
  Put16(out, 16);  // bits
  PutTag(out, "data");
  Put32(out, static_cast<uint32_t>(dataBytes));
  for (int16_t s : clip.samples) Put16(out, static_cast<uint16_t>(s));
  return out;
}

WavResult Wav::LoadFile(const std::string& path) {
  std::string error;
  auto bytes = FileIo::ReadAll(path, kMaxFileBytes, error);
  if (!bytes) {
    Log::Error("Couldn't read sound: " + path + ": " + error);
    return WavFailure(error);
  }
  WavResult result = DecodeWavQuietly(*bytes, std::filesystem::path(path).stem().string());
  if (!result) Log::Error("Couldn't decode sound: " + path + ": " + result.error);
  return result;
}

bool Wav::SaveFile(const std::string& path, const AudioClip& clip) {
  auto fail = [&](const std::string& reason) {
    Log::Error("Couldn't save sound: " + path + ": " + reason);
    return false;
  };
  if (path.empty()) return fail("empty path");
  const std::vector<uint8_t> bytes = Encode(clip);
  // Empty means refused, not silent: a clip without samples still encodes to a 44-byte header and
  // is saved.
  if (bytes.empty()) return fail("clip cannot be stored (sample rate " + std::to_string(clip.sampleRate) + ")");
  std::string error;
  if (!FileIo::WriteAtomically(path, bytes, error)) return fail(error);
  return true;
}

}  // namespace tesserae
