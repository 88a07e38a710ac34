#include "tools/catalogue-server/fair_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/log.h"

namespace tesserae {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int MillisUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 3600 * 1000));
}

// Waits for `events` on `fd` until `deadline`; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = poll(&p, 1, MillisUntil(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// All of `data` sent before `deadline`, or false.
bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// A plain-text answer that closes the connection, for refusals made before or
// instead of httplib's own parsing.
std::string Refusal(int status, std::string_view text) {
  const std::string body = std::string(text) + "\n";
  const char* reason = status == 408   ? "Request Timeout"
                       : status == 431 ? "Request Header Fields Too Large"
                                       : "Service Unavailable";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string PeerAddress(int fd) {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  char text[INET_ADDRSTRLEN] = {};
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) return {};
  inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
  return text;
}

// Set while the accepting thread runs httplib's task for a new connection: the task
// then only files the connection for a worker (see Pool).
thread_local bool tAccepting = false;
thread_local bool tQueued = false;

}  // namespace

struct FairHttpServer::Connection {
  int fd = -1;
  std::string address;
  Phase phase = Phase::Head;
  Clock::time_point since = Clock::now();
  bool cut = false;   // asked to give its worker to a waiting connection
  bool left = false;  // answering its last request: no longer counted for its address
};

// httplib's thread pool, with the connections waiting for a worker kept here rather
// than in its queue: httplib hands each new socket over in a task, which is run at
// once on the accepting thread to file the socket with its address (or refuse it);
// a worker then takes whichever waiting connection is fairest to serve next.
class FairHttpServer::Pool : public httplib::TaskQueue {
 public:
  Pool(FairHttpServer& server, size_t workers) : server_(server), pool_(workers) {}

  void enqueue(std::function<void()> fn) override {
    tAccepting = true;
    tQueued = false;
    fn();  // process_and_close_socket: Accept()
    tAccepting = false;
    if (!tQueued) return;
    pool_.enqueue([this] { server_.ServeNext(); });
    server_.MakeRoom();
  }

  void shutdown() override { pool_.shutdown(); }

  // httplib only stops a loop that has started: a Stop() that came before is
  // carried out here, at the first idle tick.
  void on_idle() override {
    bool stopping = false;
    {
      std::lock_guard lock(server_.mutex_);
      stopping = server_.stopping_;
    }
    if (stopping) server_.httplib::Server::stop();
  }

 private:
  FairHttpServer& server_;
  httplib::ThreadPool pool_;
};

// One connection's socket as httplib reads and writes it, holding each phase to its
// time limit. Reads are buffered: httplib reads a request head a byte at a time.
class FairHttpServer::Stream : public httplib::Stream {
 public:
  Stream(FairHttpServer& server, Connection& connection) : server_(server), c_(connection) {
    deadline_ = After(server_.limits_.headSeconds);
  }

  // Before each request but the first: the next one must begin within the
  // keep-alive limit. False when it does not, or the client closes.
  bool WaitForNextRequest() {
    if (pos_ < buffer_.size()) return true;
    deadline_ = After(server_.limits_.keepAliveSeconds);
    headBytes_ = 0;
    return Fill(false);
  }

  void BeginRequest() {
    if (requests_++ > 0) deadline_ = After(server_.limits_.headSeconds);
    headBytes_ = 0;
    inHead_ = true;
    writeDeadline_.reset();
    server_.SetPhase(c_, Phase::Head);
  }

  // The request's head is read and its handler runs: it no longer counts as slow.
  // The last request of a connection gives its address's place up now, so a client
  // that comes back at once is not refused for the connection it just left.
  void HeadDone(const httplib::Request& request) {
    inHead_ = false;
    server_.SetPhase(c_, Phase::Busy);
    const bool closes = last_ || request.get_header_value("Connection") == "close" ||
                        (request.version == "HTTP/1.0" && request.get_header_value("Connection") != "keep-alive");
    if (closes) server_.Leave(c_);
  }
  void SetLast(bool last) { last_ = last; }

