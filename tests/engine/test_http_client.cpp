/*
 * Runs the HTTP client against real servers on the loopback interface. Get starts a request, and
 * its callback runs later on the test's own thread, inside Poll; Fetch wraps the two for tests
 * that need one answer at a time. Route handlers run on the servers' threads, so what they share
 * with a test sits behind a mutex or is atomic, and Gate and Turnstile hold them in place while
 * the test looks at the client. Routes are added before a server starts, and held handlers have to
 * be let go before it is stopped.
 */
#include "engine/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>

#include "engine/log.h"
#include "tests/support/loopback_server.h"

namespace tesserae {
namespace {

using test::LoopbackServer;

// A backstop against a hung test only; the loops end on InFlight() long before.
constexpr long kMaxPolls = 100'000'000;

// An idle client returns true without a Poll. Requests started from inside a callback count too,
// so the loop runs on until such a chain has ended. False means the backstop was reached.
bool PollUntilIdle(HttpClient& client) {
  for (long i = 0; client.InFlight() != 0; ++i) {
    if (i == kMaxPolls) return false;
    client.Poll();
    std::this_thread::yield();
  }
  return true;
}

// Holds a server handler until the test opens it.
class Gate {
 public:
  void EnterAndWait() {
    std::unique_lock lock(mutex_);
    // Set before the wait, so Entered() is true while the handler is still held. If the gate is
    // already open, the wait returns at once; it never closes again.
    entered_ = true;
    cv_.wait(lock, [&] { return open_; });
  }
  bool Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void Open() {
    {
      // The inner block frees the mutex before the notify, so a woken handler does not run
      // straight into a lock that is still held.
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool open_ = false;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    // Log lines are captured across tests, and the checks for text that must not appear would trip
    // over those of an earlier one.
    Log::ClearCaptured();
  }
  void TearDown() override {
    // The gate opens first: a handler still waiting in it would hold up the server thread it runs
    // on when the server is stopped.
    gate.Open();
    client.Shutdown();
    server.Stop();
    Log::SetEcho(true);
  }

  void StartServer() { ASSERT_TRUE(server.Start()); }

  // Runs one request to completion.
  HttpResponse Fetch(HttpRequest request) {
    // Being optional, it tells a callback that never ran from one that delivered an empty
    // response.
    std::optional<HttpResponse> response;
    client.Get(std::move(request), [&](const HttpResponse& r) { response = r; });
    EXPECT_TRUE(PollUntilIdle(client));
    EXPECT_TRUE(response);
    return response.value_or(HttpResponse{});
  }

  // Declared before the server so that it is destroyed after it; the server's handlers use the
  // gate.
  Gate gate;
  LoopbackServer server;
  HttpClient client;
};

TEST_F(HttpClientTest, SendsRequestHeadersAndRunsCallbacksOnThePollingThread) {
  server.Server().Get("/catalogue", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("secret-key") == "right-key") {
      res.set_content(R"({"items":[]})", "application/json");
    } else {
      res.status = 401;
      res.set_content("denied", "text/plain");
    }
  });
  StartServer();

  // Sized up front and filled by index, because the two requests may finish in either order.
  std::vector<HttpResponse> responses(2);
  std::vector<std::thread::id> threads;
  auto record = [&](size_t i) {
    // The index is captured by value: it is a parameter of the outer lambda and is gone by the
    // time the callback runs.
    return [&, i](const HttpResponse& r) {
      responses[i] = r;
      threads.push_back(std::this_thread::get_id());
    };
  };
  client.Get({server.Url("/catalogue?v=2"), {{"secret-key", "right-key"}}}, record(0));
  // This one fails on purpose, as a failure is what gets logged. Its query and fragment, like both
  // keys, must not turn up in the log; the line expected below ends the URL before the question
  // mark.
  client.Get({server.Url("/catalogue?token=QUERY-SECRET#frag"), {{"secret-key", "wrong-key"}}}, record(1));
  EXPECT_EQ(client.InFlight(), 2u);
  ASSERT_TRUE(PollUntilIdle(client));

