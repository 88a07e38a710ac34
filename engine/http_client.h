// HTTP GET on one worker thread (libcurl). Get() only queues the request; results
// come back through Poll(), which runs each finished request's callback on the
// calling thread (the main loop), in completion order. The worker never runs game
// code.
//
// Only http and https are followed, with at most 5 redirects. The request's headers
// (a key, say) go only to the origin (scheme, host and port) of its URL: a redirect to
// another origin is followed without them, as browsers do with credentials, so a
// catalogue may hand its pictures to another host but never its key. Header values
// are never logged.
//
// At most kMaxTransfers requests are in flight at once, and kMaxTransfersPerHost to
// one origin; the rest wait in the order they were made, so a long catalogue cannot
// take every file handle of the process. A request's time limit starts when it
// leaves the queue. A failed request (transport error or non-2xx status) logs the
// warning "HTTP GET <url> failed: <reason>" when its callback is due, with the
// URL's query, fragment and user info left out.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tesserae {

struct HttpRequest {
  // Every member has an initializer, so HttpRequest{url} and the like compile
  // cleanly under -Wextra.
  std::string url = {};
  // Names must be HTTP tokens and values free of CR, LF and other control
  // characters but tab, else the request fails without being sent.
  std::vector<std::pair<std::string, std::string>> headers = {};
  // The whole request, connecting included. Clamped to [1 ms, 1 day].
  double timeoutSeconds = 15;
  // A longer body aborts the request with "response too large".
  size_t maxBytes = size_t{64} << 20;
};

struct HttpResponse {
  bool ok = false;                      // the transfer completed and the status is 2xx
  long status = 0;                      // the last HTTP status received; 0 if none
  std::string error = {};               // empty when ok; "HTTP status N" for a non-2xx reply
  std::vector<std::uint8_t> body = {};  // kept for any status; empty after a transport error
  std::string Text() const { return std::string(body.begin(), body.end()); }
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
 public:
  static constexpr size_t kMaxTransfers = 8;
  static constexpr size_t kMaxTransfersPerHost = 4;

  HttpClient();
  ~HttpClient();  // Shutdown()
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues the request and returns its id at once. The callback runs exactly once,
  // from a later Poll(), unless Shutdown() comes first. After Shutdown() the
  // request fails on the next Poll().
  std::uint64_t Get(HttpRequest request, HttpCallback callback);

  // Runs the callbacks of requests finished since the last call; never waits. A
  // callback may call Get(); one that throws is logged and the rest still run.
  void Poll();

  // Requests submitted whose callback has not run yet.
  size_t InFlight() const;

  // Stops the worker and joins it; it notices at once, even mid-transfer. Requests
  // not yet delivered are dropped and their callbacks never run.
  void Shutdown();

 private:
  struct Job {
    std::uint64_t id;
    HttpRequest request;
    std::string logUrl;
    std::string origin = {};  // filled in by the worker
  };
  struct Finished {
    std::uint64_t id;
    std::string logUrl;
    HttpResponse response;
  };
  void Run();

  mutable std::mutex mutex_;
  std::deque<Job> submitted_;
  std::deque<Finished> finished_;
  std::unordered_map<std::uint64_t, HttpCallback> callbacks_;
  std::uint64_t nextId_ = 1;
  bool stopping_ = false;
  void* multi_ = nullptr;  // CURLM*, kept out of this header
  std::thread worker_;
};

}  // namespace tesserae