  void EndRequest() { server_.SetPhase(c_, Phase::Idle); }

  // No more requests on this connection after the current one.
  void CloseAfterThis() { closeAfter_ = true; }
  bool Finished() const { return finished_ || closeAfter_; }
  bool Refused() const { return refused_; }

  bool is_readable() const override {
    return pos_ < buffer_.size() || (!finished_ && WaitFor(c_.fd, POLLIN, deadline_));
  }

  bool is_writable() const override {
    return !finished_ && WaitFor(c_.fd, POLLOUT, writeDeadline_.value_or(After(server_.limits_.writeSeconds)));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (finished_) return -1;
    if (pos_ == buffer_.size() && !Fill(true)) return -1;
    const size_t n = std::min(size, buffer_.size() - pos_);
    if (inHead_) {
      headBytes_ += n;
      if (headBytes_ > server_.limits_.maxHeadBytes) {
        Refuse(431, "request head too large");
        return -1;
      }
    }
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (finished_) return -1;
    if (!writeDeadline_) writeDeadline_ = After(server_.limits_.writeSeconds);
    if (!SendAll(c_.fd, std::string_view(ptr, size), *writeDeadline_)) {
      finished_ = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.address;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    port = getpeername(c_.fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 ? ntohs(peer.sin_port) : 0;
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    char text[INET_ADDRSTRLEN] = {};
    if (getsockname(c_.fd, reinterpret_cast<sockaddr*>(&local), &length) == 0)
      inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(local.sin_port);
  }

  socket_t socket() const override { return c_.fd; }

 private:
  // Reads more into the buffer before the deadline. A request begun and then cut
  // off by a time-out or to make room is told why before the connection ends.
  bool Fill(bool inRequest) {
    const bool begun = inRequest && headBytes_ > 0;
    if (!WaitFor(c_.fd, POLLIN, deadline_)) {
      if (begun) {
        Log::Info("closed a connection from " + c_.address + ": no whole request in time");
        Refuse(408, "the request took too long");
      }
      finished_ = true;
      return false;
    }
    buffer_.resize(4096);
    ssize_t n;
    do {
      n = recv(c_.fd, buffer_.data(), buffer_.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      buffer_.clear();
      pos_ = 0;
      if (begun && server_.IsCut(c_)) Refuse(503, "too many connections");
      finished_ = true;
      return false;
    }
    buffer_.resize(static_cast<size_t>(n));
    pos_ = 0;
    return true;
  }

  void Refuse(int status, std::string_view text) {
    if (!writeDeadline_) SendAll(c_.fd, Refusal(status, text), After(server_.limits_.writeSeconds));
    finished_ = true;
    refused_ = true;
  }

  FairHttpServer& server_;
  Connection& c_;
  std::string buffer_;
  size_t pos_ = 0;
  Clock::time_point deadline_;
  std::optional<Clock::time_point> writeDeadline_;
  size_t headBytes_ = 0;
  bool inHead_ = false;
  int requests_ = 0;
  bool finished_ = false;
  bool refused_ = false;  // answered by a limit, not by httplib
  bool closeAfter_ = false;
  bool last_ = false;
};

namespace {
// The stream of the connection this worker serves, for the handlers httplib calls.
thread_local FairHttpServer::Stream* tStream = nullptr;
}  // namespace

FairHttpServer::FairHttpServer(Handler handler, httplib::Logger logger, HttpServerLimits limits)
    : handler_(std::move(handler)), limits_(limits) {
  new_task_queue = [this] { return new Pool(*this, static_cast<size_t>(std::max(1, limits_.maxConnections))); };
  set_address_family(AF_INET);
  // httplib's default also sets SO_REUSEPORT, which would let a second server bind
  // the same port unnoticed.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  set_keep_alive_timeout(static_cast<time_t>(std::ceil(limits_.keepAliveSeconds)));
  set_keep_alive_max_count(static_cast<size_t>(std::max(1, limits_.maxRequestsPerConnection)));
  set_payload_max_length(0);
  set_idle_interval(0, 100'000);
  // Every request goes to the one handler: there are no routes.
  set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (tStream) tStream->HeadDone(request);
    // Only bodiless requests are served; a body would have to be read past.
    if (request.has_header("Transfer-Encoding") ||
        (request.has_header("Content-Length") && request.get_header_value("Content-Length") != "0")) {
      response.status = 413;
      response.set_header("Connection", "close");
      response.set_content("no request bodies\n", "text/plain");
      if (tStream) tStream->CloseAfterThis();
      return HandlerResponse::Handled;
    }
    try {
      handler_(request, response);
    } catch (const std::exception& e) {
      Log::Error(std::string("the catalogue server's handler failed: ") + e.what());
      response = httplib::Response();
      response.status = 500;
    }
    if (response.status < 100 || response.status > 999) response.status = 500;
    return HandlerResponse::Handled;
  });
  // Heads refused by a limit were answered already, with a line of their own.
  set_logger([logger = std::move(logger)](const httplib::Request& request, const httplib::Response& response) {
    if (logger && !(tStream && tStream->Refused())) logger(request, response);
  });
}

FairHttpServer::~FairHttpServer() { Stop(); }

int FairHttpServer::Bind(int port) {
  int bound = -1;
  if (port == 0) {
    bound = bind_to_any_port("127.0.0.1");
  } else if (bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) return -1;
  // httplib listens with a backlog of 5: a burst of clients would wait a second
  // for a retried handshake. The accepting thread keeps up; the queue is its slack.
  ::listen(svr_sock_, 512);
  bound_ = true;
  return bound;
}

bool FairHttpServer::Run() {
  if (!bound_) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return true;
  }
  return listen_after_bind();
}

void FairHttpServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Ends every wait of every connection; each closes its own socket.
    for (auto& c : open_) shutdown(c->fd, SHUT_RDWR);
  }
  httplib::Server::stop();
}

