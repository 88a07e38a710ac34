/*
 * Accepts loopback connections and speaks a small part of HTTP/1.x on them, one detached thread
 * per connection. Run polls the listening socket and a wake pipe; Accept applies the connection
 * bounds and starts Serve, which reads a head, has ParseHead turn it into a request, calls the
 * handler, sends the answer and repeats while the connection is kept alive. Release undoes
 * Accept's bookkeeping at the end. mutex_ guards the stop flag, the open sockets and the counts
 * per address. Bind comes before Run, and handler and logger may be called from several threads at
 * once.
 */
#include "tools/catalogue-server/http_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/log.h"

namespace tesserae {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Zero means the time is up, and callers test for it; less than a millisecond left also rounds
// down to it. The result is never negative, which poll would take as "wait for ever", and the cap
// of 86,400,000 fits an int.
int MillisUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

const char* Reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsTokenChar(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX becomes its byte; a '%' without two hex digits stays as it is.
std::string DecodePath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // Both digits must lie inside the path: "%41" becomes "A", while a trailing "%4" is copied as
    // it is. Output is not decoded again, so "%2541" gives "%41".
    if (path[i] == '%' && i + 2 < path.size()) {
      int high = HexValue(path[i + 1]);
      int low = HexValue(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The request head (up to the blank line) parsed; a status other than 0 refuses it.
struct Parsed {
  httplib::Request request;
  int refusal = 0;
  bool keepAlive = false;
};

Parsed ParseHead(std::string_view head) {
  Parsed p;
  size_t lineEnd = head.find("\r\n");
  std::string_view line = head.substr(0, lineEnd);
  size_t s1 = line.find(' ');
  size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
  // A request line has exactly two spaces. For "GET /a.png?x=1 HTTP/1.1" they are at 3 and 14, and
  // the target is the 10 characters from index 4.
  if (s2 == std::string_view::npos || line.find(' ', s2 + 1) != std::string_view::npos) {
    p.refusal = 400;
    return p;
  }
  httplib::Request& r = p.request;
  r.method = std::string(line.substr(0, s1));
  r.target = std::string(line.substr(s1 + 1, s2 - s1 - 1));
  r.version = std::string(line.substr(s2 + 1));
  if (r.method.empty() || !std::all_of(r.method.begin(), r.method.end(), [](char c) { return IsTokenChar(c); }) ||
      r.target.empty() || r.target.front() != '/') {
    p.refusal = 400;
    return p;
  }
  if (r.version != "HTTP/1.1" && r.version != "HTTP/1.0") {
    p.refusal = 505;
    return p;
  }
  // The query is cut off before decoding, so an escaped "%3F" stays in the path as a question mark
  // and does not start a query. The handler compares and resolves this decoded path.
  r.path = DecodePath(std::string_view(r.target).substr(0, r.target.find('?')));

  // Each round starts two characters past the previous line end. The blank line that closes the
  // head gives an empty line and ends the loop.
  while (lineEnd != std::string_view::npos && lineEnd + 2 < head.size()) {
    size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    if (line.empty()) break;
    size_t colon = line.find(':');
    // No folded lines, no space before the colon, no control characters in values.
    if (colon == 0 || colon == std::string_view::npos ||
        !std::all_of(line.begin(), line.begin() + static_cast<long>(colon),
                     [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); }) ||
        std::any_of(line.begin(), line.end(), [](char c) {
          auto u = static_cast<unsigned char>(c);
          return (u < 0x20 && u != '\t') || u == 0x7f;
        })) {
      p.refusal = 400;
      return p;
    }
    r.headers.emplace(std::string(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
  }
  // Only bodiless requests are served; a body would have to be read past.
  if (r.has_header("Transfer-Encoding") ||
      (r.has_header("Content-Length") && r.get_header_value("Content-Length") != "0")) {
    p.refusal = 413;
    return p;
  }
  const std::string connection = r.get_header_value("Connection");
  // HTTP/1.1 connections stay open unless the client says "close"; HTTP/1.0 ones close unless it
  // says "keep-alive". A missing header reads as an empty string and so takes the version's
  // default.
  p.keepAlive = r.version == "HTTP/1.1" ? !EqualsNoCase(connection, "close") : EqualsNoCase(connection, "keep-alive");
  return p;
}

bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a vanished client into an error return where SIGPIPE would end the
    // process. MSG_DONTWAIT keeps send from blocking, so that waiting happens in poll, where the
    // deadline applies.
    ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      // send may take just part of the data; the rest goes out in the next round.
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int wait = MillisUntil(deadline);
      if (wait == 0 || poll(&p, 1, wait) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

std::string ResponseHead(const httplib::Response& response, size_t bodyBytes, bool keepAlive) {
  std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) {
    // These two are written below from what is really sent and decided here; a copy from the
    // handler could contradict them.
    if (EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "Connection")) continue;
    out += name + ": " + value + "\r\n";
  }
  out += "Content-Length: " + std::to_string(bodyBytes) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return out;
}

// A plain-text refusal that needs no request.
std::string Refusal(int status, const char* text) {
  httplib::Response response;
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain");
  return ResponseHead(response, response.body.size(), false) + response.body;
}

}  // namespace

HttpListener::HttpListener(Handler handler, Logger logger, HttpListenerLimits limits)
    : handler_(std::move(handler)), logger_(std::move(logger)), limits_(limits) {}

// Connection threads use this object, and it is Run that waits for them, so Run must have returned
// before destruction. The Stop here does not wait for anything.
HttpListener::~HttpListener() {
  Stop();
  if (listenFd_ >= 0) close(listenFd_);
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

int HttpListener::Bind(int port) {
  // The pipe's non-blocking mode matters to Stop, which writes while holding the mutex: with
  // repeated calls a full pipe makes the write fail, not hang.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return -1;
  int yes = 1;
  // Lets a restarted server take the same port while old connections on it are still in TIME_WAIT.
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  // getsockname overwrites addr with the bound address, which is how port 0 turns into the number
  // returned.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 128) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    close(listenFd_);
    listenFd_ = -1;
    return -1;
  }
  return ntohs(addr.sin_port);
}

bool HttpListener::Run() {
  if (listenFd_ < 0) return false;
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    {
      std::lock_guard lock(mutex_);
      // Checked before each wait, so a Stop that came before Run is honoured. One that comes after
      // this check still ends the poll, because its byte stays in the pipe.
      if (stopping_) break;
    }
    if (poll(fds, 2, -1) < 0 && errno != EINTR) {
      Log::Error(std::string("the catalogue server cannot wait for connections: ") + std::strerror(errno));
      Stop();
      break;
    }
    // After an interrupted poll revents is still 0 from the initialisation, so the loop just goes
    // round again.
    if (fds[0].revents & POLLIN) Accept();
  }
  // Unblocks every connection's wait; each closes its own socket.
  std::unique_lock lock(mutex_);
  for (int fd : open_) shutdown(fd, SHUT_RDWR);
  // The wait releases the mutex, which Release needs to take sockets out of open_. Run therefore
  // returns once no connection is registered.
  allClosed_.wait(lock, [&] { return open_.empty(); });
  return true;
}

void HttpListener::Stop() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  if (wake_[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(wake_[1], &c, 1);
    (void)ignored;
  }
}

void HttpListener::Accept() {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  if (fd < 0) {
    // Out of handles, say: the queue waits until a connection closes.
    if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  const std::string address = text;
  {
    std::lock_guard lock(mutex_);
    // Stop may have been called since Run last looked at the flag.
    if (stopping_) {
      close(fd);
      return;
    }
    // Indexing creates a zero entry for a new address; the erase further down removes it again if
    // no thread was started.
    int& count = perAddress_[address];
    const bool full = static_cast<int>(open_.size()) >= limits_.maxConnections;
    if (count < limits_.maxPerAddress && !full) {
      try {
        // The thread starts with the mutex held, so even a connection that ends at once cannot get
        // through Release before it has been counted and registered. If the constructor throws,
        // neither has happened yet and there is nothing to undo. fd and address are captured by
        // value because the thread outlives this call.
        std::thread([this, fd, address] { Serve(fd, address); }).detach();
        ++count;
        open_.insert(fd);
        return;
      } catch (const std::system_error& e) {
        Log::Warning(std::string("no thread for a connection: ") + e.what());
      }
    } else if (warned_.insert(full ? std::string() : address).second) {
      // One line an address while it stays at its bound, not one a connection.
      Log::Warning(full ? "refusing connections: " + std::to_string(open_.size()) + " are open"
                        : "refusing connections from " + address + ": " + std::to_string(limits_.maxPerAddress) +
                              " are open from it");
    }
    if (count == 0) perAddress_.erase(address);
  }
  // This runs on the thread that accepts, so a client that does not read may hold up the others
  // for about a tenth of a second at most.
  SendAll(fd, Refusal(503, "too many connections"), After(0.1));
  close(fd);
}

void HttpListener::Release(int fd, const std::string& address) {
  std::lock_guard lock(mutex_);
  open_.erase(fd);
  // Closed under the same lock that removes it from open_. Otherwise Run could call shutdown on a
  // number the system had already given to another descriptor.
  close(fd);
  if (--perAddress_[address] <= 0) perAddress_.erase(address);
  warned_.erase(address);
  warned_.erase(std::string());
  if (open_.empty()) allClosed_.notify_all();
}

void HttpListener::Serve(int fd, const std::string& address) {
  std::string buffer;
  // The first head is due within headSeconds of connecting; a kept-alive connection
  // gets keepAliveSeconds for the next request to begin, then headSeconds for its head.
  Clock::time_point deadline = After(limits_.headSeconds);
  for (int served = 0; served < limits_.maxRequestsPerConnection; ++served) {
    // Bytes left from the previous read mean the next request has already begun, so it gets the
    // head limit and not the idle one.
    if (served > 0) deadline = After(buffer.empty() ? limits_.keepAliveSeconds : limits_.headSeconds);
    bool started = !buffer.empty();
    size_t headEnd = buffer.find("\r\n\r\n");
    int refusal = 0;  // -1: the connection just ends
    while (headEnd == std::string::npos && refusal == 0) {
      // Tested before each read, so the buffer can pass the limit by up to one chunk. A head that
      // is completed in that last chunk is caught by the check after the loop.
      if (buffer.size() > limits_.maxHeadBytes) {
        refusal = 431;
        break;
      }
      pollfd p{fd, POLLIN, 0};
      const int wait = MillisUntil(deadline);
      const int ready = wait == 0 ? 0 : poll(&p, 1, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) {
        // Only a client that began a request hears why it is dropped.
        refusal = started ? 408 : -1;
        break;
      }
      char chunk[4096];
      const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        refusal = -1;
        break;
      }
      // Moved once, at the first byte of a follow-up request. Later bytes do not extend it, so
      // sending a head one byte at a time gains no time.
      if (!started && served > 0) deadline = After(limits_.headSeconds);
      started = true;
      // The four-byte end mark can be split between reads, so the search goes back three bytes.
      // With 40 bytes ending in "\r\n\r", from is 37, and an arriving "\n" completes the mark
      // there.
      const size_t from = buffer.size() < 3 ? 0 : buffer.size() - 3;
      buffer.append(chunk, static_cast<size_t>(n));
      headEnd = buffer.find("\r\n\r\n", from);
    }
    if (refusal == 0 && headEnd > limits_.maxHeadBytes) refusal = 431;
    if (refusal == 408) Log::Info("closed a connection from " + address + ": no whole request in time");
    if (refusal > 0)
      SendAll(fd, Refusal(refusal, refusal == 408 ? "the request took too long" : "request head too large"),
              After(limits_.writeSeconds));
    if (refusal != 0) break;

    Parsed parsed = ParseHead(std::string_view(buffer).substr(0, headEnd + 4));
    // The parsed request owns its strings, so the head can go now. What remains is the start of a
    // request sent without waiting for this answer.
    buffer.erase(0, headEnd + 4);
    httplib::Response response;
    parsed.request.remote_addr = address;
    if (parsed.refusal) {
      response.status = parsed.refusal;
      response.set_content("bad request\n", "text/plain");
      // After a malformed head it is unclear where the next request would begin, so the connection
      // is not reused.
      parsed.keepAlive = false;
    } else {
      try {
        handler_(parsed.request, response);
      } catch (const std::exception& e) {
        Log::Error(std::string("the catalogue server's handler failed: ") + e.what());
        // Starts afresh, so that headers or a body the handler set before it threw are not sent
        // with the 500.
        response = httplib::Response();
        response.status = 500;
      }
      if (response.status < 100 || response.status > 999) response.status = 500;
    }
    // The last request allowed on a connection is answered with "Connection: close", so the client
    // knows not to send another. With a limit of 3 that is the one where served is 2.
    const bool keepAlive = parsed.keepAlive && served + 1 < limits_.maxRequestsPerConnection;
    const bool headOnly = parsed.request.method == "HEAD";
    // Head and body each get their own write limit. A HEAD request is told the length of the full
    // body but is not sent it.
    const bool sent =
        SendAll(fd, ResponseHead(response, response.body.size(), keepAlive), After(limits_.writeSeconds)) &&
        (headOnly || SendAll(fd, response.body, After(limits_.writeSeconds)));
    if (logger_) logger_(parsed.request, response);
    if (!sent || !keepAlive) break;
  }
  // The ways out of the loop above are breaks and not returns, so that they reach this call;
  // without it the socket would stay open and Run would wait for ever.
  Release(fd, address);
}

}  // namespace tesserae
