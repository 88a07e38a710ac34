#include "engine/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tesserae {

namespace {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

std::string FileIo::WriteResult::errorText() const { return std::strerror(error); }

std::string FileIo::FreeCorruptPath(const std::string& path) {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = path + ".corrupt-" + std::to_string(n);
    if (!std::filesystem::exists(candidate, ec) && !ec) return candidate;
  }
  return {};
}

int FileIo::OpenOwnFile(const std::string& path, int flags, unsigned mode) {
  // Non-blocking only for the open itself: a FIFO would otherwise wait for a reader.
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, static_cast<mode_t>(mode));
  if (fd < 0) return -1;
  struct stat st {};
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : ENXIO;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::vector<uint8_t>> FileIo::ReadAll(const std::string& path, uint64_t maxBytes, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (ec || !fs::exists(status)) {
    error = "no such file";
    return std::nullopt;
  }
  if (!fs::is_regular_file(status)) {
    error = "not a regular file";
    return std::nullopt;
  }
  const uint64_t size = fs::file_size(path, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  if (size > maxBytes) {
    error = "file of " + std::to_string(size) + " bytes is too large";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

FileIo::WriteResult FileIo::WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, unsigned mode) {
  WriteResult result;
  result.temporaryPath = path + ".tmp";
  const char* temporary = result.temporaryPath.c_str();
  auto fail = [&](WriteStep step, int error) {
    result.step = step;
    result.error = error;
    // A temporary file that could not be opened is not ours to remove: the name may be
    // taken by something else. One written in part goes; one renamed is the file now.
    if (step > WriteStep::Open && step < WriteStep::SyncFolder) ::unlink(temporary);
    return result;
  };
  if (path.empty()) return fail(WriteStep::Open, ENOENT);

  // A new file of our own: never one that exists, nor through a symbolic link planted
  // under the name (the link is removed, not written through).
  constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL;
  // Made and locked, or -1. Locked from its making to the rename, so another writer
  // of the same file (a second game on the same data folder) tells it from what a
  // crash left; taken away by such a writer before it was locked, it is not used.
  auto create = [&](const std::string& name) {
    const int made = OpenOwnFile(name, kCreate, mode);
    if (made < 0) return made;
    struct stat mine {
    }, there{};
    if (::flock(made, LOCK_EX) != 0 || ::fstat(made, &mine) != 0 || ::lstat(name.c_str(), &there) != 0 ||
        mine.st_ino != there.st_ino || mine.st_dev != there.st_dev) {
      ::close(made);
      errno = EEXIST;
      return -1;
    }
    return made;
  };
  int fd = create(result.temporaryPath);
  if (fd < 0 && errno == EEXIST) {
    // A leftover is what is still at the name, unlocked, once looked at, and goes while
    // the look's lock is held (a writer that made it a moment ago then finds it gone); a
    // link is never opened, only removed. Gone too: a folder cannot be (EISDIR).
    const int other = ::open(temporary, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    bool leftover = other < 0 && errno == ELOOP;
    if (other >= 0) {
      struct stat held {
      }, there{};
      leftover = ::flock(other, LOCK_EX | LOCK_NB) == 0 && ::fstat(other, &held) == 0 &&
                 ::lstat(temporary, &there) == 0 && held.st_ino == there.st_ino && held.st_dev == there.st_dev;
    }
    const int removed = leftover ? ::unlink(temporary) : 0;
    const int removeError = errno;
    if (other >= 0) ::close(other);
    if (removed != 0 && removeError != ENOENT) return fail(WriteStep::Open, removeError);
    bool taken = true;
    if (leftover || other < 0) {
      fd = create(result.temporaryPath);
      taken = fd < 0 && errno == EEXIST;
    }
    if (taken) {
      // Another writer of the file is using the name: a name of this write's own.
      static std::atomic<unsigned> next{0};
      result.temporaryPath = path + "." + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".tmp";
      temporary = result.temporaryPath.c_str();
      fd = create(result.temporaryPath);
    }
  }
  if (fd < 0) return fail(WriteStep::Open, errno);
  // The lock lives as long as this copy of the descriptor: past the close below, to the
  // rename.
  const int held = ::dup(fd);
  struct Release {
    int fd;
    ~Release() {
      if (fd >= 0) ::close(fd);
    }
  } release{held};
  // Without the fsync a power cut after the rename could leave an empty file.
  WriteStep failed = WriteStep::Done;
  int error = 0;
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    failed = WriteStep::Write;
    error = errno;
  } else if (::fsync(fd) != 0) {
    failed = WriteStep::Sync;
    error = errno;
  }
  if (::close(fd) != 0 && failed == WriteStep::Done) {
    failed = WriteStep::Close;
    error = errno;
  }
  if (failed != WriteStep::Done) return fail(failed, error);
  if (::rename(temporary, path.c_str()) != 0) return fail(WriteStep::Rename, errno);

  // The rename is durable only once the folder's entry is on disk.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return fail(WriteStep::SyncFolder, errno);
  const bool synced = ::fsync(dirFd) == 0;
  const int syncError = errno;
  ::close(dirFd);
  if (!synced) return fail(WriteStep::SyncFolder, syncError);
  return result;
}

bool FileIo::WriteAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  if (path.empty()) {
    error = "empty path";
    return false;
  }
  const WriteResult result = WriteAtomically(path, bytes);
  // A folder that could not be synced still holds the whole new file.
  if (result.replaced()) return true;
  error = result.errorText();
  return false;
}

}  // namespace tesserae