void FairHttpServer::SetPhase(Connection& connection, Phase phase) {
  std::lock_guard lock(mutex_);
  connection.phase = phase;
  connection.since = Clock::now();
}

void FairHttpServer::Leave(Connection& connection) {
  std::lock_guard lock(mutex_);
  if (connection.left) return;
  connection.left = true;
  if (--perAddress_[connection.address] <= 0) perAddress_.erase(connection.address);
  warned_.erase(connection.address);
}

bool FairHttpServer::IsCut(const Connection& connection) {
  std::lock_guard lock(mutex_);
  return connection.cut;
}

bool FairHttpServer::process_and_close_socket(socket_t sock) {
  if (tAccepting) {
    Accept(sock);
  } else {
    close(sock);  // httplib runs its tasks through the pool, so never
  }
  return true;
}

void FairHttpServer::Accept(socket_t sock) {
  const std::string address = PeerAddress(sock);
  std::unique_lock lock(mutex_);
  if (stopping_ || address.empty()) {
    lock.unlock();
    close(sock);
    return;
  }
  int& count = perAddress_[address];
  const char* refusal = nullptr;
  if (count >= limits_.maxPerAddress) {
    refusal = "from it";
  } else if (static_cast<int>(pending_.size()) >= limits_.maxConnections) {
    refusal = "waiting";
  }
  if (refusal) {
    if (count == 0) perAddress_.erase(address);
    // One line a cause while it lasts, not one a connection.
    const std::string key = refusal[0] == 'f' ? address : std::string();
    if (!warned_[key])
      Log::Warning(refusal[0] == 'f' ? "refusing connections from " + address + ": " +
                                           std::to_string(limits_.maxPerAddress) + " are open from it"
                                     : "refusing connections: every worker is held and " +
                                           std::to_string(pending_.size()) + " wait for one");
    warned_[key] = true;
    lock.unlock();
    // Never blocks: a client that does not read its refusal loses it.
    SendAll(sock, Refusal(503, "too many connections"), Clock::now());
    close(sock);
    return;
  }
  ++count;
  // httplib writes a head and its body apart: without this, each answer would wait
  // for the client's delayed acknowledgement.
  int yes = 1;
  setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  pending_.push_back({sock, address});
  tQueued = true;
}

