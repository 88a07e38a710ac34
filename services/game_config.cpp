/*
 * Turns a JSON file into a Config and publishes one live component as the current configuration.
 * LoadConfig reads the file in blocks, ParseConfig checks and copies its members, and an
 * environment variable then has the last word on the catalogue key. ObjectReader does the
 * checking: readers of nested objects share one error string, so the first bad member silences
 * those after it and the whole file is refused. Absent members keep the defaults of a fresh
 * Config.
 */
#include "services/game_config.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/outside_json.h"

namespace tesserae {

GameConfig* GameConfig::instance = nullptr;

// Usable before a component has awoken, through the default limit. ParseConfig admits no maxTiles
// below 0, so the cast of a parsed value cannot wrap.
uint64_t GameConfig::MaxTiles() { return static_cast<uint64_t>(instance ? instance->maxTiles : Config{}.maxTiles); }

GameConfig::~GameConfig() {
  // An older component going away leaves a newer one registered.
  if (instance == this) instance = nullptr;
}

void GameConfig::Awake() {
  if (!gameObject()->destroyed()) instance = this;
}

void GameConfig::OnDestroy() {
  if (instance == this) instance = nullptr;
}

namespace {

using nlohmann::json;

// Reads the members of one JSON object into fields, collecting the first error. Error
// texts name keys and expected types, never a value: the file holds a secret.
class ObjectReader {
 public:
  // Keeps references to the object and the error text, so both must outlive the reader.
  ObjectReader(const json& object, std::string path, std::string& error)
      : object_(object), path_(std::move(path)), error_(error) {}