  EXPECT_TRUE(responses[0].ok);
  EXPECT_EQ(responses[0].status, 200);
  EXPECT_EQ(responses[0].error, "");
  EXPECT_EQ(responses[0].Text(), R"({"items":[]})");

  EXPECT_FALSE(responses[1].ok);
  EXPECT_EQ(responses[1].status, 401);
  EXPECT_EQ(responses[1].error, "HTTP status 401");
  EXPECT_EQ(responses[1].Text(), "denied");

  // Two entries, both equal to this thread's id: each callback ran exactly once and none on a
  // thread of the client.
  EXPECT_EQ(threads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
  EXPECT_TRUE(Log::Contains("HTTP GET " + server.Url("/catalogue") + " failed: HTTP status 401"));
  for (const char* secret : {"right-key", "wrong-key", "QUERY-SECRET", "frag"})
    EXPECT_FALSE(Log::Contains(secret)) << secret;
}

TEST_F(HttpClientTest, AnErrorStatusFailsButKeepsTheBody) {
  server.Server().Get("/missing.png", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such picture", "text/plain");
  });
  StartServer();
  HttpResponse r = Fetch({server.Url("/missing.png")});
  // A status of 404 makes ok false, but the answer did arrive, so status and body stay readable
  // for the caller.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.Text(), "no such picture");
}

TEST_F(HttpClientTest, ARefusedConnectionFailsWithStatusZero) {
  int port = LoopbackServer::ClosedPort();
  ASSERT_GT(port, 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/catalogue";
  HttpResponse r = Fetch({url + "?key=abc"});
  EXPECT_FALSE(r.ok);
  // Zero stands for no HTTP answer at all, which sets a failed connection apart from an error
  // status sent by a server.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error, "");
  EXPECT_TRUE(r.body.empty());
  EXPECT_TRUE(Log::Contains("HTTP GET " + url + " failed: " + r.error));
}

TEST_F(HttpClientTest, AServerThatNeverAnswersRunsIntoTheTimeLimitWhilePollKeepsReturning) {
  server.Server().Get("/hang", [&](const httplib::Request&, httplib::Response& res) {
    gate.EnterAndWait();
    res.set_content("too late", "text/plain");
  });
  StartServer();

  std::optional<HttpResponse> response;
  // The third field is the time limit. The handler stays in the gate until TearDown, so nothing
  // else can end this request.
  client.Get({server.Url("/hang"), {}, 0.5}, [&](const HttpResponse& r) { response = r; });
  // A single Poll has to come back with the request still open, not wait for it.
  client.Poll();
  EXPECT_EQ(client.InFlight(), 1u);
  EXPECT_FALSE(response);

  ASSERT_TRUE(PollUntilIdle(client));
  ASSERT_TRUE(response);
  // The request did reach the handler, so it was the wait for the answer that ran out and not the
  // connecting.
  EXPECT_TRUE(gate.Entered());
  EXPECT_FALSE(response->ok);
  EXPECT_EQ(response->status, 0);
  EXPECT_NE(response->error.find("time limit"), std::string::npos) << response->error;
}

TEST_F(HttpClientTest, ShutdownAbandonsAHangingRequestWithoutRunningItsCallback) {
  server.Server().Get("/hang", [&](const httplib::Request&, httplib::Response&) { gate.EnterAndWait(); });
  StartServer();

  bool ran = false;
  // The limit is far longer than the test, so the request cannot end by running out of time
  // instead of by the shutdown.
  client.Get({server.Url("/hang"), {}, 600}, [&](const HttpResponse&) { ran = true; });
  // Waits until the server really holds the request; a shutdown before that would test a transfer
  // that had hardly begun.
  for (long i = 0; !gate.Entered() && i < kMaxPolls; ++i) {
    client.Poll();
    std::this_thread::yield();
  }
  ASSERT_TRUE(gate.Entered());

  client.Shutdown();  // returns although the server still holds the request
  // A callback left in a queue by the shutdown would run here and set the flag.
  client.Poll();
  EXPECT_FALSE(ran);
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpClientTest, AGetAfterShutdownFailsOnTheNextPoll) {
  // Twice on purpose: a repeated shutdown must do no harm, and TearDown adds a third.
  client.Shutdown();
  client.Shutdown();
  std::optional<HttpResponse> response;
  client.Get({"http://127.0.0.1:1/"}, [&](const HttpResponse& r) { response = r; });
  // The failure is not reported from within Get. The request counts as in flight until the next
  // Poll delivers it, so callbacks come the same way as for any other request.
  EXPECT_EQ(client.InFlight(), 1u);
  EXPECT_FALSE(response);
  client.Poll();
  ASSERT_TRUE(response);
  EXPECT_FALSE(response->ok);
  EXPECT_NE(response->error.find("shut down"), std::string::npos);
  EXPECT_EQ(client.InFlight(), 0u);
}

TEST_F(HttpClientTest, ABodyPastTheByteLimitIsRefused) {
  server.Server().Get("/sized", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(1000, 'x'), "application/octet-stream");
  });
  // No Content-Length: only the bytes themselves can tell.
  server.Server().Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // The offset is the number of bytes written so far, so ten chunks of 100 go out before
      // done() ends the body at 1000.
      if (offset >= 1000) {
        sink.done();
      } else {
        std::string chunk(100, 'x');
        sink.write(chunk.data(), chunk.size());
      }
      return true;
    });
  });
  StartServer();
  struct Case {
    const char* path;
    size_t maxBytes;
    bool ok;
  };
  // The limit is inclusive: 1000 bytes pass with a limit of 1000 and fail with 999, whether or not
  // the length is announced beforehand.
  for (const Case& c : {Case{"/sized", 999, false}, Case{"/sized", 1000, true}, Case{"/chunked", 999, false},
                        Case{"/chunked", 1000, true}}) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maxBytes));
    HttpRequest request{server.Url(c.path)};
    request.maxBytes = c.maxBytes;
    HttpResponse r = Fetch(request);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(r.body.size(), 1000u);
    } else {
      EXPECT_EQ(r.error, "response too large");
      // Bytes that came in before the limit was passed are not handed over.
      EXPECT_TRUE(r.body.empty());
    }
  }
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirectsAndOnlyToHttp) {
  // Each hop redirects to the number below it, and 0 answers. So /hop/5 takes exactly five
  // redirects, the most allowed, and /hop/6 needs one too many.
  server.Server().Get(R"(/hop/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    int left = std::stoi(req.matches[1]);
    if (left == 0)
      res.set_content("arrived", "text/plain");
    else
      res.set_redirect(server.Url("/hop/" + std::to_string(left - 1)));
  });
  server.Server().Get(
      "/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
  StartServer();
  struct Case {
    std::string url;
    bool ok;
  };
  // The scheme is checked for the URL asked for as well as for a redirect's target, so the file
  // URL fails both directly and by way of /to-file.
  const Case cases[] = {
      {server.Url("/hop/5"), true},
      {server.Url("/hop/6"), false},
      {server.Url("/to-file"), false},
      {"file:///etc/hostname", false},
      {"ftp://127.0.0.1:" + std::to_string(server.Port()) + "/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    HttpResponse r = Fetch({c.url});
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.Text(), c.ok ? "arrived" : "");
    if (!c.ok) {
      EXPECT_NE(r.error, "");
    }
  }
}

