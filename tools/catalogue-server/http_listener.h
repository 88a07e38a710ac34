// The catalogue server's HTTP/1.1 front: accepts connections on 127.0.0.1, reads
// GET-style requests (no bodies) into httplib's request type, hands them to one
// handler and writes its response, keeping connections alive as HTTP/1.1 does.
//
// It is built so slow or idle clients cannot starve the others: every connection
// has a thread of its own, a client must send a whole request head within
// `headSeconds` (a time limit for the head, not for each read, so one header line a
// second does not keep a connection), a kept-alive connection is closed after
// `keepAliveSeconds` without a new request, and one client address may hold at
// most `maxPerAddress` connections at once (`maxConnections` in all). A connection
// past a bound gets 503 and is closed at once.
#pragma once
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace tesserae {

struct HttpListenerLimits {
  double headSeconds = 5;
  double keepAliveSeconds = 5;
  double writeSeconds = 5;
  int maxPerAddress = 8;
  int maxConnections = 64;
  int maxRequestsPerConnection = 20;
  size_t maxHeadBytes = 16 * 1024;
};

class HttpListener {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
  // Called after each response is written (or given up on).
  using Logger = std::function<void(const httplib::Request&, const httplib::Response&)>;

  HttpListener(Handler handler, Logger logger, HttpListenerLimits limits = {});
  ~HttpListener();
  HttpListener(const HttpListener&) = delete;
  HttpListener& operator=(const HttpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free one); the port bound, or -1.
  int Bind(int port);
  // Serves until Stop(); false if not bound. Returns once every connection is closed.
  bool Run();
  // Safe from any thread, also before Run().
  void Stop();

 private:
  void Accept();
  void Serve(int fd, const std::string& address);
  void Release(int fd, const std::string& address);

  Handler handler_;
  Logger logger_;
  HttpListenerLimits limits_;
  int listenFd_ = -1;
  int wake_[2] = {-1, -1};  // Stop() writes to wake_[1]

  std::mutex mutex_;
  std::condition_variable allClosed_;
  bool stopping_ = false;
  std::set<int> open_;                     // connection sockets, for Stop() to shut down
  std::map<std::string, int> perAddress_;  // open connections of each client address
  std::set<std::string> warned_;           // addresses at their bound, already logged
};

}  // namespace tesserae
