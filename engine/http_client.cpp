/*
 * Runs HTTP GETs through one curl multi handle that a single worker thread drives. Get() puts a
 * job in submitted_ under the mutex and wakes the worker; Run() moves it to a private queue,
 * starts it when the limits allow, follows redirects by hand and places the result in finished_;
 * Poll() takes the results and runs the callbacks on its caller's thread. The mutex guards the two
 * shared queues, the callback map and the stopping flag, while transfers, per-origin counts and
 * easy handles belong to the worker alone. Shutdown() must join the worker before it frees the
 * multi handle.
 */
#include "engine/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>

#include "engine/http_rules.h"
#include "engine/log.h"

namespace tesserae {

namespace {

constexpr long kMaxRedirects = 5;
constexpr double kMaxTimeoutMs = 24.0 * 3600 * 1000;
constexpr long kMaxConnectTimeoutMs = 10000;
// The worker wakes this often even when nothing happens; shutdown and new requests
// wake it sooner through curl_multi_wakeup.
constexpr int kPollIntervalMs = 1000;

void GlobalInit() {
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

// "scheme://host:port", lower case, the port always given; empty when `url` does
// not parse, which matches no origin.
std::string OriginOf(const char* url) {
  CURLU* parsed = curl_url();
  if (!parsed) return {};
  std::string origin;
  if (curl_url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    // The default port is filled in, so an http URL with no port and the same one with :80 give
    // equal origins.
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = std::string(scheme) + "://" + host + ":" + port;
      std::transform(origin.begin(), origin.end(), origin.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

// 300 and 304 are left out: they end the transfer as an ordinary reply that is not 2xx.
bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using Clock = std::chrono::steady_clock;

// One request on its way, redirects included. curl holds pointers to this object and its error
// buffer, so it must not move: Run() keeps each in a unique_ptr.
struct Transfer {
  std::uint64_t id = 0;
  std::string logUrl;
  std::string origin;  // of the URL asked for: its headers go there only
  double timeoutSeconds = 0;
  Clock::time_point deadline;
  size_t maxBytes = 0;
  int redirects = 0;
  bool headersDropped = false;  // a redirect left the origin
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::vector<std::uint8_t> body;
  bool tooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    // The easy handle goes first, because it still points at the header list, which curl does not
    // copy.
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // The body never exceeds maxBytes, so the subtraction cannot wrap. With a cap of 100 and 90
  // bytes stored, a chunk of 10 fits and one of 11 aborts.
  if (bytes > transfer->maxBytes - transfer->body.size()) {
    transfer->tooLarge = true;
    return 0;  // curl aborts with CURLE_WRITE_ERROR
  }
  transfer->body.insert(transfer->body.end(), data, data + bytes);
  return bytes;
}

// Builds the easy handle; false if curl refused an option.
bool Configure(Transfer& t, const HttpRequest& request) {
  t.easy = curl_easy_init();
  if (!t.easy) return false;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is curl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* next = curl_slist_append(t.headers, line.c_str());
    if (!next) return false;
    t.headers = next;
  }
  // 15 s becomes 15000; the lower bound of 1 matters because curl reads 0 as no time limit.
  long timeoutMs = static_cast<long>(std::clamp(t.timeoutSeconds * 1000.0, 1.0, kMaxTimeoutMs));
  CURL* e = t.easy;
  bool ok = curl_easy_setopt(e, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, kMaxConnectTimeoutMs)) == CURLE_OK;
  // Redirects are followed by hand (FollowRedirect), to keep the headers to their origin.
  ok &= curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
  ok &= curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
  ok &= curl_easy_setopt(e, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS}) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS}) == CURLE_OK;
#endif
  ok &= curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, WriteBody) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_WRITEDATA, &t) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer) == CURLE_OK;
  // Refuses early when the server announces the size; the write callback catches
  // the rest (chunked or lying replies).
  if (t.maxBytes < static_cast<size_t>(INT64_MAX))
    ok &= curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBytes)) == CURLE_OK;
  ok &= curl_easy_setopt(e, CURLOPT_PRIVATE, &t) == CURLE_OK;
  return ok;
}

std::string TimeLimitText(Transfer& t) {
  curl_off_t connectMicros = 0;
  curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connectMicros);
  double connectLimit = kMaxConnectTimeoutMs / 1000.0;
  // A limit of 15 s with no connection after 10 s gets the first text; a limit of 5 s caps
  // connecting at 5 s too, so the second one fits.
  if (connectMicros == 0 && t.timeoutSeconds > connectLimit)
    return "no connection within the connect time limit of " + HttpRules::SecondsText(connectLimit) + " s";
  return "time limit of " + HttpRules::SecondsText(t.timeoutSeconds) + " s reached";
}