TEST_F(HttpClientTest, AMalformedRequestHeaderFailsWithoutSendingOrLoggingIt) {
  std::atomic<int> hits = 0;
  server.Server().Get("/count", [&](const httplib::Request&, httplib::Response&) { ++hits; });
  StartServer();
  // Bad names first, then values with a line break or a zero byte, which could end the header
  // early and begin another. The last string is given its length of 10, since a plain literal
  // would stop at the zero byte.
  const std::pair<std::string, std::string> cases[] = {
      {"", "value"},
      {"bad name", "value"},
      {"bad:name", "value"},
      {"x-note", "a\r\nInjected: 1"},
      {"x-note", "a\nInjected: 1"},
      {"x-note", std::string("a\0Injected", 10)},
  };
  for (const auto& header : cases) {
    SCOPED_TRACE(::testing::PrintToString(header));
    // A good header goes along with the bad one: the whole request has to fail, not go out with
    // the bad header left out.
    HttpResponse r = Fetch({server.Url("/count"), {{"secret-key", "k"}, header}});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("invalid request header"), std::string::npos) << r.error;
  }
  // Nothing reached the server in any of the cases. The counter is atomic because the handler
  // would raise it from a server thread.
  EXPECT_EQ(hits, 0);
  EXPECT_FALSE(Log::Contains("Injected"));
}

