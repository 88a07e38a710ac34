#include "board/time_lapse_recording.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/log.h"

namespace tesserae {

namespace {

constexpr uint8_t kMagic[4] = {'T', 'L', 'P', 'S'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeaderBytes = 9;
constexpr size_t kKeptPendingCapacity = size_t{1} << 16;

// The table holds the remainder of each byte value, built once on first use, so the loop takes one
// lookup a byte instead of eight shifts.
uint32_t Crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t GetU32(const uint8_t* p) {
  return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes AC 02,
// and zero still takes one byte.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// Moves pos past the bytes read. Fails when the input ends inside a number or when ten bytes in a
// row all have the continuation bit.
bool GetVarint(std::span<const uint8_t> bytes, size_t& pos, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos >= bytes.size()) return false;
    uint8_t b = bytes[pos++];
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// Reads `size` bytes at `at`; false (errno set) when the file gives fewer.
bool ReadAt(int fd, uint64_t at, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// A new recording beside its name, then linked to it: a link, unlike a rename, fails
// when another game made the file meanwhile. Where links cannot be made, renamed.
TimeLapseRecording::Made TimeLapseRecording::MakeFile(const std::string& path, std::span<const uint8_t> bytes,
                                                      std::string& error) {
  static std::atomic<unsigned> next{0};
  const std::string made = path + "." + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".tmp";
  int fd = FileIo::OpenOwnFile(made, O_WRONLY | O_CREAT | O_EXCL, 0644);
  bool ok = fd >= 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (ok && ::link(made.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) {
      ::unlink(made.c_str());
      return Made::kTaken;
    }
    ok = ::rename(made.c_str(), path.c_str()) == 0;
  }
  if (!ok) error = std::strerror(errno);
  ::unlink(made.c_str());  // a link's other name, or what a failure left
  if (!ok) return Made::kFailed;
  // The new name is durable once the folder's entry is on disk.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Made::kMade;
}

// Another game on the same data folder may append to the same recording: each append
// holds the file's lock from the look at its end to the sync, so two never interleave.
// What the other appended since this game's last look (whole blocks) is kept and
// counted as flushed; only a torn tail after it is cut. A file replaced since (a fresh
// one, or one rewritten whole) is read whole first.
TimeLapseRecording::Append TimeLapseRecording::AppendToFile(const std::string& path, std::span<const uint8_t> block,
                                                            bool sync, std::string& error) {
  int fd = FileIo::OpenOwnFile(path, O_RDWR | O_APPEND | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return Append::kFailed;
  }
  auto fail = [&] {
    error = std::strerror(errno);
    ::close(fd);
    return Append::kFailed;
  };
  const auto size = static_cast<uint64_t>(st.st_size);
  const bool replaced = st.st_ino != fileId_.ino || st.st_dev != fileId_.dev || size < fileBytes_;
  if (replaced || size > fileBytes_) {
    const uint64_t from = replaced ? 0 : fileBytes_;
    if (size - from > MaxFileBytes(tileCount_)) {
      errno = EFBIG;
      return fail();
    }
    std::vector<uint8_t> bytes = replaced ? std::vector<uint8_t>() : EncodeHeader(tileCount_);
    std::vector<uint8_t> tail;
    if (!ReadAt(fd, from, static_cast<size_t>(size - from), tail)) return fail();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    std::string bad;
    auto decoded = Decode(bytes, tileCount_, bad);
    if (!decoded) {
      ::close(fd);
      return Append::kReplacedBadly;
    }
    if (replaced) {
      flushed_ = decoded->paints.size();
      fileBytes_ = decoded->goodBytes;
    } else {
      flushed_ += decoded->paints.size();
      fileBytes_ += decoded->goodBytes - kHeaderBytes;
    }
    fileId_ = {st.st_dev, st.st_ino};
  }
  // The tail is cut only when there is one (a torn append): a truncate is a journal write.
  if (size != fileBytes_ && ::ftruncate(fd, static_cast<off_t>(fileBytes_)) != 0) return fail();
  size_t done = 0;
  while (done < block.size()) {
    ssize_t n = ::write(fd, block.data() + done, block.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail();
    done += static_cast<size_t>(n);
  }
  if (sync && ::fdatasync(fd) != 0) return fail();
  ::close(fd);
  return Append::kDone;
}

std::vector<uint8_t> TimeLapseRecording::EncodeHeader(uint32_t tileCount) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  out.push_back(kVersion);
  PutU32(out, tileCount);
  return out;
}

void TimeLapseRecording::AppendBlock(std::vector<uint8_t>& out, std::span<const uint32_t> paints) {
  const size_t start = out.size();
  PutVarint(out, paints.size());
  // Starting from 0 in each block lets a block be decoded without the ones before it.
  int64_t prev = 0;
  for (uint32_t i : paints) {
    int64_t d = static_cast<int64_t>(i) - prev;
    // Zigzag keeps small negative steps short: paints 10, 9, 12 have deltas 10, -1, 3, stored as
    // 20, 1, 6.
    PutVarint(out, static_cast<uint64_t>((d << 1) ^ (d >> 63)));
    prev = i;
  }
  // The checksum covers this block's count and deltas only, since out may already hold the header
  // or earlier blocks.
  uint32_t crc = Crc32(std::span(out).subspan(start));
  PutU32(out, crc);
}

uint64_t TimeLapseRecording::MaxFileBytes(uint32_t tileCount) {
  // Every tile in a block of its own (a count byte, a delta of at most five, a
  // checksum of four), twice over (a kill between a flush and the progress save can
  // have tiles painted again), and a megabyte.
  return kHeaderBytes + uint64_t{tileCount} * 20 + (uint64_t{1} << 20);
}

std::optional<uint32_t> TimeLapseRecording::TileCountOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0 || bytes[4] != kVersion)
    return std::nullopt;
  return GetU32(bytes.data() + 5);
}

std::optional<TimeLapseRecording::Decoded> TimeLapseRecording::Decode(std::span<const uint8_t> bytes,
                                                                      uint32_t tileCount, std::string& error) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, 4) != 0) {
    error = "not a recording";
    return std::nullopt;
  }
  if (bytes[4] != kVersion) {
    error = "unknown version " + std::to_string(bytes[4]);
    return std::nullopt;
  }
  if (uint32_t n = GetU32(bytes.data() + 5); n != tileCount) {
    error = "made for " + std::to_string(n) + " tiles, the picture has " + std::to_string(tileCount);
    return std::nullopt;
  }
  Decoded out;
  // Each paint takes at least a byte: room for them all at once, not grown by doubling.
  out.paints.reserve(std::min<size_t>(bytes.size() - kHeaderBytes, tileCount));
  size_t pos = kHeaderBytes;
  out.goodBytes = pos;
  // A bad block ends the good part: its own paints go, and so does what follows it.
  auto damaged = [&](const char* what, size_t start, size_t kept) {
    out.paints.resize(kept);
    out.damage = std::string(what) + " at byte " + std::to_string(start);
    return std::optional<Decoded>(std::move(out));
  };
  while (pos < bytes.size()) {
    const size_t start = pos;
    const size_t kept = out.paints.size();
    uint64_t count = 0;
    // A count beyond the bytes left is damage, caught before anything is taken for it.
    if (!GetVarint(bytes, pos, count) || count > bytes.size() - pos) return damaged("a truncated block", start, kept);
    int64_t prev = 0;
    for (uint64_t k = 0; k < count; ++k) {
      uint64_t z = 0;
      if (!GetVarint(bytes, pos, z)) return damaged("a truncated block", start, kept);
      int64_t d = static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
      // A step longer than the picture is damage, caught before it could overflow.
      if (d <= -static_cast<int64_t>(tileCount) || d >= static_cast<int64_t>(tileCount))
        return damaged("a tile index out of range in the block", start, kept);
      int64_t i = prev + d;
      if (i < 0 || i >= static_cast<int64_t>(tileCount))
        return damaged("a tile index out of range in the block", start, kept);
      out.paints.push_back(static_cast<uint32_t>(i));
      prev = i;
    }
    if (bytes.size() - pos < 4) return damaged("a truncated block", start, kept);
    if (GetU32(bytes.data() + pos) != Crc32(bytes.subspan(start, pos - start)))
      return damaged("a checksum mismatch in the block", start, kept);
    pos += 4;
    out.goodBytes = pos;
  }
  return out;
}

