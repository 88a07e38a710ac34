// An HTTP server on 127.0.0.1 for tests: register handlers on Server(), then
// Start(); it listens on a free port in its own thread until Stop() or destruction.
#pragma once
#include <httplib.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace tesserae::test {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  httplib::Server& Server() { return server_; }

  // Binds a free port and returns once the server accepts connections; false if
  // it could not bind or listen.
  bool Start();
  // Joins the listening thread. Handlers that block must be released first: the
  // server waits for them.
  void Stop();

  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path.
  std::string Url(std::string_view path) const;

  // A port on 127.0.0.1 that was just bound and closed again, so a connection to it
  // is refused (unless another process grabs it in between, which tests accept).
  static int ClosedPort();

 private:
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listenReturned_{false};
  // Read by handlers on the server's threads, which may have started before this
  // server did (a handler naming another server): reached only over a socket, which
  // orders nothing for the compiler.
  std::atomic<int> port_{-1};
};

}  // namespace tesserae::test
