/*
 * Sends the request as the coroutine suspends, then waits through WaitUntil for the flag that the
 * callback sets; returning false resumes the coroutine at once.
 */
#include "engine/http_get.h"

#include <utility>

#include "engine/world.h"

namespace tesserae {

bool HttpGet::await_suspend(Routine::Handle h) {
  World* world = h.promise().world;
  HttpClient* http = world ? world->services.http : nullptr;
  if (!http) {
    reply->response.error = "no HTTP client";
    return false;
  }
  http->Get(std::move(request), [reply = reply](const HttpResponse& r) {
    reply->response = r;
    reply->done = true;
  });
  WaitUntil{[reply = reply] { return reply->done; }}.await_suspend(h);
  return true;
}

}  // namespace tesserae
