// The one folder the catalogue server may read from. A request path is mapped to a
// file only when every part of it is a plain name and the file it finally resolves
// to (after symlinks) is still inside the folder; everything else is refused before
// any file is opened.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tesserae {

class ServedFolder {
 public:
  // Pictures are small; this only stops a stray huge file from being loaded whole.
  static constexpr size_t kMaxFileBytes = size_t{64} << 20;

  enum class Status { Ok, Forbidden, NotFound };
  struct Lookup {
    Status status = Status::NotFound;
    std::string path;    // the resolved file when Ok
    std::string reason;  // for the log when not
  };

  // Null (and logged) unless `root` is an existing folder.
  static std::optional<ServedFolder> Open(const std::string& root);

  // The folder with every symlink resolved.
  const std::string& Root() const { return root_; }

  // `requestPath` is the URL path after percent-decoding, starting with '/'.
  // Forbidden: not of that form, or an empty, "." or ".." part, a backslash or a
  // control character, or it leads out of the folder through a symlink.
  // NotFound: a hidden part (".name"), a missing file, or not a regular file.
  Lookup Resolve(std::string_view requestPath) const;

  // The whole file at a path Resolve() returned; null (and `error` set) when it
  // cannot be read, is not a regular file or is bigger than kMaxFileBytes.
  static std::optional<std::string> ReadWhole(const std::string& resolvedPath, std::string& error);

  // Bytes from outside, made safe for one log line.
  static std::string Printable(std::string_view text);

 private:
  explicit ServedFolder(std::string root) : root_(std::move(root)) {}
  std::string root_;
};

}  // namespace tesserae
