/*
 * Holds the checks and log texts around a GET that need no network. Get() asks Refusal() before it
 * queues a request, the worker words its time limits with SecondsText(), and Poll() passes each
 * result to Deliver(). URLs and header names go through AppendPrintable() on their way into a
 * message.
 */
#include "engine/http_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>

#include "engine/log.h"

namespace tesserae {

namespace {

bool IsTokenChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name must be a non-empty token; a CR or LF in the value would start a header line of its
// own.
bool IsValidHeader(const std::string& name, const std::string& value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return IsTokenChar(c); })) return false;
  return std::none_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t') || c == 0x7F;
  });
}

}  // namespace

void HttpRules::AppendPrintable(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      // A newline becomes %0A, so the text stays on one log line; bytes from 0x80 up pass
      // unchanged.
      char buf[8];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
}

std::string HttpRules::LoggableUrl(std::string_view url) {
  if (url.empty()) return "(empty URL)";
  url = url.substr(0, url.find_first_of("?#"));
  size_t authority = url.find("://");
  authority = authority == std::string_view::npos ? 0 : authority + 3;
  size_t pathStart = std::min(url.find('/', authority), url.size());
  size_t at = url.substr(0, pathStart).rfind('@');
  std::string out;
  if (at != std::string_view::npos && at >= authority) {
    AppendPrintable(out, url.substr(0, authority));
    AppendPrintable(out, url.substr(at + 1));
  } else {
    AppendPrintable(out, url);
  }
  return out;
}

std::string HttpRules::CheckHeaders(const HttpRequest& request) {
  for (const auto& [name, value] : request.headers) {
    if (IsValidHeader(name, value)) continue;
    // The value may be a secret: say nothing about it.
    std::string error = "invalid request header \"";
    AppendPrintable(error, std::string_view(name).substr(0, 64));
    return error + "\"";
  }
  return {};
}

std::string HttpRules::Refusal(const HttpRequest& request, bool shutDown) {
  if (shutDown) return "the HTTP client is shut down";
  return CheckHeaders(request);
}

std::string HttpRules::SecondsText(double seconds) {
  char buf[32];
  // Gives the shortest text that reads back as the same number: 15.0 becomes "15".
  auto result = std::to_chars(buf, buf + sizeof buf, seconds);
  return std::string(buf, result.ptr);
}

void HttpRules::Deliver(const std::string& logUrl, const HttpResponse& response, const HttpCallback& callback) {
  if (!response.ok) Log::Warning("HTTP GET " + logUrl + " failed: " + response.error);
  if (!callback) return;
  // An exception must not leave here, or Poll() would lose the rest of its batch.
  try {
    callback(response);
  } catch (const std::exception& e) {
    Log::Error("HTTP GET " + logUrl + ": callback threw: " + e.what());
  } catch (...) {
    Log::Error("HTTP GET " + logUrl + ": callback threw");
  }
}

}  // namespace tesserae
