/*
 * Creates the recorded advert objects and keeps the callbacks a test will fire later. Each created
 * advert is shared between the caller and a list here, so a test can still inspect it after the
 * caller lets go. The accessors return plain pointers into those lists, which stay valid while the
 * list holds the advert.
 */
#include "ads/scripted_ads_sdk.h"

namespace tesserae {

// Out of line on purpose: inlined, the optimiser warns about the null branch at
// every call that dereferences the result.
ScriptedAdsSdk::Banner* ScriptedAdsSdk::banner() const { return banners.empty() ? nullptr : banners.back().get(); }
ScriptedAdsSdk::Interstitial* ScriptedAdsSdk::interstitial() const {
  return interstitials.empty() ? nullptr : interstitials.back().get();
}
ScriptedAdsSdk::Rewarded* ScriptedAdsSdk::rewarded() const {
  return rewardeds.empty() ? nullptr : rewardeds.back().get();
}

void ScriptedAdsSdk::SetRequestConfiguration(const RequestConfiguration& configuration) {
  requestConfigurations.push_back(configuration);
}

// Only stores the callback; a second call replaces it.
void ScriptedAdsSdk::Initialize(std::function<void()> onComplete) {
  ++initializeCalls;
  onInitialized_ = std::move(onComplete);
}

// The callback is kept after it runs, so calling this twice completes initialisation twice.
void ScriptedAdsSdk::CompleteInitialization() {
  if (onInitialized_) onInitialized_();
}

std::shared_ptr<BannerAd> ScriptedAdsSdk::CreateBannerAd(const std::string& adUnitId, BannerSize size,
                                                         BannerPosition position) {
  auto b = std::make_shared<Banner>();
  b->adUnitId = adUnitId;
  b->size = size;
  b->position = position;
  banners.push_back(b);
  return b;
}

std::shared_ptr<InterstitialAd> ScriptedAdsSdk::CreateInterstitialAd(const std::string& adUnitId) {
  auto i = std::make_shared<Interstitial>();
  i->adUnitId = adUnitId;
  interstitials.push_back(i);
  return i;
}

std::shared_ptr<RewardedAd> ScriptedAdsSdk::CreateRewardedAd(const std::string& adUnitId) {
  auto r = std::make_shared<Rewarded>();
  r->adUnitId = adUnitId;
  rewardeds.push_back(r);
  return r;
}

}  // namespace tesserae
