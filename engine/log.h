// One line a message, to stderr and to log.txt in the data folder. Tests read the
// captured lines. Never pass a secret: nothing here filters text.
//
// Messages often quote outside text (a preference key, a file name, a server's
// reply), so control characters are escaped ("\n", "\x1b"): a message is always one
// line and cannot forge another. Lines logged before the file is set (while the
// platform starts) are kept and written to it when it is.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tesserae {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void Info(std::string_view message) { Write(LogLevel::Info, message); }
  static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
  static void Error(std::string_view message) { Write(LogLevel::Error, message); }
  static void Write(LogLevel level, std::string_view message);

  // Where the file copy goes (appended to; never through a symbolic link at its name,
  // and only a regular file); empty closes it. The stderr copy can be silenced (tests
  // keep their output readable).
  static void SetFile(const std::string& path);
  static void SetEcho(bool toStderr);

  // `text` with control characters written as escapes, as every line is logged.
  static std::string Escape(std::string_view text);

  // The last lines logged (at most 1000 kept), oldest first, without level prefix.
  static std::vector<std::string> Lines();
  static bool Contains(std::string_view fragment);
  static void ClearCaptured();

 private:
  static std::mutex mutex_;
  static std::deque<std::string> lines_;
  static std::deque<std::string> unfiled_;  // prefixed lines waiting for a file
  static bool fileSet_;
  static int fd_;  // the file copy, -1 when none
  static bool echo_;
};

}  // namespace tesserae