void FairHttpServer::ServeNext() {
  std::unique_lock lock(mutex_);
  if (pending_.empty()) return;
  // The waiting connection whose address has the fewest workers goes first (the
  // longest waiting among those): a busy address cannot crowd out a quiet one.
  auto next = pending_.begin();
  for (auto p = pending_.begin(); p != pending_.end(); ++p)
    if (served_[p->address] < served_[next->address]) next = p;
  const Pending taken = *next;
  pending_.erase(next);
  if (stopping_) {
    if (--perAddress_[taken.address] <= 0) perAddress_.erase(taken.address);
    lock.unlock();
    close(taken.fd);
    return;
  }
  auto connection = std::make_unique<Connection>();
  connection->fd = taken.fd;
  connection->address = taken.address;
  Connection* c = connection.get();
  open_.push_back(std::move(connection));
  ++served_[taken.address];
  ++busy_;
  lock.unlock();
  MakeRoom();
  Serve(*c);
  Release(c);
}

void FairHttpServer::Serve(Connection& connection) {
  Stream stream(*this, connection);
  tStream = &stream;
  for (int served = 0; served < limits_.maxRequestsPerConnection; ++served) {
    if (served > 0 && !stream.WaitForNextRequest()) break;
    stream.BeginRequest();
    bool closed = false;
    const bool last = served + 1 == limits_.maxRequestsPerConnection;
    stream.SetLast(last);
    const bool ok = process_request(stream, last, closed, [](httplib::Request&) {});
    stream.EndRequest();
    if (!ok || closed || stream.Finished()) break;
  }
  tStream = nullptr;
}

void FairHttpServer::Release(Connection* connection) {
  std::lock_guard lock(mutex_);
  close(connection->fd);
  --busy_;
  if (connection->cut) {
    --cutting_;
  } else if (--served_[connection->address] <= 0) {
    served_.erase(connection->address);
  }
  if (!connection->left && --perAddress_[connection->address] <= 0) perAddress_.erase(connection->address);
  warned_.erase(connection->address);
  warned_.erase("cut:" + connection->address);
  warned_.erase(std::string());
  open_.remove_if([&](const auto& c) { return c.get() == connection; });
}

void FairHttpServer::MakeRoom() {
  std::lock_guard lock(mutex_);
  while (busy_ >= limits_.maxConnections && cutting_ < static_cast<int>(pending_.size())) {
    int fewest = -1;  // the workers of the address served next
    for (const Pending& p : pending_)
      if (fewest < 0 || served_[p.address] < fewest) fewest = served_[p.address];
    // The address holding the most gives way, with the connection idle (kept alive)
    // the longest, else the one reading its head the longest; one busy answering
    // is never cut. Only while that leaves the shares more even.
    Connection* victim = nullptr;
    auto better = [&](const Connection& c, const Connection& v) {
      const int a = served_[c.address], b = served_[v.address];
      if (a != b) return a > b;
      if ((c.phase == Phase::Idle) != (v.phase == Phase::Idle)) return c.phase == Phase::Idle;
      return c.since < v.since;
    };
    for (auto& c : open_)
      if (c->phase != Phase::Busy && !c->cut && (!victim || better(*c, *victim))) victim = c.get();
    if (!victim || served_[victim->address] <= fewest + 1) return;
    victim->cut = true;
    ++cutting_;
    --served_[victim->address];
    // Its client may come back at once, for the connection it is losing.
    if (!victim->left) {
      victim->left = true;
      if (--perAddress_[victim->address] <= 0) perAddress_.erase(victim->address);
    }
    if (!warned_["cut:" + victim->address])
      Log::Warning("every worker is held: closing connections from " + victim->address + ", which holds " +
                   std::to_string(served_[victim->address] + 1));
    warned_["cut:" + victim->address] = true;
    shutdown(victim->fd, SHUT_RD);
  }
}

}  // namespace tesserae
