/*
 * Settles on one root folder at construction, then reads, writes and removes whole files directly
 * inside it. Each file operation first passes its name through Path, which refuses names that are
 * not plain and yields nothing when no root was found. Writing also calls Ensure, so the folder
 * appears on the first write. The root path is the only state, so results always reflect the disk
 * at the time of the call.
 */
#include "engine/data_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/file_io.h"
#include "engine/log.h"

namespace tesserae {

namespace {

namespace fs = std::filesystem;

// NAME_MAX on the filesystems we meet is 255, and writes go through name + ".tmp".
constexpr size_t kMaxNameBytes = 255 - 4;

// Names reach the log only in this form: a name from outside may hold newlines or
// terminal escapes.
std::string Printable(std::string_view name) {
  // Cutting to 300 bytes before escaping bounds the log line. Backslash and quote are escaped too,
  // so a real newline, shown as \x0A, differs from those four characters typed in a name. The
  // unsigned char keeps UTF-8 bytes from 0x80 up out of the control range.
  std::string out;
  for (unsigned char c : name.substr(0, 300)) {
    if (c < 0x20 || c == 0x7F || c == '\\' || c == '"') {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (name.size() > 300) out += "...";
  return out;
}

std::string HomeFolder() {
  // A relative HOME is passed over in favour of the user database, as the result must not depend
  // on the working directory.
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') return pw->pw_dir;
  return {};
}

}  // namespace

DataFolder::DataFolder(const std::string& overridePath) : root_(Resolve(overridePath)) {
  if (root_.empty()) Log::Error("no data folder: neither XDG_DATA_HOME nor a home folder is set");
}

std::string DataFolder::Resolve(const std::string& overridePath) {
  if (!overridePath.empty()) {
    std::error_code ec;
    fs::path absolute = fs::absolute(overridePath, ec);
    // "/tmp/run/../data/" becomes "/tmp/data" here. This works on the text alone and does not
    // follow links; the size test keeps a bare "/" from becoming empty.
    std::string path = (ec ? fs::path(overridePath) : absolute).lexically_normal().string();
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
  }
  // XDG says a relative value is to be ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
    return (fs::path(xdg) / "tesserae").lexically_normal().string();
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return (fs::path(home) / ".local" / "share" / "tesserae").lexically_normal().string();
}

bool DataFolder::IsPlainFileName(std::string_view fileName) {
  if (fileName.empty() || fileName == "." || fileName == ".." || fileName.size() > kMaxNameBytes) return false;
  for (unsigned char c : fileName)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

bool DataFolder::Ensure() const {
  if (root_.empty()) return false;
  std::error_code ec;
  if (fs::is_directory(root_, ec)) return true;
  fs::create_directories(root_, ec);
  // Success is judged by the folder being there, not by whether this call created it.
  if (ec || !fs::is_directory(root_)) {
    Log::Error("cannot create data folder " + root_ + (ec ? ": " + ec.message() : std::string()));
    return false;
  }
  return true;
}

std::optional<std::string> DataFolder::Path(std::string_view fileName) const {
  if (!IsPlainFileName(fileName)) {
    Log::Warning("refused data file name \"" + Printable(fileName) + "\"");
    return std::nullopt;
  }
  // Silent, because the constructor has already logged the missing root.
  if (root_.empty()) return std::nullopt;
  return root_ + "/" + std::string(fileName);
}

bool DataFolder::Exists(std::string_view fileName) const {
  auto path = Path(fileName);
  std::error_code ec;
  // A symbolic link is not one of our files: it is neither read nor written through.
  return path && fs::is_regular_file(fs::symlink_status(*path, ec));
}

std::optional<std::vector<std::uint8_t>> DataFolder::ReadFile(std::string_view fileName, size_t maxBytes) const {
  auto path = Path(fileName);
  if (!path) return std::nullopt;
  int fd = FileIo::OpenOwnFile(*path, O_RDONLY);
  if (fd < 0) {
    Log::Warning("cannot read " + *path + ": " + std::strerror(errno));
    return std::nullopt;
  }
  // Refused from its size before a byte is read; the loop below still caps a file
  // that grows meanwhile.
  struct stat st {};
  if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > maxBytes) {
    Log::Warning("cannot read " + *path + ": " + std::to_string(st.st_size) + " bytes, larger than " +
                 std::to_string(maxBytes) + " bytes");
    close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buf[64 * 1024];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the read before any data came; nothing is lost by asking again.
      if (errno == EINTR) continue;
      Log::Warning("cannot read " + *path + ": " + std::strerror(errno));
      close(fd);
      return std::nullopt;
    }
    // Tested before the insert, so `bytes` never exceeds the cap. With maxBytes 100000, a first
    // read of 65536 and a second of 34464 fit exactly; one byte more refuses the whole file
    // instead of returning part of it.
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
      Log::Warning("cannot read " + *path + ": larger than " + std::to_string(maxBytes) + " bytes");
      close(fd);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), buf, buf + n);
  }
  close(fd);
  return bytes;
}

bool DataFolder::WriteFile(std::string_view fileName, std::string_view bytes) const {
  return WriteFile(fileName, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool DataFolder::WriteFile(std::string_view fileName, std::span<const std::uint8_t> bytes) const {
  auto path = Path(fileName);
  // The name is checked first, so a refused one does not create the folder.
  if (!path || !Ensure()) return false;
  const FileIo::WriteResult result = FileIo::WriteAtomically(*path, bytes);
  if (result.ok()) return true;
  // The new contents are already in place, so this counts as written; only the folder sync failed.
  if (result.replaced()) {
    Log::Warning(*path + " written, but syncing " + root_ + " failed: " + std::strerror(result.error));
    return true;
  }
  // Indexed by WriteStep, so the order must match that enum; the assert below catches a step
  // inserted before Rename.
  static constexpr const char* kSteps[] = {"open", "write", "sync", "close", "rename"};
  static_assert(static_cast<int>(FileIo::WriteStep::Rename) == 4);
  Log::Error("cannot write " + *path + ": " + kSteps[static_cast<int>(result.step)] + ": " +
             std::strerror(result.error));
  return false;
}

bool DataFolder::Remove(std::string_view fileName) const {
  auto path = Path(fileName);
  if (!path) return false;
  // unlink takes away a symbolic link itself and leaves its target alone.
  if (unlink(path->c_str()) == 0 || errno == ENOENT) return true;
  Log::Warning("cannot remove " + *path + ": " + std::strerror(errno));
  return false;
}

}  // namespace tesserae
