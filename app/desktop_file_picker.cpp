/*
 * Runs an external file chooser as a child process and turns the first line it prints into the
 * path handed to a waiting callback. PickImage parks the callback in pending_ and starts the
 * child; Poll drains the child's pipe, and once the child has exited, Answer moves the callback
 * with its path into due_, which Poll then empties by calling each one. An empty path means no
 * file was picked. The state has no locks, so all calls must come from one thread.
 */
#include "app/desktop_file_picker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/log.h"

extern char** environ;

namespace tesserae {

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

DesktopFilePicker::DesktopFilePicker(DesktopFilePickerOptions options) : options_(std::move(options)) {}

// Children get SIGKILL, which can't be ignored, so the blocking waitpid below can't be held up by
// a chooser that disregards SIGTERM. Callbacks still in pending_ or due_ are dropped without being
// called.
DesktopFilePicker::~DesktopFilePicker() {
  if (chooser_.pid > 0) {
    ::kill(chooser_.pid, SIGKILL);
    dying_.push_back(chooser_.pid);
  }
  if (chooser_.fd >= 0) ::close(chooser_.fd);
  for (int pid : dying_) {
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

std::pair<std::string, std::string> DesktopFilePicker::FilterFor(const std::string& mimeType) {
  // The game reads both, whichever the request names.
  if (mimeType == "image/png" || mimeType == "image/jpeg" || mimeType == "image/*")
    return {"PNG and JPEG images", "*.png *.PNG *.jpg *.jpeg *.JPG *.JPEG"};
  return {"All files", ""};
}

std::string DesktopFilePicker::FindProgram(const std::string& name, const std::string& searchPath) {
  size_t start = 0;
  // With "/usr/bin:/bin" (13 characters) the first pass ends at 8 and the second starts at 9 and
  // ends at 13; start then becomes 14 and the loop stops.
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    const std::string dir = searchPath.substr(start, end - start);
    start = end + 1;
    // A relative entry (or an empty one, which means ".") would run whatever lies in
    // the current directory.
    if (dir.empty() || dir[0] != '/') continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    // A directory can pass the X_OK test too, so the regular file check is needed. stat follows
    // symbolic links, so a link to a program counts.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

std::vector<std::string> DesktopFilePicker::ChooserCommand(const std::string& title,
                                                           const std::string& mimeType) const {
  const std::string searchPath = options_.searchPath.empty() ? Env("PATH") : options_.searchPath;
  const auto [label, patterns] = FilterFor(mimeType);
  if (std::string zenity = FindProgram("zenity", searchPath); !zenity.empty()) {
    // Element 0 is the file to execute and the arguments start at element 1 with argv[0];
    // StartChooser relies on this offset. The two programs take the filter in opposite orders:
    // zenity wants the label first, kdialog the patterns.
    std::vector<std::string> command{zenity, "zenity", "--file-selection", "--title=" + title};
    if (!patterns.empty()) command.push_back("--file-filter=" + label + " | " + patterns);
    return command;
  }
  if (std::string kdialog = FindProgram("kdialog", searchPath); !kdialog.empty()) {
    // kdialog takes the start directory as a positional argument before the filter, so there must
    // be one even when HOME is unset.
    std::string home = Env("HOME");
    if (home.empty() || home[0] != '/') {
      home.clear();
      home.push_back('/');  // a one-letter literal assigned trips GCC 12's -Wrestrict at -O3
    }
    std::vector<std::string> command{kdialog, "kdialog", "--title", title, "--getopenfilename", home};
    if (!patterns.empty()) command.push_back(patterns + "|" + label);
    return command;
  }
  return {};
}

void DesktopFilePicker::PickImage(const std::string& title, const std::string& mimeType, int /*maxSize*/,
                                  Callback callback) {
  // The loader applies the size limit; a chooser has no say in it.
  if (pending_) {
    Log::Info("Picker: a new request takes the place of the one waiting");
    due_.push_back({std::move(pending_), std::string()});
  }
  pending_ = std::move(callback);
  // The prepared answer serves one request. Answer only queues it, so the callback still waits for
  // Poll.
  if (nextAnswer_) {
    Answer(*nextAnswer_);
    nextAnswer_.reset();
    return;
  }
  if (chooser_.pid > 0) return;  // the open chooser answers this one
  StartChooser(title, mimeType);
}

void DesktopFilePicker::SetNextAnswer(const std::string& path) { nextAnswer_ = path; }

bool DesktopFilePicker::AnswerPending(const std::string& path) {
  if (!pending_) {
    Log::Info("Picker: no pick is waiting; " + path + " is ignored");
    return false;
  }
  Answer(path);
  if (chooser_.pid > 0) {
    // Its answer is no longer wanted; it is reaped once it has gone.
    ::kill(chooser_.pid, SIGTERM);
    // SIGTERM takes effect in its own time, so the pid is kept for ReapDying instead of being
    // waited for here, which could stall the frame.
    dying_.push_back(chooser_.pid);
    ::close(chooser_.fd);
    chooser_ = {};
  }
  return true;
}

void DesktopFilePicker::Answer(const std::string& path) {
  if (pending_) due_.push_back({std::move(pending_), path});
  // A moved-from callback isn't guaranteed to be empty, and pending_ is tested to tell whether a
  // pick waits.
  pending_ = {};
}

void DesktopFilePicker::Poll() {
  // Reading comes first, so an answer that is complete now is delivered in this same call.
  if (chooser_.pid > 0) ReadChooser(false);
  ReapDying();
  // Swapped out because a callback that calls PickImage can append to due_, which would invalidate
  // the loop's iterators.
  std::vector<std::pair<Callback, std::string>> due;
  due.swap(due_);
  // A callback may ask again; its request lands in the fresh lists.
  for (auto& [callback, path] : due)
    if (callback) callback(path);
}

void DesktopFilePicker::WaitForChooser() {
  if (chooser_.pid > 0) ReadChooser(true);
  Poll();
}

void DesktopFilePicker::ReapDying() {
  // waitpid gives 0 while the child still runs. Any other result drops the pid, which matters
  // because the system may reuse a reaped pid and the destructor kills whatever is listed.
  std::erase_if(dying_, [](int pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

void DesktopFilePicker::StartChooser(const std::string& title, const std::string& mimeType) {
  auto noChooser = [&](const std::string& why) {
    if (!warnedNoChooser_) Log::Warning("No file chooser (" + why + "): drop a PNG or JPEG file on the window");
    warnedNoChooser_ = true;
    if (options_.onNoChooser) options_.onNoChooser();
  };
  if (!options_.useSystemChooser) return noChooser("turned off");
  if (options_.requireDisplay && Env("DISPLAY").empty() && Env("WAYLAND_DISPLAY").empty())
    return noChooser("no display");
  const std::vector<std::string> command = ChooserCommand(title, mimeType);
  if (command.empty()) return noChooser("neither zenity nor kdialog is installed");

  int fds[2];
  // Close-on-exec keeps both ends out of other programs; the dup2 onto 1 gives the chooser a copy
  // without that flag. The parent closes its own write end after the spawn, since end of file
  // arrives only when no writer is left.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    Log::Error("Couldn't start the file chooser: " + ErrnoText());
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // The pointers borrow from command, which must stay alive and unchanged until posix_spawn
  // returns.
  for (size_t i = 1; i < command.size(); ++i) argv.push_back(const_cast<char*>(command[i].c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, command[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns its error code, so rc is used here and not errno.
  if (rc != 0) {
    ::close(fds[0]);
    Log::Error("Couldn't start the file chooser " + command[0] + ": " + std::strerror(rc));
    return;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  chooser_.pid = pid;
  chooser_.fd = fds[0];
  chooser_.output.clear();
  Log::Info("File chooser started: " + command[0]);
}

void DesktopFilePicker::ReadChooser(bool block) {
  if (block) ::fcntl(chooser_.fd, F_SETFL, ::fcntl(chooser_.fd, F_GETFL) & ~O_NONBLOCK);
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(chooser_.fd, buffer, sizeof buffer);
    if (n > 0) {
      // The inner min keeps the unsigned subtraction from wrapping. With 65000 bytes held, room is
      // 536, so a 4096-byte read adds 536; reading goes on past the limit so the child never
      // blocks on a full pipe.
      const size_t room = kMaxAnswerBytes - std::min(kMaxAnswerBytes, chooser_.output.size());
      chooser_.output.append(buffer, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // 0: it closed its output; EAGAIN: nothing more for now
  }
  int status = 0;
  pid_t done = ::waitpid(chooser_.pid, &status, block ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR) done = ::waitpid(chooser_.pid, &status, block ? 0 : WNOHANG);
  // The first loop may have hit EAGAIN just before the child's last write, hence the second drain
  // once the exit is known.
  if (done == 0) return;  // still open

  // It has exited: whatever it wrote is in the pipe.
  for (;;) {
    const ssize_t n = ::read(chooser_.fd, buffer, sizeof buffer);
    if (n > 0) {
      const size_t room = kMaxAnswerBytes - std::min(kMaxAnswerBytes, chooser_.output.size());
      chooser_.output.append(buffer, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(chooser_.fd);
  std::string output = std::move(chooser_.output);
  chooser_ = {};

  // Not output.find: GCC 12 misreads its bound here at -O3 (-Wstringop-overread).
  std::string path(output.begin(), std::find(output.begin(), output.end(), '\n'));
  if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || path.empty()) {
    // Both choosers exit with 1 when the player cancels, so that is no warning. The logged status
    // is the raw wait value: exit code 2 shows as 512.
    if (done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 1)
      Log::Info("File chooser closed without a file");
    else
      Log::Warning("File chooser failed (status " + std::to_string(done > 0 ? status : -1) + "); no file picked");
    path.clear();
  }
  Answer(path);
}

}  // namespace tesserae