TEST_F(HttpClientTest, ACallbackMayStartTheNextRequest) {
  server.Server().Get("/a",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("a", "text/plain"); });
  server.Server().Get("/b",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("b", "text/plain"); });
  StartServer();
  std::string seen;
  client.Get({server.Url("/a")}, [&](const HttpResponse& first) {
    seen += first.Text();
    client.Get({server.Url("/b")}, [&](const HttpResponse& second) { seen += second.Text(); });
    // The request whose callback is running is no longer counted, so the one is the request just
    // started. It also keeps the polling loop going until the second answer is in.
    EXPECT_EQ(client.InFlight(), 1u);
  });
  ASSERT_TRUE(PollUntilIdle(client));
  EXPECT_EQ(seen, "ab");
}

TEST_F(HttpClientTest, RequestHeadersGoOnlyToTheOriginOfTheUrlAskedFor) {
  LoopbackServer other;  // another port: another origin
  std::mutex mutex;
  std::vector<std::string> seen;  // "where: key"
  // Makes a handler that notes where it was reached and the key it was sent, with a dash for no
  // such header. The label is captured by value, as the handler outlives this call.
  auto record = [&](const char* where) {
    return [&, where](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      seen.push_back(std::string(where) + ": " +
                     (req.has_header("secret-key") ? req.get_header_value("secret-key") : "-"));
      res.set_content("arrived", "text/plain");
    };
  };
  // The handlers write from the server's threads: read and cleared under the lock.
  auto taken = [&] {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  };
  server.Server().Get("/catalogue", record("origin"));
  server.Server().Get("/elsewhere", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(other.Url("/catalogue"));
  });
  server.Server().Get("/here",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/catalogue", 307); });
  // Goes to the other server and from there back to /catalogue here, which then has to see the key
  // again.
  server.Server().Get("/there-and-back",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.Url("/back")); });
  other.Server().Get("/catalogue", record("other"));
  other.Server().Get("/denied", [&](const httplib::Request&, httplib::Response& res) { res.status = 401; });
  other.Server().Get(
      "/back", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(server.Url("/catalogue")); });
  server.Server().Get("/to-denied",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(other.Url("/denied")); });
  StartServer();
  ASSERT_TRUE(other.Start());

  struct Case {
    const char* path;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"/elsewhere", {"other: -"}},
      {"/here", {"origin: k3y"}},
      // The origin asked for may have it back; the other host in between may not.
      {"/there-and-back", {"origin: k3y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    taken();
    HttpResponse r = Fetch({server.Url(c.path), {{"secret-key", "k3y"}}});
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.Text(), "arrived");
    EXPECT_EQ(taken(), c.seen);
  }
  // "localhost" is another host name than 127.0.0.1, so another origin too.
  taken();
  // The same server addressed by name. The 9 is the length of the address being replaced.
  std::string byName = server.Url("/elsewhere");
  byName.replace(byName.find("127.0.0.1"), 9, "localhost");
  EXPECT_TRUE(Fetch({byName, {{"secret-key", "k3y"}}}).ok);
  EXPECT_EQ(taken(), (std::vector<std::string>{"other: -"}));

  // The other server answers 401 because of its route, and the error must mention the redirect, so
  // that a caller can see why a correct key did not help.
  HttpResponse denied = Fetch({server.Url("/to-denied"), {{"secret-key", "k3y"}}});
  EXPECT_EQ(denied.status, 401);
  EXPECT_NE(denied.error.find("redirected to another origin"), std::string::npos) << denied.error;
  // Local to this test, so TearDown does not stop it.
  other.Stop();
}

