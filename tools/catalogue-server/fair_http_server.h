// The catalogue server's HTTP front: cpp-httplib's server, its thread pool and its
// request parsing, with the time limits and connection bounds a public server needs.
//
// httplib alone times each read, so a client sending one header line a second keeps
// a worker forever, and its pool queues new connections without bound. Here:
// - a request head must arrive whole within `headSeconds` of its first byte (of the
//   connection, for the first one), a kept-alive connection is closed after
//   `keepAliveSeconds` without a new request, and a response must be written within
//   `writeSeconds`;
// - a head is at most `maxHeadBytes`, and a request with a body is refused;
// - one client address holds at most `maxPerAddress` connections, the pool has
//   `maxConnections` workers and at most as many connections wait for one;
// - a free worker takes the waiting connection whose address it serves least, and
//   when every worker is held, the address holding the most gives a connection up (the
//   one idle or reading its head the longest) to one holding fewer, so a few
//   addresses together cannot keep the rest of the world out.
// A connection refused by a bound gets 503, one cut off in its head 408 or 431.
#pragma once
#include <httplib.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tesserae {

struct HttpServerLimits {
  double headSeconds = 5;
  double keepAliveSeconds = 5;
  double writeSeconds = 5;
  int maxPerAddress = 8;
  int maxConnections = 64;
  int maxRequestsPerConnection = 100;
  size_t maxHeadBytes = 16 * 1024;
};

class FairHttpServer : public httplib::Server {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  // Every request goes to `handler`; `logger` is called after each response.
  FairHttpServer(Handler handler, httplib::Logger logger, HttpServerLimits limits = {});
  ~FairHttpServer() override;

  // Binds 127.0.0.1:port (0: a free one); the port bound, or -1.
  int Bind(int port);
  // Serves until Stop(); false if not bound. Returns once every connection is closed.
  bool Run();
  // Safe from any thread, also before Run().
  void Stop();

  struct Connection;
  class Stream;

 private:
  class Pool;
  bool process_and_close_socket(socket_t sock) override;
  void Serve(Connection& connection);

  // On the accepting thread: files the connection to wait for a worker, or refuses
  // it with 503 at once (its address at its bound, or too many waiting).
  void Accept(socket_t sock);
  // On a worker: serves the waiting connection that is fairest to serve next.
  void ServeNext();
  void Release(Connection* connection);
  // While every worker is held and connections wait: cuts one of the address holding
  // the most, as long as that evens out the shares.
  void MakeRoom();
  enum class Phase { Head, Busy, Idle };
  void SetPhase(Connection& connection, Phase phase);
  bool IsCut(const Connection& connection);
  void Leave(Connection& connection);

  Handler handler_;
  HttpServerLimits limits_;
  bool bound_ = false;

  struct Pending {
    socket_t fd;
    std::string address;
  };
  std::mutex mutex_;
  bool stopping_ = false;
  int busy_ = 0;     // workers serving a connection
  int cutting_ = 0;  // connections told to give way, not yet closed
  std::list<Pending> pending_;
  std::list<std::unique_ptr<Connection>> open_;
  std::map<std::string, int> perAddress_;  // waiting and open connections of each address
  std::map<std::string, int> served_;      // workers serving each address (cut ones not counted)
  std::map<std::string, bool> warned_;     // causes of refusal already logged
};

}  // namespace tesserae
