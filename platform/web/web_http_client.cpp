// HttpClient in the browser: each request is one fetch(), so the browser does the
// transfer and there is no worker thread. Same contract as the curl client: Get()
// queues, Poll() runs callbacks on the main loop, headers are sent as given (the
// catalogue key in "secret-key"), the time limit and the byte cap hold, only http and
// https are fetched, and the log never shows a header value or a query string.
//
// Unlike the curl client, a request with headers follows no redirect: the browser
// cannot say where one leads, and the headers must not reach another origin.
//
// Lacks: a cap on redirects (the browser's own applies) and a separate connect time
// limit (fetch does not tell connecting from waiting).

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <unordered_map>

#include "engine/http_client.h"
#include "engine/http_rules.h"
#include "nlohmann/json.hpp"

namespace tesserae {

namespace {

constexpr double kMaxTimeoutSeconds = 24.0 * 3600;

// Fetches started and not yet answered, with the URL as the log may show it; and
// answers not yet handed to Poll. One client runs a page, so they live here rather
// than in the client (whose members are the curl transport's).
std::unordered_map<std::uint64_t, std::string> running;
struct Arrived {
  std::uint64_t id;
  std::string logUrl;
  HttpResponse response;
};
std::deque<Arrived> arrived;

}  // namespace

// clang-format off
// Starts fetch `id`; its answer comes back through tesserae_web_http_done. The body
// is read in chunks so the cap stops a reply that never says its length.
EM_JS(void, tesserae_web_http_start, (double id, const char* urlText, const char* headersJson, double timeoutMs, double maxBytes), {
  const url = UTF8ToString(urlText);
  const headers = JSON.parse(UTF8ToString(headersJson));
  const finish = (status, error, body) => {
    const errLen = lengthBytesUTF8(error) + 1;
    const errPtr = _malloc(errLen);
    stringToUTF8(error, errPtr, errLen);
    const len = body ? body.length : 0;
    const bodyPtr = len ? _malloc(len) : 0;
    if (len) HEAPU8.set(body, bodyPtr);
    _tesserae_web_http_done(id, status, errPtr, bodyPtr, len);
  };
  let parsed;
  try { parsed = new URL(url, location.href); } catch (e) { finish(0, "malformed URL", null); return; }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") {
    finish(0, "only http and https are fetched", null);
    return;
  }
  const abort = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => { timedOut = true; abort.abort(); }, timeoutMs);
  (async () => {
    let status = 0;
    try {
      // A request's headers (a key, say) go to its own origin only. A browser would
      // carry them through a redirect to anywhere and cannot say where it leads, so
      // a request with headers follows none.
      const carries = Object.keys(headers).length > 0;
      const reply = await fetch(parsed.href, { headers, signal: abort.signal, redirect: carries ? "manual" : "follow", cache: "no-store" });
      if (reply.type === "opaqueredirect") throw new RangeError("redirected; a request with headers follows no redirect here");
      status = reply.status;
      const announced = Number(reply.headers.get("content-length"));
      if (announced > maxBytes) { abort.abort(); throw new RangeError("response too large"); }
      const chunks = [];
      let size = 0;
      const reader = reply.body ? reply.body.getReader() : null;
      while (reader) {
        const { done, value } = await reader.read();
        if (done) break;
        size += value.length;
        if (size > maxBytes) { abort.abort(); throw new RangeError("response too large"); }
        chunks.push(value);
      }
      const body = new Uint8Array(size);
      let at = 0;
      for (const c of chunks) { body.set(c, at); at += c.length; }
      clearTimeout(timer);
      finish(status, "", body);
    } catch (e) {
      clearTimeout(timer);
      // A refused or cross-origin reply the page may not read is a TypeError with
      // no detail: the browser keeps the reason to itself.
      const reason = e instanceof RangeError ? e.message
        : timedOut ? "time limit of " + (timeoutMs / 1000) + " s reached"
        : "the browser could not fetch it (network error or not allowed across origins)";
      finish(timedOut || e instanceof RangeError ? 0 : status, reason, null);
    }
  })();
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_http_done(double id, int status, char* error, std::uint8_t* body,
                                                            int length) {
  auto it = running.find(static_cast<std::uint64_t>(id));
  if (it != running.end()) {  // else shut down since
    HttpResponse response;
    response.status = status;
    response.error = error;
    if (response.error.empty()) {
      response.ok = status >= 200 && status < 300;
      if (!response.ok) response.error = "HTTP status " + std::to_string(status);
      response.body.assign(body, body + length);
    }
    arrived.push_back({it->first, std::move(it->second), std::move(response)});
    running.erase(it);
  }
  std::free(error);
  std::free(body);
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() { Shutdown(); }

std::uint64_t HttpClient::Get(HttpRequest request, HttpCallback callback) {
  std::string logUrl = HttpRules::LoggableUrl(request.url);
  std::uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(callback));
  if (std::string error = HttpRules::Refusal(request, stopping_); !error.empty()) {
    finished_.push_back({id, std::move(logUrl), {.error = std::move(error)}});
    return id;
  }
  if (std::isnan(request.timeoutSeconds)) request.timeoutSeconds = HttpRequest{}.timeoutSeconds;
  const double seconds = std::clamp(request.timeoutSeconds, 0.001, kMaxTimeoutSeconds);
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : request.headers) headers[name] = value;
  running.emplace(id, std::move(logUrl));
  tesserae_web_http_start(static_cast<double>(id), request.url.c_str(), headers.dump().c_str(), seconds * 1000,
                          static_cast<double>(request.maxBytes));
  return id;
}

void HttpClient::Poll() {
  for (Arrived& a : arrived) finished_.push_back({a.id, std::move(a.logUrl), std::move(a.response)});
  arrived.clear();
  std::deque<Finished> batch;
  batch.swap(finished_);
  for (Finished& f : batch) {
    auto node = callbacks_.extract(f.id);
    // Gone when a callback earlier in this batch shut the client down.
    if (node.empty()) continue;
    HttpRules::Deliver(f.logUrl, f.response, node.mapped());
  }
}

size_t HttpClient::InFlight() const { return callbacks_.size(); }

void HttpClient::Shutdown() {
  if (stopping_) return;
  stopping_ = true;
  // Fetches still running finish into nothing: their ids are forgotten here.
  callbacks_.clear();
  running.clear();
  arrived.clear();
  submitted_.clear();
  finished_.clear();
}

}  // namespace tesserae