// Handlers that hold every request until opened, counting what is in at once.
class Turnstile {
 public:
  // The host must be 0 to 2, the size of the arrays. The counts go up before the wait, so the
  // maxima include requests that are being held. One condition variable serves both the held
  // handlers and WaitForEntered, hence notify_all: waking a single thread might reach another
  // handler and leave the test waiting.
  void Enter(int host, int index) {
    std::unique_lock lock(mutex_);
    entered_.emplace_back(host, index);
    ++inside_[host];
    maxInside_[host] = std::max(maxInside_[host], inside_[host]);
    maxTotal_ = std::max(maxTotal_, inside_[0] + inside_[1] + inside_[2]);
    changed_.notify_all();
    changed_.wait(lock, [&] { return open_; });
    --inside_[host];
  }
  // False if `count` requests were not in within a generous backstop.
  bool WaitForEntered(size_t count) {
    std::unique_lock lock(mutex_);
    // The condition is checked before any waiting, so requests that entered earlier are not
    // missed.
    return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return entered_.size() >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Returns a copy, because handlers may go on adding entries once the lock is released.
  std::vector<std::pair<int, int>> Entered() {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  int MaxInside(int host) {
    std::lock_guard lock(mutex_);
    return maxInside_[host];
  }
  int MaxTotal() {
    std::lock_guard lock(mutex_);
    return maxTotal_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<int, int>> entered_;
  int inside_[3] = {};
  int maxInside_[3] = {};
  int maxTotal_ = 0;
  bool open_ = false;
};

TEST_F(HttpClientTest, TransfersInFlightAreCappedInTotalAndPerHostAndTheRestWaitInOrder) {
  // The expected list and the limits below are written out for these values, so a change to either
  // constant stops the build here and not in a puzzling mismatch.
  static_assert(HttpClient::kMaxTransfers == 8 && HttpClient::kMaxTransfersPerHost == 4);
  Turnstile turnstile;
  LoopbackServer second;
  LoopbackServer third;
  LoopbackServer* hosts[] = {&server, &second, &third};
  for (int h = 0; h < 3; ++h) {
    hosts[h]->Server().Get(R"(/(\d+))", [&turnstile, h](const httplib::Request& req, httplib::Response& res) {
      turnstile.Enter(h, std::stoi(req.matches[1]));
      res.set_content("done", "text/plain");
    });
  }
  StartServer();
  ASSERT_TRUE(second.Start());
  ASSERT_TRUE(third.Start());

  // Six is more than one host may have at once, and the 18 in total are more than the client may
  // have, so both limits come into play.
  constexpr int kEach = 6;
  int succeeded = 0;
  // append, not "/" + to_string(i): GCC 12 at -O3 warns falsely on that (-Wrestrict).
  for (LoopbackServer* host : hosts)
    for (int i = 0; i < kEach; ++i)
      client.Get({host->Url(std::string("/").append(std::to_string(i)))},
                 [&](const HttpResponse& r) { succeeded += r.ok; });
  // Nothing has called Poll yet: transfers run without it, and it is needed for the callbacks. The
  // eight handlers stay held, so the requests after them cannot start.
  ASSERT_TRUE(turnstile.WaitForEntered(HttpClient::kMaxTransfers));
  // In order: the first four of each of the first two hosts; the third host waits
  // for a free place although its own limit is untouched.
  auto first = turnstile.Entered();
  first.resize(HttpClient::kMaxTransfers);
  // The handlers enter on different server threads, in no fixed order. Sorting leaves the question
  // of which eight were let in, and the first two hosts fill all the places with four each.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}));
  turnstile.Open();
  ASSERT_TRUE(PollUntilIdle(client));
  EXPECT_EQ(succeeded, 3 * kEach);
  EXPECT_EQ(turnstile.Entered().size(), 3u * kEach);
  // Exactly 8, as that many were held together before the turnstile opened; the requests that
  // followed must not have raised it.
  EXPECT_EQ(turnstile.MaxTotal(), 8);
  for (int h = 0; h < 3; ++h) EXPECT_LE(turnstile.MaxInside(h), 4) << h;
  // These two belong to the test and not to the fixture, so they are stopped here, after the
  // turnstile has let their handlers go.
  second.Stop();
  third.Stop();
}

}  // namespace
}  // namespace tesserae
