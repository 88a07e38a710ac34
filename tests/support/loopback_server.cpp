#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesserae::test {

LoopbackServer::LoopbackServer() {
  // The server writes replies with plain send(): a client that hung up would kill
  // the test process with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // One request a connection, so Stop() never waits on an idle keep-alive socket.
  server_.set_keep_alive_max_count(1);
}

LoopbackServer::~LoopbackServer() { Stop(); }

bool LoopbackServer::Start() {
  if (thread_.joinable()) return true;
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  listenReturned_ = false;
  thread_ = std::thread([this] {
    server_.listen_after_bind();
    listenReturned_ = true;
  });
  // This httplib has no wait_until_ready(); the loop ends either way because a
  // failed listen returns.
  while (!server_.is_running() && !listenReturned_) std::this_thread::yield();
  return server_.is_running();
}

void LoopbackServer::Stop() {
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

std::string LoopbackServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int LoopbackServer::ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
    port = ntohs(addr.sin_port);
  close(fd);
  return port;
}

}  // namespace tesserae::test
