// The order in which a picture's tiles were painted correctly, kept in a file of its
// own beside the snapshot (name + ".timelapse"), for the time-lapse.
//
// File: "TLPS", a version byte (1), the picture's tile count (u32, little endian),
// then one block a flush: a varint paint count, that many zigzag varint deltas of
// tile indices (from the previous index of the block, starting at 0), and a CRC-32 of
// the block's bytes (u32 LE). A drag moves by ±1 or ±edge, so most paints take one or
// two bytes.
// A file torn or damaged after its header keeps every block before the first bad one
// (a block that is cut short, fails its checksum or names a tile out of range): one log
// line, and the next flush cuts the file there and appends. A file with a bad header or
// made for another tile count is ignored whole (one log line) and replaced by a fresh
// recording at the next flush. Neither stops a picture from opening. A file larger
// than any recording of the picture could be is refused from its size, unread. Paints
// recorded before a flush live only in memory.
// Memory: only the paints since the last flush (4 bytes each); what is flushed lives in
// the file alone, so a big picture's recording costs its board nothing.
// Cost: Record is a vector push (amortised O(1)).
// A failed append is cut back off the file before the next one, so a torn write never
// reaches the recording. Two games on one data folder painting one picture append to
// one file: each append takes the file's lock and keeps the blocks the other added.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/held_lock.h"

namespace tesserae {

class DataFolder;

class TimeLapseRecording {
 public:
  static std::string FileName(std::string_view pictureName) { return std::string(pictureName) + ".timelapse"; }

  // Reads the picture's recording, if any; a bad file is logged and set to be
  // replaced. Without a folder nothing is read or written (logged once by Flush).
  void Open(const DataFolder* folder, std::string_view pictureName, uint32_t tileCount);
  // Appends one correct paint.
  void Record(uint32_t tileIndex) { pending_.push_back(tileIndex); }
  // Room for `paints` more Records, so a fill that cannot have it fails before it paints.
  void Reserve(size_t paints) { pending_.reserve(pending_.size() + paints); }
  // Appends the paints since the last flush to the file as one block and, with
  // `sync`, syncs it (a kill cannot lose what was written; a power cut can).
  // False (logged) when the write fails; the paints stay pending for the next flush.
  bool Flush(bool sync = true);
  // Forgets the flushed paints `keep` says no to, rewriting the file without them;
  // nothing while another game on the same data folder has the picture open (its last
  // paints are on their way to the store).
  void KeepOnly(const std::function<bool(uint32_t)>& keep);
  // Forgets every paint and removes the file (a replay starts over).
  void Clear();

  // Every paint, in the file and pending, in order.
  std::vector<uint32_t> paints() const;  // reads the file
  size_t count() const { return flushed_ + pending_.size(); }
  bool hasFile() const { return fileValid_; }
  size_t pendingCount() const { return pending_.size(); }
  size_t Bytes() const { return pending_.capacity() * sizeof(uint32_t); }

  // The codec, for the file and for tests.
  static std::vector<uint8_t> EncodeHeader(uint32_t tileCount);
  static void AppendBlock(std::vector<uint8_t>& out, std::span<const uint32_t> paints);
  // What a file holds: the paints of every block before the first bad one, the length
  // of that good part, and what was wrong after it (empty for a whole file).
  struct Decoded {
    std::vector<uint32_t> paints;
    size_t goodBytes = 0;
    std::string damage;
  };
  // The tile count a recording's header was made for; nothing when it is not one.
  static std::optional<uint32_t> TileCountOf(std::span<const uint8_t> bytes);
  // Nothing, with `error` set, when the header is bad or made for another tile count.
  static std::optional<Decoded> Decode(std::span<const uint8_t> bytes, uint32_t tileCount, std::string& error);
  // The largest file kept for a picture of `tileCount` tiles (a bound on what its
  // paints can take); a larger one is refused unread.
  static uint64_t MaxFileBytes(uint32_t tileCount);
  // Reads a picture's recording without opening it for writing: empty when there is
  // none or it is bad (logged).
  static std::vector<uint32_t> Load(const DataFolder& folder, std::string_view pictureName, uint32_t tileCount);

 private:
  struct FileId {
    uint64_t dev = 0, ino = 0;
  };
  enum class Append { kDone, kFailed, kReplacedBadly };
  Append AppendToFile(const std::string& path, std::span<const uint8_t> block, bool sync, std::string& error);
  enum class Made { kMade, kTaken, kFailed };
  static Made MakeFile(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
  FileId IdOfFile() const;
  // Takes the file at the name as this recording's when it is a good one; false when
  // there is none.
  bool AdoptFile();

  const DataFolder* folder_ = nullptr;
  std::string fileName_;
  uint32_t tileCount_ = 0;
  std::vector<uint32_t> pending_;  // since the last flush
  size_t flushed_ = 0;             // paints in the file
  uint64_t fileBytes_ = 0;         // the file's length as last written whole
  bool fileValid_ = false;         // the file's first fileBytes_ bytes hold the flushed paints
  FileId fileId_;                  // the file those bytes are in
  // Held shared while the picture is open here (".<file>.lock"); `alone_`: no other
  // game held it when this one opened the picture.
  HeldLock openLock_;
  bool alone_ = true;
};

}  // namespace tesserae
