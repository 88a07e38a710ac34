/*
 * Shows a mediation interstitial once the configured period allows it, or asks for a load when
 * none is ready.
 */
#include "ads/cutils_lovin.h"

#include "ads/lovin_controller.h"
#include "engine/log.h"
#include "services/game_config.h"

namespace tesserae {

void CUtilsLovin::ShowInterstitialAdLovin() {
  int period = GameConfig::instance ? GameConfig::instance->adPeriodLovin : Config{}.adPeriodLovin;
  if (!IsActionAvailable("show_ads", period, true)) return;
  LovinController* lovin = LovinController::instance;
  if (!lovin) {
    static bool warned = false;
    if (!warned) Log::Warning("no mediation controller in the scene: mediation interstitials do nothing");
    warned = true;
    return;
  }
  // Only a real show stamps the time, so a failed try does not start a new waiting period.
  if (lovin->ShowInterstitialLovin1())
    SetActionTime("show_ads");
  else
    lovin->LoadInterstitial();
}

}  // namespace tesserae
