// What every HTTP transport does the same way: the URL as a log may show it, the
// header check, and handing a finished request to its callback. The curl client and
// the browser's fetch client share these, so both log and refuse alike.
#pragma once
#include <string>
#include <string_view>

#include "engine/http_client.h"

namespace tesserae {

class HttpRules {
 public:
  // The URL as it may appear in a log: no query or fragment (keys and tokens live
  // there), no user info, control characters escaped.
  static std::string LoggableUrl(std::string_view url);
  // Appends `text` with control characters escaped as %XX, so it cannot forge log lines.
  static void AppendPrintable(std::string& out, std::string_view text);
  // Empty when every header is fit to send; else the error the request fails with,
  // which names the header but never shows its value (it may be a secret).
  static std::string CheckHeaders(const HttpRequest& request);
  // Why a request is failed without being sent (the client is shut down, or a header
  // is unfit); empty when it may go.
  static std::string Refusal(const HttpRequest& request, bool shutDown);
  // "1.5" for 1.5 seconds: the shortest text that reads back as the same number.
  static std::string SecondsText(double seconds);
  // Logs a failed request's warning, then runs its callback (if any); a callback
  // that throws is logged and goes no further.
  static void Deliver(const std::string& logUrl, const HttpResponse& response, const HttpCallback& callback);
};

}  // namespace tesserae