namespace {

// The recording's bytes, or nothing: a file larger than the picture's recordings can
// be is refused from its size (logged by the folder).
std::optional<std::vector<uint8_t>> ReadRecording(const DataFolder& folder, const std::string& name,
                                                  uint32_t tileCount) {
  const uint64_t most = std::min<uint64_t>(TimeLapseRecording::MaxFileBytes(tileCount), DataFolder::kMaxReadBytes);
  return folder.ReadFile(name, static_cast<size_t>(most));
}

void LogDamage(const std::string& name, const TimeLapseRecording::Decoded& d) {
  Log::Warning("Time-lapse: " + name + " is damaged (" + d.damage + "); its first " + std::to_string(d.paints.size()) +
               " paints are kept and the rest cut off");
}

}  // namespace

std::vector<uint32_t> TimeLapseRecording::Load(const DataFolder& folder, std::string_view pictureName,
                                               uint32_t tileCount) {
  const std::string name = FileName(pictureName);
  if (!folder.Exists(name)) return {};
  auto bytes = ReadRecording(folder, name, tileCount);
  if (!bytes) return {};  // logged by the folder
  std::string error;
  auto decoded = Decode(*bytes, tileCount, error);
  if (!decoded) {
    Log::Warning("Time-lapse: ignoring " + name + " (" + error + ")");
    return {};
  }
  if (!decoded->damage.empty()) LogDamage(name, *decoded);
  return std::move(decoded->paints);
}

