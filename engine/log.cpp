/*
 * Turns each message into one escaped line and hands it to stderr, the open file and a bounded
 * list in memory. One mutex guards the shared state, so lines from several threads keep the same
 * order in each place. Until a file is first named, prefixed lines wait in a second bounded list,
 * which SetFile writes out.
 */
#include "engine/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "engine/file_io.h"

namespace tesserae {

std::mutex Log::mutex_;
std::deque<std::string> Log::lines_;
std::deque<std::string> Log::unfiled_;
bool Log::fileSet_ = false;
int Log::fd_ = -1;
bool Log::echo_ = true;

namespace {
constexpr size_t kKeptLines = 1000;

// A line to the file, whole; a failed write drops it (stderr still has it).
void WriteLine(int fd, const std::string& line) {
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    // A signal may interrupt the call before any byte is out, so it is tried again; a short write
    // advances p and loops for the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}
}  // namespace

std::string Log::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so UTF-8 bytes from 0x80 up do not compare as negative, below 0x20, and get
    // escaped.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 && c != '\t') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0x7F) {
      out += "\\x7f";
    } else {
      out += ch;
    }
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view message) {
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::string line = Escape(message);
  std::lock_guard lock(mutex_);
  if (echo_) std::cerr << prefix << line << '\n';
  if (fd_ >= 0) {
    WriteLine(fd_, prefix + line + '\n');
  } else if (!fileSet_) {
    unfiled_.push_back(prefix + line);
    if (unfiled_.size() > kKeptLines) unfiled_.pop_front();
  }
  // Moved last, since the copies above still read it.
  lines_.push_back(std::move(line));
  if (lines_.size() > kKeptLines) lines_.pop_front();
}

void Log::SetFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Leaves -1 behind, so an early return below cannot leave Write a closed descriptor.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (path.empty()) return;
  // Set before the open: a failure also ends the queueing, but lines already held stay for a later
  // successful call.
  fileSet_ = true;
  fd_ = FileIo::OpenOwnFile(path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd_ < 0) {
    // Saved first, as the output below may change errno.
    const int error = errno;
    if (echo_) std::cerr << "warning: cannot write " << Escape(path) << ": " << std::strerror(error) << '\n';
    return;
  }
  std::string held;
  for (const std::string& l : unfiled_) held += l + '\n';
  WriteLine(fd_, held);
  unfiled_.clear();
}

void Log::SetEcho(bool toStderr) {
  std::lock_guard lock(mutex_);
  echo_ = toStderr;
}

std::vector<std::string> Log::Lines() {
  std::lock_guard lock(mutex_);
  return {lines_.begin(), lines_.end()};
}

bool Log::Contains(std::string_view fragment) {
  std::lock_guard lock(mutex_);
  for (const auto& l : lines_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void Log::ClearCaptured() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace tesserae
