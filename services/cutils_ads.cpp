// Interstitial pacing and the banner switch of the ads SDK. Both interstitial
// routines share the one stored "show_ads" time; each measures it against its own
// period, so any interstitial holds back the next one of either SDK.
#include "engine/log.h"
#include "services/ad_display.h"
#include "services/cutils.h"
#include "services/game_config.h"

namespace tesserae {

namespace {

constexpr const char* kShowAdsAction = "show_ads";

// The running app's ads controller, or null with one warning per run.
AdDisplay* Controller() {
  if (!AdDisplay::instance) {
    static bool warned = false;
    if (!warned) Log::Warning("no ads controller in the scene: banner and interstitial requests do nothing");
    warned = true;
  }
  return AdDisplay::instance;
}

int AdPeriod() { return GameConfig::instance ? GameConfig::instance->adPeriod : Config{}.adPeriod; }

}  // namespace

void CUtils::ShowInterstitialAd() {
  if (!IsActionAvailable(kShowAdsAction, AdPeriod(), true)) return;
  AdDisplay* admob = Controller();
  if (!admob) return;
  if (admob->ShowInterstitial())
    SetActionTime(kShowAdsAction);
  else
    admob->RequestAndLoadInterstitialAd();  // ready for the next call; nothing recorded now
}

void CUtils::ShowBannerAd() {
  if (AdDisplay* admob = Controller()) admob->ShowBanner();
}

void CUtils::CloseBannerAd() {
  if (AdDisplay* admob = Controller()) admob->HideBanner();
}

}  // namespace tesserae