std::vector<uint32_t> TimeLapseRecording::paints() const {
  std::vector<uint32_t> all;
  if (fileValid_ && folder_ && flushed_ > 0) {
    auto bytes = folder_->ReadFile(fileName_);
    std::string error;
    if (bytes)
      if (auto flushed =
              Decode(std::span(*bytes).first(std::min<size_t>(bytes->size(), fileBytes_)), tileCount_, error))
        all = std::move(flushed->paints);
  }
  all.insert(all.end(), pending_.begin(), pending_.end());
  return all;
}

void TimeLapseRecording::Open(const DataFolder* folder, std::string_view pictureName, uint32_t tileCount) {
  openLock_.Reset();
  alone_ = true;
  // Another game with the picture open holds its lock shared: this one cannot take it
  // whole. Without a lock (no folder yet, no locks on this system) it is as if alone.
  std::string lockName(1, '.');
  lockName.append(pictureName).append(".timelapse.lock");
  if (const auto lock = folder ? folder->Path(lockName) : std::nullopt; lock && folder->Ensure()) {
    const int fd = FileIo::OpenOwnFile(*lock, O_RDWR | O_CREAT, 0600);
    if (fd >= 0) {
      alone_ = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
      ::flock(fd, LOCK_SH);
      openLock_ = HeldLock(fd);
    }
  }
  folder_ = folder;
  fileName_ = FileName(pictureName);
  tileCount_ = tileCount;
  pending_.clear();
  flushed_ = 0;
  fileBytes_ = 0;
  fileValid_ = false;
  fileId_ = {};
  if (!folder_ || !folder_->Exists(fileName_)) return;
  auto bytes = ReadRecording(*folder_, fileName_, tileCount_);
  std::string error = "unreadable";
  std::optional<Decoded> decoded;
  if (bytes) decoded = Decode(*bytes, tileCount_, error);
  if (!decoded) {
    Log::Warning("Time-lapse: ignoring " + fileName_ + " (" + error + "); a new recording starts");
    return;
  }
  // A damaged tail is cut off by the next append, which starts where the good part ends.
  if (!decoded->damage.empty()) LogDamage(fileName_, *decoded);
  flushed_ = decoded->paints.size();
  fileBytes_ = decoded->goodBytes;
  fileValid_ = true;
  fileId_ = IdOfFile();
}

