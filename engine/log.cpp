/*
 * Sends each message to stderr, to the file and to a short list in memory. Write escapes the text
 * first, then does the rest under mutex_, which guards all the static state, so lines from
 * different threads don't mix. Until a file is first set, prefixed lines also wait in unfiled_,
 * and SetFile writes them out ahead of anything newer.
 */
#include "engine/log.h"

#include <iostream>

namespace tesserae {

std::mutex Log::mutex_;
std::deque<std::string> Log::lines_;
std::deque<std::string> Log::unfiled_;
bool Log::fileSet_ = false;
std::ofstream Log::file_;
bool Log::echo_ = true;

namespace {
constexpr size_t kKeptLines = 1000;
}

std::string Log::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the test for
    // control characters below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 && c != '\t') {
      out += "\\x";
      // One hex digit for each half of the byte: 0x1B gives 1 and b, so "\x1b".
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
  if (file_.is_open()) {
    file_ << prefix << line << '\n';
    // Flushed after each line, so the file is current even if the process dies next.
    file_.flush();
  } else if (!fileSet_) {
    unfiled_.push_back(prefix + line);
    if (unfiled_.size() > kKeptLines) unfiled_.pop_front();
  }
  lines_.push_back(std::move(line));
  if (lines_.size() > kKeptLines) lines_.pop_front();
}

void Log::SetFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  if (path.empty()) return;
  fileSet_ = true;
  // Append mode keeps what earlier runs wrote.
  file_.open(path, std::ios::app);
  if (!file_.is_open()) return;
  for (const std::string& l : unfiled_) file_ << l << '\n';
  file_.flush();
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