// Points the finished transfer at the next hop of a redirect; false when it is no
// redirect. The caller takes the handle off the multi handle first and puts it back.
bool FollowRedirect(Transfer& t, CURLcode result, std::string& error) {
  long status = 0;
  char* location = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK || !IsRedirect(status) ||
      curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
    return false;
  // Five hops are followed and a sixth redirect fails. True with `error` set tells Run() to end
  // the transfer rather than restart it.
  if (t.redirects == kMaxRedirects) {
    error = "more than " + std::to_string(kMaxRedirects) + " redirects";
    return true;
  }
  const auto left = std::chrono::duration<double, std::milli>(t.deadline - Clock::now()).count();
  // The hops share one deadline: a 15 s request that has spent 4 s gets 11000 ms for the next.
  // Under 1 ms the cast below would give 0, which curl takes as no limit.
  if (left < 1) {
    error = "time limit of " + HttpRules::SecondsText(t.timeoutSeconds) + " s reached";
    return true;
  }
  // Copied before the handle changes: the location belongs to it.
  const std::string next = location;
  const bool sameOrigin = OriginOf(next.c_str()) == t.origin;
  t.headersDropped = t.headersDropped || !sameOrigin;
  ++t.redirects;
  // The redirect's own body must neither reach the caller nor count against maxBytes.
  t.body.clear();
  t.tooLarge = false;
  t.errorBuffer[0] = '\0';
  bool ok = curl_easy_setopt(t.easy, CURLOPT_URL, next.c_str()) == CURLE_OK;
  ok &= curl_easy_setopt(t.easy, CURLOPT_HTTPHEADER, sameOrigin ? t.headers : nullptr) == CURLE_OK;
  ok &= curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(left)) == CURLE_OK;
  if (!ok) error = "could not follow the redirect";
  return true;
}

// Turns curl's result into the reply. A 404 is a completed transfer, so it keeps its body; a
// transport error leaves the body empty but may still carry a status.
HttpResponse Complete(Transfer& t, CURLcode result) {
  HttpResponse response;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
  if (result == CURLE_OK) {
    response.ok = response.status >= 200 && response.status < 300;
    if (!response.ok) {
      response.error = "HTTP status " + std::to_string(response.status);
      if (t.headersDropped) response.error += " (redirected to another origin, where the request headers are not sent)";
    }
    response.body = std::move(t.body);
    return response;
  }
  // Tested first, because a refused chunk ends as CURLE_WRITE_ERROR, whose own text would hide the
  // cause.
  if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
    response.error = "response too large";
  else if (result == CURLE_OPERATION_TIMEDOUT)
    response.error = TimeLimitText(t);
  else if (t.errorBuffer[0])
    response.error = t.errorBuffer;
  else
    response.error = curl_easy_strerror(result);
  return response;
}

}  // namespace

HttpClient::HttpClient() {
  GlobalInit();
  multi_ = curl_multi_init();
  // With no multi handle no worker starts, and multi_ stays null, which makes Get() refuse each
  // request.
  if (!multi_) {
    Log::Error("HTTP is unavailable: curl_multi_init failed");
    return;
  }
  worker_ = std::thread([this] { Run(); });
}

HttpClient::~HttpClient() { Shutdown(); }

std::uint64_t HttpClient::Get(HttpRequest request, HttpCallback callback) {
  std::string logUrl = HttpRules::LoggableUrl(request.url);
  std::lock_guard lock(mutex_);
  std::uint64_t id = nextId_++;
  callbacks_.emplace(id, std::move(callback));
  // A refused request takes the same road through finished_, so its callback too waits for Poll().
  // stopping_ is read first: once it is set, Shutdown() may be clearing multi_ without the lock.
  if (std::string error = HttpRules::Refusal(request, stopping_ || !multi_); !error.empty()) {
    finished_.push_back({id, std::move(logUrl), {.error = std::move(error)}});
    return id;
  }
  // std::clamp passes NaN through, and casting NaN to an integer is undefined.
  if (std::isnan(request.timeoutSeconds)) request.timeoutSeconds = HttpRequest{}.timeoutSeconds;
  submitted_.push_back({id, std::move(request), std::move(logUrl)});
  // Still under the lock: stopping_ is false here, so Shutdown() cannot have freed the handle yet.
  // A wakeup sent while the worker is busy makes its next poll return at once.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  return id;
}

