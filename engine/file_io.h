// Whole-file reads with a size cap, and writes that replace a file atomically, so a
// crash leaves the old file or the new one, never half of either. Errors come back to
// the caller, which words and logs them; nothing is logged here.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tesserae {

class FileIo {
 public:
  // The whole file, or nothing with `error` set ("no such file", "not a regular
  // file", "file of N bytes is too large", ...).
  static std::optional<std::vector<uint8_t>> ReadAll(const std::string& path, uint64_t maxBytes, std::string& error);

  // The steps of an atomic write, in order. Write "<path>.tmp", fsync it, close, rename
  // over the path, fsync the folder: the data is on disk before the name points at it,
  // and the name is on disk before the write is reported whole.
  enum class WriteStep { Open, Write, Sync, Close, Rename, SyncFolder, Done };
  struct WriteResult {
    WriteStep step = WriteStep::Done;  // the step that failed; Done if none did
    int error = 0;                     // errno of that step
    std::string temporaryPath = {};
    // The new file has replaced the old one (its folder's entry may not be on disk yet).
    bool replaced() const { return step == WriteStep::SyncFolder || step == WriteStep::Done; }
    bool ok() const { return step == WriteStep::Done; }
    // The failed step's errno as text.
    std::string errorText() const;
  };
  // A failure before the rename leaves the old file, if any, as it was and no temporary
  // file behind. The folder must exist. `mode` is for a file that is created.
  static WriteResult WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode = 0644);
  // The same, false with `error` set to the reason when the file was not replaced.
  static bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

  // Opens a file of the game's own (the data folder's) with `flags` (O_RDONLY,
  // O_WRONLY | O_APPEND, ...; O_CREAT takes `mode`): never through a symbolic link at its
  // name (ELOOP), and only a regular file (ENXIO otherwise, so a FIFO planted there
  // cannot block the game). The descriptor, close-on-exec, or -1 with errno set.
  static int OpenOwnFile(const std::string& path, int flags, unsigned mode = 0644);

  // A free name to move a damaged `path` aside to ("path.corrupt-N"), or "" when every
  // such name is taken.
  static std::string FreeCorruptPath(const std::string& path);
};

}  // namespace tesserae
