/*
 * Copies a fixed set of members of a JSON reply into the preferences. Init takes the address from
 * the running config and starts PushInfo as a coroutine on the given component; PushInfo waits for
 * the reply and hands its text to StoreValues. A step that fails ends the run there, before a
 * preference is written.
 */
#include "services/gtil.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "engine/component.h"
#include "engine/http_get.h"
#include "engine/log.h"
#include "engine/outside_json.h"
#include "engine/player_prefs.h"
#include "engine/world.h"
#include "services/game_config.h"

namespace tesserae {

void GTil::Init(Component* behaviour) {
  std::string url = GameConfig::instance ? GameConfig::instance->remoteValuesUrl : std::string();
  if (url.empty()) {
    Log::Info("Remote values: no address configured, nothing fetched");
    return;
  }
  if (!behaviour) {
    Log::Error("Remote values: no host to run the fetch on");
    return;
  }
  behaviour->StartCoroutine(PushInfo(std::move(url)));
}

// The address is taken by value, so the coroutine's frame owns it across the waits below.
Routine GTil::PushInfo(std::string url) {
  World* world = co_await HostWorld{};
  if (!world || !world->services.http) {
    Log::Warning("Remote values: no HTTP client, nothing fetched");
    co_return;
  }
  HttpRequest request{url};
  request.timeoutSeconds = kTimeoutSeconds;
  request.maxBytes = kMaxReplyBytes;
  // Named, not a temporary: GCC 12 destroys a temporary awaitable's members twice.
  HttpGet fetch{std::move(request)};
  const HttpResponse response = co_await fetch;
  // The client has logged a failed request already.
  if (!response.ok) co_return;
  std::string text = response.Text();
  if (text.empty()) co_return;
  StoreValues(text);
}

void GTil::StoreValues(std::string_view text) {
  OutsideJson::Result parsed = OutsideJson::Parse(text, kMaxReplyBytes);
  if (!parsed.value || !parsed.value->is_object()) {
    Log::Warning("Remote values: the reply is " + (parsed.value ? std::string("not a JSON object") : parsed.error) +
                 "; nothing stored");
    return;
  }
  const nlohmann::json& doc = *parsed.value;
  for (const char* key : kKeys) {
    auto it = doc.find(key);
    // A member the reply lacks leaves its preference untouched.
    if (it == doc.end()) continue;
    // The number 5 is stored as the text 5. The replace handler substitutes invalid UTF-8, on
    // which dump would otherwise throw.
    PlayerPrefs::SetString(key, it->is_string() ? it->get<std::string>()
                                                : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

}  // namespace tesserae
