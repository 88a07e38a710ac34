// The persistent data folder: where the game keeps files between runs. Every file
// is named by a plain file name directly inside the folder; names that could reach
// outside it are refused, so callers may pass names that came from outside.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesserae {

class DataFolder {
 public:
  // Reads past this are refused; the game's largest file is a picture.
  static constexpr size_t kMaxReadBytes = size_t{256} << 20;

  // overridePath comes from --data-dir; empty resolves from the environment.
  // Nothing is created until a write or Ensure().
  explicit DataFolder(const std::string& overridePath = {});

  // The override (made absolute) if given, else $XDG_DATA_HOME/tesserae when that
  // variable is an absolute path, else $HOME/.local/share/tesserae. Empty when no
  // home can be found.
  static std::string Resolve(const std::string& overridePath);

  // A plain name: not empty, not "." or "..", at most 251 bytes (room for the
  // ".tmp" a write goes through), no '/', '\\', NUL or other control character.
  static bool IsPlainFileName(std::string_view fileName);

  const std::string& Root() const { return root_; }

  // Creates the folder and its parents if missing. False (and logged) on failure.
  bool Ensure() const;

  // The folder joined with fileName; empty (and logged) for a name that is not plain.
  std::optional<std::string> Path(std::string_view fileName) const;

  bool Exists(std::string_view fileName) const;
  // The whole file; empty (and logged) if it is missing, unreadable or too big.
  std::optional<std::vector<std::uint8_t>> ReadFile(std::string_view fileName, size_t maxBytes = kMaxReadBytes) const;
  // Replaces the file atomically (FileIo::WriteAtomically), so a crash or a failed
  // write leaves the old file or the new one whole. Creates the folder first. False
  // (and logged) when the file was not replaced.
  bool WriteFile(std::string_view fileName, std::span<const std::uint8_t> bytes) const;
  bool WriteFile(std::string_view fileName, std::string_view bytes) const;
  // True when the file is gone afterwards, also when it never existed.
  bool Remove(std::string_view fileName) const;

 private:
  std::string root_;
};

}  // namespace tesserae
