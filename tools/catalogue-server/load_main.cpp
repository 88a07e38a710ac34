// tesserae-catalogue-load: a bounded load run against a catalogue host on this machine.
//
//   tesserae-catalogue-load --url http://127.0.0.1:PORT/PATH [--key KEY] [--clients N]
//                           [--requests N] [--seconds S] [--per-address N]
//
// N clients (default 100), each on its own kept-alive connection, ask for the URL one
// request after another until N requests in all (default 100000) or S seconds (default
// 10) have gone, whichever is first. Clients come from 127.0.0.2, 127.0.0.3, ... with
// --per-address of them (default 8) on each, as players behind different addresses
// would. Only loopback addresses are taken. A kept-alive connection the server closed
// is asked again on a new one, as browsers do. Prints one line: requests, seconds,
// requests a second, the 50th and 99th percentile times, and the statuses seen (0: the
// connection failed).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string host = "127.0.0.1";
  int port = 0;
  std::string path = "/";
  std::string key;
  int clients = 100;
  long requests = 100'000;
  double seconds = 10;
  int perAddress = 8;
};

bool ParseUrl(const std::string& url, Options& o) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return false;
  const size_t slash = url.find('/', scheme.size());
  const std::string authority = url.substr(scheme.size(), slash - scheme.size());
  const size_t colon = authority.rfind(':');
  if (colon == std::string::npos) return false;
  o.host = authority.substr(0, colon);
  o.port = std::atoi(authority.c_str() + colon + 1);
  o.path = slash == std::string::npos ? "/" : url.substr(slash);
  in_addr address{};
  // Loopback only: this tool never loads anything off this machine.
  return o.port > 0 && o.port < 65536 && inet_pton(AF_INET, o.host.c_str(), &address) == 1 &&
         (ntohl(address.s_addr) >> 24) == 127;
}

int Connect(const Options& o, const std::string& source) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(o.port));
  inet_pton(AF_INET, o.host.c_str(), &to.sin_addr);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads until `buffer` holds at least `size` bytes; false if the connection ends.
bool ReadAtLeast(int fd, std::string& buffer, size_t size) {
  char chunk[16384];
  while (buffer.size() < size) {
    const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

// One answer read whole (by its length, or its chunks when compressed on the fly):
// its status, 0 if the connection failed, -2 if it ended before any byte came (a
// kept-alive connection the server had closed: clients ask again on a new one).
int ReadAnswer(int fd, std::string& buffer, bool& keepAlive) {
  size_t headEnd;
  while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
    const bool nothingYet = buffer.empty();
    if (!ReadAtLeast(fd, buffer, buffer.size() + 1)) return nothingYet ? -2 : 0;
  }
  std::string head = buffer.substr(0, headEnd);
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const int status = head.rfind("http/1.1 ", 0) == 0 ? std::atoi(head.c_str() + 9) : 0;
  keepAlive = head.find("\r\nconnection: close") == std::string::npos;
  size_t at = headEnd + 4;
  if (head.find("\r\ntransfer-encoding: chunked") != std::string::npos) {
    for (;;) {
      size_t lineEnd;
      while ((lineEnd = buffer.find("\r\n", at)) == std::string::npos)
        if (!ReadAtLeast(fd, buffer, buffer.size() + 1)) return 0;
      const size_t size = std::strtoul(buffer.c_str() + at, nullptr, 16);
      at = lineEnd + 2 + size + 2;
      if (!ReadAtLeast(fd, buffer, at)) return 0;
      if (size == 0) break;
    }
  } else {
    const size_t lengthAt = head.find("\r\ncontent-length:");
    at += lengthAt == std::string::npos ? 0 : std::strtoul(head.c_str() + lengthAt + 17, nullptr, 10);
    if (!ReadAtLeast(fd, buffer, at)) return 0;
  }
  buffer.erase(0, at);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string url;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--url")
      url = v;
    else if (a == "--key")
      o.key = v;
    else if (a == "--clients")
      o.clients = std::atoi(v.c_str());
    else if (a == "--requests")
      o.requests = std::atol(v.c_str());
    else if (a == "--seconds")
      o.seconds = std::atof(v.c_str());
    else if (a == "--per-address")
      o.perAddress = std::atoi(v.c_str());
    else {
      std::fprintf(stderr, "tesserae-catalogue-load: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if ((argc - 1) % 2 != 0 || !ParseUrl(url, o) || o.clients < 1 || o.clients > 1000 || o.requests < 1 ||
      o.seconds <= 0 || o.seconds > 600 || o.perAddress < 1) {
    std::fprintf(stderr,
                 "usage: tesserae-catalogue-load --url http://127.x.x.x:PORT/PATH [--key KEY] [--clients 1-1000]\n"
                 "                               [--requests N] [--seconds 0-600] [--per-address N]\n");
    return 2;
  }
  if (o.clients / o.perAddress + 2 > 255) {
    std::fprintf(stderr, "tesserae-catalogue-load: too few clients an address for 127.0.0.2-254\n");
    return 2;
  }
  std::string request = "GET " + o.path + " HTTP/1.1\r\nHost: " + o.host + ":" + std::to_string(o.port) + "\r\n";
  if (!o.key.empty()) request += "secret-key: " + o.key + "\r\n";
  request += "Accept-Encoding: gzip\r\n\r\n";

  std::atomic<long> issued{0};
  const Clock::time_point start = Clock::now();
  const Clock::time_point end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::mutex mutex;
  std::vector<double> latencies;
  std::map<int, long> statuses;
  long retries = 0;
  std::vector<std::thread> threads;
  for (int c = 0; c < o.clients; ++c) {
    threads.emplace_back([&, c] {
      const std::string source = "127.0.0." + std::to_string(2 + c / o.perAddress);
      std::vector<double> mine;
      std::map<int, long> seen;
      int fd = -1;
      std::string buffer;
      long retried = 0;
      while (Clock::now() < end && issued.fetch_add(1) < o.requests) {
        if (fd < 0 && (fd = Connect(o, source)) < 0) {
          ++seen[-1];
          continue;
        }
        const Clock::time_point sent = Clock::now();
        bool keepAlive = false;
        int status = 0;
        for (bool reused = true; reused; reused = false) {
          status = send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())
                       ? ReadAnswer(fd, buffer, keepAlive)
                       : -2;
          if (status != -2) break;
          ++retried;
          close(fd);
          buffer.clear();
          if ((fd = Connect(o, source)) < 0) break;
        }
        if (status == -2) status = 0;
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        ++seen[status];
        if (status == 0 || !keepAlive) {
          close(fd);
          fd = -1;
          buffer.clear();
        }
      }
      if (fd >= 0) close(fd);
      std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
      for (auto [status, count] : seen) statuses[status] += count;
      retries += retried;
    });
  }
  for (auto& t : threads) t.join();
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) {
    return latencies.empty() ? 0.0
                             : latencies[std::min(latencies.size() - 1, static_cast<size_t>(p * latencies.size()))];
  };
  std::printf("%zu requests in %.2f s: %.0f requests/s, p50 %.2f ms, p99 %.2f ms; statuses", latencies.size(), elapsed,
              static_cast<double>(latencies.size()) / elapsed, percentile(0.5), percentile(0.99));
  for (auto [status, count] : statuses) std::printf(" %d: %ld", status, count);
  std::printf("; %ld asked again on a new connection\n", retries);
  return 0;
}
