#pragma once
// A locked file's (or folder's) descriptor, closed, and so let go, with it: locks that
// other games on the same data folder see (flock's, held per open file).
#include <string>
#include <utility>

namespace tesserae {

class HeldLock {
 public:
  HeldLock() = default;
  explicit HeldLock(int fd) : fd_(fd) {}
  // `path` opened (a folder or file as it is; a file of our own made when `create`) and
  // locked by flock's `operation`; not held when either fails.
  static HeldLock Take(const std::string& path, int operation, bool create);
  HeldLock(HeldLock&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  HeldLock& operator=(HeldLock&& o) noexcept {
    if (this != &o) {
      Reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Reset(); }
  bool held() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

}  // namespace tesserae