  void String(const char* key, std::string& out) {
    if (const json* v = Take(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        Fail(key, "must be a string");
    }
  }
  void Bool(const char* key, bool& out) {
    if (const json* v = Take(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        Fail(key, "must be true or false");
    }
  }
  // Whole seconds or counts: an integer from 0 to the int range.
  void Count(const char* key, int& out) {
    if (const json* v = Take(key)) {
      // The JSON library stores non-negative literals as unsigned and negative ones as signed, so
      // each is compared in its own type. 2147483647 passes; 2147483648, -1 and 3.0 are refused.
      bool fits = (v->is_number_unsigned() && v->get<uint64_t>() <= uint64_t{std::numeric_limits<int>::max()}) ||
                  (v->is_number_integer() && !v->is_number_unsigned() && v->get<int64_t>() >= 0 &&
                   v->get<int64_t>() <= std::numeric_limits<int>::max());
      if (fits)
        out = static_cast<int>(v->get<int64_t>());
      else
        Fail(key, "must be a whole number from 0 to " + std::to_string(std::numeric_limits<int>::max()));
    }
  }
  void Number(const char* key, float& out, double lo, double hi) {
    if (const json* v = Take(key)) {
      // A value of another type becomes NaN, which fails the finite test and gets the same message
      // as one out of range.
      double d = v->is_number() ? v->get<double>() : std::nan("");
      if (std::isfinite(d) && d >= lo && d <= hi)
        out = static_cast<float>(d);
      else
        Fail(key, "must be a number from " + Trim(lo) + " to " + Trim(hi));
    }
  }
  // A nested object, read by `read` with its own reader.
  template <class F>
  void Object(const char* key, F&& read) {
    if (const json* v = Take(key)) {
      if (!v->is_object()) return Fail(key, "must be an object");
      // The inner reader carries the path, so a bad iosBanner is reported as 'admob.iosBanner',
      // and it writes to the outer error, so later outer keys are skipped too.
      ObjectReader inner(*v, Name(key), error_);
      read(inner);
      inner.WarnUnknown();
    }
  }
  void WarnUnknown() const {
    // A key counts as known once it has been asked for, so this must follow the reads.
    if (!error_.empty()) return;
    for (auto it = object_.begin(); it != object_.end(); ++it)
      if (!seen_.count(it.key())) Log::Warning("config: unknown key '" + Name(it.key().c_str()) + "' ignored");
  }

 private:
  const json* Take(const char* key) {
    // Noted even when the key is absent or an error stands. A key present with null is still
    // handed back, so it fails the type check instead of keeping the default.
    seen_.insert(key);
    if (!error_.empty()) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  void Fail(const char* key, const std::string& what) {
    if (!error_.empty()) return;
    // Appended, not assigned or prefixed: GCC 12 at -O3 warns of a bogus overflow there.
    std::string message(1, '\'');
    message += Name(key);
    message += "' ";
    message += what;
    error_.swap(message);
  }
  std::string Name(const char* key) const { return path_.empty() ? key : path_ + "." + key; }
  static std::string Trim(double d) {
    char text[32];
    // %g drops trailing zeros, so the limit 3600 is not printed as 3600.000000.
    std::snprintf(text, sizeof text, "%g", d);
    return text;
  }

  const json& object_;
  std::string path_;
  std::string& error_;
  std::set<std::string> seen_;
};

// 1-based line and column of a byte offset, for parse errors.
std::string Position(std::string_view text, size_t byte) {
  size_t line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

ConfigLoadResult GameConfig::ParseConfig(std::string_view text, std::string_view source) {
  std::string where = "config " + std::string(source) + ": ";
  OutsideJson::Result parsed = OutsideJson::Parse(text, kMaxFileBytes);
  if (!parsed.value) {
    if (parsed.errorByte != std::string_view::npos)
      return {std::nullopt, where + parsed.error + " at " + Position(text, parsed.errorByte)};
    return {std::nullopt, where + parsed.error};
  }
  const json doc = std::move(*parsed.value);
  if (!doc.is_object()) return {std::nullopt, where + "must hold one JSON object"};

  Config c;
  std::string error;
  ObjectReader r(doc, {}, error);
  r.Object("admob", [&](ObjectReader& a) {
    a.String("androidInterstitial", c.admob.androidInterstitial);
    a.String("iosInterstitial", c.admob.iosInterstitial);
    a.String("androidBanner", c.admob.androidBanner);
    a.String("iosBanner", c.admob.iosBanner);
    a.String("androidRewarded", c.admob.androidRewarded);
    a.String("iosRewarded", c.admob.iosRewarded);
  });
  r.Count("adPeriod", c.adPeriod);
  r.Count("rewardedVideoPeriod", c.rewardedVideoPeriod);
  r.Count("rewardedVideoAmount", c.rewardedVideoAmount);
  r.String("androidPackageID", c.androidPackageID);
  r.String("iosAppID", c.iosAppID);
  r.String("jsonUrl", c.jsonUrl);
  r.String("jsonBinSecretKey", c.jsonBinSecretKey);
  r.Bool("addItemsToTop", c.addItemsToTop);
  r.Object("lovin", [&](ObjectReader& l) {
    l.String("interstitialAdUnitId", c.lovin.interstitialAdUnitId);
    l.String("sdkKey", c.lovin.sdkKey);
  });
  r.Count("adPeriodLovin", c.adPeriodLovin);
  r.String("remoteValuesUrl", c.remoteValuesUrl);
  r.Count("maxTiles", c.maxTiles);
  r.Object("ads", [&](ObjectReader& a) {
    a.Bool("enabled", c.ads.enabled);
    a.Number("fillRate", c.ads.fillRate, 0, 1);
    a.Number("loadLatency", c.ads.loadLatency, 0, 3600);
  });
  // Fields read before the error are already in c, so the partly filled Config is dropped here.
  if (!error.empty()) return {std::nullopt, where + error};
  r.WarnUnknown();
  return {c, {}};
}

ConfigLoadResult GameConfig::LoadConfig(const std::string& path) {
  ConfigLoadResult result{Config{}, {}};
  if (!path.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {std::nullopt, "config " + path + ": cannot be read (" + std::strerror(errno) + ")"};
    std::string text;
    char buf[8192];
    // The last short block makes read fail but still has a count: 10000 bytes arrive as 8192 and
    // 1808. Checking the size per block stops an oversized file early.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
      text.append(buf, static_cast<size_t>(in.gcount()));
      if (text.size() > kMaxFileBytes)
        return {std::nullopt, "config " + path + ": larger than " + std::to_string(kMaxFileBytes) + " bytes"};
    }
    if (in.bad()) return {std::nullopt, "config " + path + ": read failed"};
    result = ParseConfig(text, path);
    if (!result.config) return result;
  }
  const char* key = std::getenv(kCatalogueKeyVariable);
  // Applied after the file so that it wins; an empty variable counts as unset. An empty path
  // arrives here with plain defaults.
  if (key && *key) {
    result.config->jsonBinSecretKey = key;
    Log::Info(std::string("catalogue access key taken from ") + kCatalogueKeyVariable);
  }
  return result;
}

}  // namespace tesserae
