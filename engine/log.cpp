#include "engine/log.h"

#include <iostream>

namespace tesserae {

std::mutex Log::mutex_;
std::deque<std::string> Log::lines_;
std::ofstream Log::file_;
bool Log::echo_ = true;

void Log::Write(LogLevel level, std::string_view message) {
  const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
  std::lock_guard lock(mutex_);
  lines_.emplace_back(message);
  if (lines_.size() > 1000) lines_.pop_front();
  if (echo_) std::cerr << prefix << message << '\n';
  if (file_.is_open()) {
    file_ << prefix << message << '\n';
    file_.flush();
  }
}

void Log::SetFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  if (!path.empty()) file_.open(path, std::ios::app);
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
