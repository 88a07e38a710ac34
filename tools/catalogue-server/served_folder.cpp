/*
 * Turns a request path into a file inside one folder and reads that file. Open fixes the root as
 * an absolute path free of symlinks. Resolve first checks the text of a request path, then asks
 * the file system where it really leads and compares that with the root. Its result is what
 * ReadWhole expects. The two calls are separate, so the file may change between them, and
 * ReadWhole checks type and size again on the descriptor it holds.
 */
#include "tools/catalogue-server/served_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/log.h"

namespace tesserae {

namespace {

// realpath allocates the result itself when given a null buffer, hence the free deleter. It fails
// for a path that does not exist and leaves the cause in errno, which Resolve reads straight
// after.
std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

}  // namespace

std::optional<ServedFolder> ServedFolder::Open(const std::string& root) {
  auto resolved = RealPath(root);
  struct stat info {};
  if (!resolved || stat(resolved->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    Log::Error("catalogue folder " + Printable(root) + " is not a folder");
    return std::nullopt;
  }
  // Resolve's containment test needs a root without a trailing slash; with "/" it would look for a
  // separator at index 1 and refuse "/a".
  if (*resolved == "/") {
    Log::Error("refusing to serve the whole file system; give a folder of pictures");
    return std::nullopt;
  }
  return ServedFolder(*resolved);
}

ServedFolder::Lookup ServedFolder::Resolve(std::string_view requestPath) const {
  auto forbidden = [](std::string reason) { return Lookup{Status::Forbidden, {}, std::move(reason)}; };
  if (requestPath.empty() || requestPath.front() != '/') return forbidden("not an absolute path");
  for (unsigned char c : requestPath) {
    if (c < 0x20 || c == 0x7F) return forbidden("control character in path");
    if (c == '\\') return forbidden("backslash in path");
  }
  // Built from checked parts only: joining an absolute part onto the folder would
  // throw the folder away.
  std::string relative;
  std::string_view rest = requestPath.substr(1);
  bool hidden = false;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // Reached for "/", "/a//b" and also "/a/", whose trailing slash leaves an empty last part.
    if (part.empty()) return forbidden("empty path part");
    if (part == "." || part == "..") return forbidden("dot path part");
    // Only noted here, so that a later bad part still wins: "/.x/../a" is Forbidden, while "/.x/a"
    // is NotFound.
    if (part.front() == '.') hidden = true;
    if (!relative.empty()) relative += '/';
    relative += part;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  if (hidden) return {Status::NotFound, {}, "hidden file"};

  const std::string candidate = root_ + "/" + relative;
  auto resolved = RealPath(candidate);
  if (!resolved) return {Status::NotFound, {}, std::string("no such file: ") + std::strerror(errno)};
  // A symlink may point anywhere; only where it lands counts.
  if (resolved->size() <= root_.size() || resolved->compare(0, root_.size(), root_) != 0 ||
      (*resolved)[root_.size()] != '/') {
    // The separator check matters as much as the prefix: with root "/srv/pics", "/srv/pics2/a.png"
    // matches all 9 characters but has '2' at index 9.
    return forbidden("resolves outside the folder");
  }
  struct stat info {};
  if (stat(resolved->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {Status::NotFound, {}, "not a file"};
  return {Status::Ok, *resolved, {}};
}

std::optional<std::string> ServedFolder::ReadWhole(const std::string& resolvedPath, std::string& error) {
  // O_NOFOLLOW: the path is already resolved, so a symlink here means it was swapped
  // in after the check.
  const int fd = open(resolvedPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = std::string("open: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    error = "not a regular file";
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
    close(fd);
    error = "file too big";
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat; that and a real error both leave done short and are
    // reported below.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  if (done != bytes.size()) {
    error = "short read";
    return std::nullopt;
  }
  return bytes;
}

// The limit counts input bytes, and an escaped byte takes four characters, so the result can reach
// 803. Backslash is escaped too, which keeps a literal "\x0A" distinct from a newline.
std::string ServedFolder::Printable(std::string_view text) {
  constexpr size_t kLimit = 200;
  std::string out;
  for (unsigned char c : text.substr(0, kLimit)) {
    if (c < 0x20 || c >= 0x7F || c == '\\' || c == '"') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kLimit) out += "...";
  return out;
}

}  // namespace tesserae
