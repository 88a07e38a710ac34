// The one HTTP wait every fetch uses: a routine suspended on a request resumes with
// its response, without a client at once with a failure, and never if its host goes.
#include "engine/http_get.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/headless_world.h"
#include "tests/support/host.h"
#include "tests/support/loopback_server.h"

namespace tesserae {
namespace {

using testing::Host;

struct Outcome {
  bool resumed = false;
  HttpResponse response;
};

Routine Fetch(HttpRequest request, Outcome* out) {
  HttpGet fetch{std::move(request)};
  out->response = co_await fetch;
  out->resumed = true;
}

class HttpGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::ClearCaptured();
    server.Server().Get("/values", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("key=" + req.get_header_value("secret-key"), "text/plain");
    });
    server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    ASSERT_TRUE(server.Start());
    host = hw.world().CreateObject("Fetcher")->AddComponent<Host>();
  }
  void Settle() {
    for (long i = 0; i < 10'000'000 && hw.platform().http().InFlight() > 0; ++i) {
      hw.Frames(1);
      std::this_thread::yield();
    }
    hw.Frames(1);
  }

  testing::HeadlessWorld hw;
  test::LoopbackServer server;
  Host* host = nullptr;
  Outcome outcome;
};

TEST_F(HttpGetTest, ResumesWithTheWholeResponseOnceTheClientDeliversIt) {
  HttpRequest request{server.Url("/values")};
  request.headers.emplace_back("secret-key", "k1");
  host->StartCoroutine(Fetch(std::move(request), &outcome));
  EXPECT_FALSE(outcome.resumed);  // only a later Poll hands the reply over
  Settle();
  ASSERT_TRUE(outcome.resumed);
  EXPECT_TRUE(outcome.response.ok);
  EXPECT_EQ(outcome.response.status, 200);
  EXPECT_EQ(outcome.response.Text(), "key=k1");
}

TEST_F(HttpGetTest, AnErrorStatusResumesWithTheFailedResponse) {
  host->StartCoroutine(Fetch(HttpRequest{server.Url("/missing")}, &outcome));
  Settle();
  ASSERT_TRUE(outcome.resumed);
  EXPECT_FALSE(outcome.response.ok);
  EXPECT_EQ(outcome.response.status, 404);
  EXPECT_EQ(outcome.response.error, "HTTP status 404");
}

TEST_F(HttpGetTest, WithoutAClientTheRoutineGoesOnAtOnceWithAFailure) {
  HttpClient* client = hw.world().services.http;
  hw.world().services.http = nullptr;
  host->StartCoroutine(Fetch(HttpRequest{server.Url("/values")}, &outcome));
  hw.world().services.http = client;
  ASSERT_TRUE(outcome.resumed);
  EXPECT_FALSE(outcome.response.ok);
  EXPECT_EQ(outcome.response.error, "no HTTP client");
}

TEST_F(HttpGetTest, AReplyForAHostThatHasGoneIsDroppedSafely) {
  host->StartCoroutine(Fetch(HttpRequest{server.Url("/values")}, &outcome));
  // At once: a deferred destroy waits for the frame's end, and a quick reply polled in
  // that frame would still resume the routine, as it may.
  hw.world().DestroyImmediate(host->gameObject());
  Settle();  // the callback still runs, into state the routine no longer holds
  EXPECT_EQ(hw.platform().http().InFlight(), 0u);
  EXPECT_FALSE(outcome.resumed);
}

}  // namespace
}  // namespace tesserae
