/*
 * Opens a path and locks it, giving back an empty lock if either step fails.
 */
#include "engine/held_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tesserae {

HeldLock HeldLock::Take(const std::string& path, int operation, bool create) {
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, and the lock with
  // it.
  const int fd = ::open(path.c_str(), (create ? O_RDWR | O_CREAT | O_NOFOLLOW : O_RDONLY) | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  if (::flock(fd, operation) != 0) {
    ::close(fd);
    return {};
  }
  return HeldLock(fd);
}

void HeldLock::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tesserae
