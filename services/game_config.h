// The app's configuration: catalogue address and key, advert periods and unit ids,
// the remote values address and the simulated ad network. Defaults are below; a JSON
// file whose keys are these fields' own names overrides any of them. The catalogue
// access key (jsonBinSecretKey) comes from $TESSERAE_CATALOGUE_KEY when that is set,
// else from the file; it is never logged, and no error message quotes file content.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"

namespace tesserae {

// Ad unit slots of the ads SDK, "publisher/unit" form.
struct Admob {
  std::string androidInterstitial = "tesserae/android-interstitial";
  std::string iosInterstitial = "tesserae/ios-interstitial";
  std::string androidBanner = "tesserae/android-banner";
  std::string iosBanner = "tesserae/ios-banner";
  std::string androidRewarded = "tesserae/android-rewarded";
  std::string iosRewarded = "tesserae/ios-rewarded";
};

// The ad-mediation SDK's interstitial unit (16 hex digits) and SDK key.
struct Lovin {
  std::string interstitialAdUnitId = "0000000000000001";
  std::string sdkKey;
};

// The simulated ad network that stands in for both SDKs on a desktop.
struct SimulatedAds {
  bool enabled = true;
  float fillRate = 1;        // 0..1: the share of ad loads that succeed
  float loadLatency = 0.5f;  // seconds from a load request to its answer
};

struct Config {
  Admob admob;
  int adPeriod = 60;              // seconds between interstitials of the ads SDK
  int rewardedVideoPeriod = 300;  // seconds between rewarded videos
  int rewardedVideoAmount = 1;
  std::string androidPackageID = "org.tesserae.game";
  std::string iosAppID;
  std::string jsonUrl;           // the catalogue; empty: no catalogue
  std::string jsonBinSecretKey;  // the catalogue's "secret-key" header; a secret
  bool addItemsToTop = true;
  Lovin lovin;
  int adPeriodLovin = 60;       // seconds between interstitials of the ad-mediation SDK
  std::string remoteValuesUrl;  // plain-HTTP text file of remote values; empty: no fetch
  SimulatedAds ads;
  // The most tiles (pixels of the colour picture) a board may have; a larger picture is
  // refused from its header. A board takes at most 48 bytes a tile, so 4096² tiles is
  // about 0.8 GB: what a 4 GB phone can give one app with the textures on top.
  int maxTiles = 4096 * 4096;
};

struct ConfigLoadResult {
  std::optional<Config> config;
  std::string error;  // set when config is empty; names the file, key or position only
};

class GameConfig : public Component, public Config {
 public:
  static constexpr const char* kCatalogueKeyVariable = "TESSERAE_CATALOGUE_KEY";
  static constexpr size_t kMaxFileBytes = size_t{1} << 20;

  static GameConfig* instance;

  // The defaults, then the file at `path` (none when empty), then the environment.
  // A missing, unreadable, oversized or malformed file, or a value of the wrong type
  // or range, is an error. Missing keys keep their defaults; unknown keys are logged
  // and ignored.
  static ConfigLoadResult LoadConfig(const std::string& path);
  // The defaults overridden by `json`; `source` names it in errors. No environment.
  static ConfigLoadResult ParseConfig(std::string_view json, std::string_view source);

  void Apply(const Config& config) { static_cast<Config&>(*this) = config; }

  // The running config's maxTiles, or the default when there is none.
  static uint64_t MaxTiles();

  ~GameConfig() override;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tesserae