void HttpClient::Run() {
  CURLM* multi = static_cast<CURLM*>(multi_);
  // Idle connections kept for reuse count against the file handles too.
  curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(kMaxTransfers));
  std::map<CURL*, std::unique_ptr<Transfer>> active;
  std::deque<Job> queued;
  std::map<std::string, size_t> perOrigin;
  std::vector<Finished> done;
  // The transfer is off the multi handle already.
  auto finish = [&](std::map<CURL*, std::unique_ptr<Transfer>>::iterator it, HttpResponse response) {
    Transfer& t = *it->second;
    done.push_back({t.id, std::move(t.logUrl), std::move(response)});
    if (auto count = perOrigin.find(t.origin); count != perOrigin.end() && --count->second == 0) perOrigin.erase(count);
    active.erase(it);
  };
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      for (Job& job : submitted_) queued.push_back(std::move(job));
      submitted_.clear();
    }
    for (auto job = queued.rbegin(); job != queued.rend() && job->origin.empty(); ++job)
      job->origin = OriginOf(job->request.url.c_str());
    // In order, passing over only those whose origin is at its limit.
    for (auto job = queued.begin(); job != queued.end() && active.size() < kMaxTransfers;) {
      // Adds a zero entry for a new origin; the failure path below removes it again, so the map
      // keeps only origins in use. Redirects stay counted under the first origin.
      size_t& count = perOrigin[job->origin];
      if (count >= kMaxTransfersPerHost) {
        ++job;
        continue;
      }
      auto t = std::make_unique<Transfer>();
      t->id = job->id;
      t->logUrl = std::move(job->logUrl);
      t->origin = std::move(job->origin);
      // Zero or a negative limit becomes 1 ms and infinity one day, so the conversion to clock
      // ticks cannot overflow.
      t->timeoutSeconds = std::clamp(job->request.timeoutSeconds, 0.001, kMaxTimeoutMs / 1000);
      t->deadline =
          Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t->timeoutSeconds));
      t->maxBytes = job->request.maxBytes;
      const bool configured = Configure(*t, job->request);
      job = queued.erase(job);
      if (!configured || curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
        if (count == 0) perOrigin.erase(t->origin);
        done.push_back({t->id, std::move(t->logUrl), {.error = "could not set up the request"}});
        continue;
      }
      ++count;
      CURL* easy = t->easy;
      active.emplace(easy, std::move(t));
    }

    int running = 0;
    bool finishedNow = false;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = active.find(msg->easy_handle);
      if (it == active.end()) continue;
      Transfer& t = *it->second;
      // Copied out now, since removing the handle invalidates msg.
      const CURLcode result = msg->data.result;
      std::string error;
      // A finished handle must leave the multi handle before it is reused; adding it again is what
      // starts the next hop.
      curl_multi_remove_handle(multi, t.easy);
      if (FollowRedirect(t, result, error)) {
        if (error.empty() && curl_multi_add_handle(multi, t.easy) == CURLM_OK) continue;
        finish(it, {.error = error.empty() ? "could not follow the redirect" : error});
      } else {
        finish(it, Complete(t, result));
      }
      finishedNow = true;
    }
    if (!done.empty()) {
      std::lock_guard lock(mutex_);
      for (Finished& f : done) finished_.push_back(std::move(f));
      done.clear();
    }
    // A finished request may have made room for a queued one: start it at once.
    curl_multi_poll(multi, nullptr, 0, finishedNow && !queued.empty() ? 0 : kPollIntervalMs, nullptr);
  }
  // The handles come off before `active` is destroyed, which cleans them up.
  for (auto& [easy, t] : active) curl_multi_remove_handle(multi, easy);
}

void HttpClient::Poll() {
  std::deque<Finished> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(finished_);
  }
  for (Finished& f : batch) {
    HttpCallback callback;
    {
      std::lock_guard lock(mutex_);
      auto node = callbacks_.extract(f.id);
      // Gone when a callback earlier in this batch shut the client down.
      if (node.empty()) continue;
      // Taken out of the map and called without the lock, so the callback may call Get() or
      // Shutdown(), which lock the same mutex.
      callback = std::move(node.mapped());
    }
    HttpRules::Deliver(f.logUrl, f.response, callback);
  }
}

size_t HttpClient::InFlight() const {
  std::lock_guard lock(mutex_);
  return callbacks_.size();
}

void HttpClient::Shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
  }
  // Joined without the lock, because Run() needs it to see stopping_.
  if (worker_.joinable()) worker_.join();
  // The callbacks are destroyed when this leaves scope, so destructors of what they captured run
  // without the mutex held.
  std::unordered_map<std::uint64_t, HttpCallback> abandoned;
  {
    std::lock_guard lock(mutex_);
    abandoned.swap(callbacks_);
    submitted_.clear();
    finished_.clear();
  }
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
  multi_ = nullptr;
}

}  // namespace tesserae