TimeLapseRecording::FileId TimeLapseRecording::IdOfFile() const {
  struct stat st {};
  const auto path = folder_ ? folder_->Path(fileName_) : std::nullopt;
  if (!path || ::stat(path->c_str(), &st) != 0) return {};
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool TimeLapseRecording::AdoptFile() {
  if (!folder_->Exists(fileName_)) return false;
  auto bytes = ReadRecording(*folder_, fileName_, tileCount_);
  std::string error;
  std::optional<Decoded> decoded;
  if (bytes) decoded = Decode(*bytes, tileCount_, error);
  if (!decoded) return true;  // replaced whole
  flushed_ = decoded->paints.size();
  fileBytes_ = decoded->goodBytes;
  fileValid_ = true;
  fileId_ = IdOfFile();
  return true;
}

bool TimeLapseRecording::Flush(bool sync) {
  if (fileValid_ && pending_.empty()) return true;
  if (!folder_) {
    static bool warned = false;
    if (!warned) Log::Warning("Time-lapse: no data folder; the recording is not kept");
    warned = true;
    return false;
  }
  auto path = folder_->Path(fileName_);
  if (!path || !folder_->Ensure()) return false;  // logged by the folder
  for (int attempt = 0;; ++attempt) {
    // A recording another game on the same folder started since is appended to, not
    // replaced.
    const bool exists = fileValid_ || AdoptFile();
    std::vector<uint8_t> out;
    if (fileValid_) {
      AppendBlock(out, pending_);
      std::string error;
      const Append appended = AppendToFile(*path, out, sync, error);
      if (appended == Append::kFailed) {
        Log::Warning("Time-lapse: could not append to " + fileName_ + ": " + error);
        return false;  // the paints stay pending; a torn tail is cut off next time
      }
      if (appended == Append::kDone) {
        fileBytes_ += out.size();
        break;
      }
      fileValid_ = false;
    }
    // A fresh file (or one replacing a bad one), written whole and atomically; a fresh
    // one only where the other game has not just made one (then it is appended to).
    out = EncodeHeader(tileCount_);
    if (!pending_.empty()) AppendBlock(out, pending_);
    if (!exists && attempt < 2) {
      std::string error;
      const Made made = MakeFile(*path, out, error);
      if (made == Made::kTaken) continue;
      if (made == Made::kFailed) {
        Log::Warning("Time-lapse: could not write " + fileName_ + ": " + error);
        return false;
      }
    } else if (!folder_->WriteFile(fileName_, out)) {
      return false;  // logged by the folder
    }
    fileBytes_ = out.size();
    flushed_ = 0;
    fileId_ = IdOfFile();
    break;
  }
  flushed_ += pending_.size();
  pending_.clear();
  // A fill of a whole big picture left room for millions of paints; a frame's worth is
  // all a flush usually holds.
  if (pending_.capacity() > kKeptPendingCapacity) pending_.shrink_to_fit();
  fileValid_ = true;
  return true;
}

void TimeLapseRecording::KeepOnly(const std::function<bool(uint32_t)>& keep) {
  if (!fileValid_ || flushed_ == 0 || !folder_) return;
  if (!alone_) {
    Log::Info("Time-lapse: " + fileName_ + " is open in another game too; its paints are kept as they are");
    return;
  }
  std::vector<uint32_t> all = paints();
  const size_t before = all.size();
  std::erase_if(all, [&](uint32_t i) { return !keep(i); });
  if (all.size() == before) return;
  std::vector<uint8_t> out = EncodeHeader(tileCount_);
  AppendBlock(out, all);
  if (!folder_->WriteFile(fileName_, out)) return;  // logged by the folder; played back as it is
  Log::Info("Time-lapse: " + std::to_string(before - all.size()) + " paint(s) the saved progress lacks dropped from " +
            fileName_);
  pending_.clear();
  flushed_ = all.size();
  fileBytes_ = out.size();
  fileId_ = IdOfFile();
}

// The folder, name and tile count are kept, so recording can go on at once and the next Flush
// creates a new file.
void TimeLapseRecording::Clear() {
  pending_.clear();
  flushed_ = 0;
  fileBytes_ = 0;
  fileValid_ = false;
  if (folder_) folder_->Remove(fileName_);
}

}  // namespace tesserae
