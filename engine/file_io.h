// Whole-file reads with a size cap, and writes that replace a file atomically
// (temporary file, fsync, rename, fsync of the folder), so a crash leaves the old file
// or the new one, never half of either. Errors come back as text; nothing is logged.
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
  // False with `error` set; the old file, if any, is left as it was.
  static bool WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
};

}  // namespace tesserae
