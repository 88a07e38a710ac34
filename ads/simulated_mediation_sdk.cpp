/*
 * Offers the simulated network's interstitials through the mediation interface, with readiness
 * kept by ad unit. A filled load marks its unit ready, and an accepted show uses that up. Delayed
 * callbacks hold this object weakly, so it must be owned by shared_ptr and events stop once it is
 * gone.
 */
#include "ads/simulated_mediation_sdk.h"

#include "engine/log.h"

namespace tesserae {

void SimulatedMediationSdk::InitializeSdk() {
  SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(network_);
  if (!n) {
    Log::Warning("simulated ad network is gone: the mediation SDK never initialises");
    return;
  }
  std::weak_ptr<SimulatedMediationSdk> self = weak_from_this();
  n->After(0, [self] {
    if (auto s = self.lock()) CallIfSet(s->onInitialized_);
  });
}

void SimulatedMediationSdk::LoadInterstitial(const std::string& adUnitId) {
  SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(network_);
  // This failure is raised inside the call, while an unfilled load is reported only after the load
  // latency.
  if (!n) return CallIfSet(listener_.onAdLoadFailed, adUnitId, MediationErrorCode::NetworkError);
  std::weak_ptr<SimulatedMediationSdk> self = weak_from_this();
  n->RequestFill([self, adUnitId](bool filled, const std::string&) {
    auto s = self.lock();
    if (!s) return;
    if (!filled) return CallIfSet(s->listener_.onAdLoadFailed, adUnitId, MediationErrorCode::NoFill);
    // Marked before the event, so a listener may show the unit straight away.
    s->ready_[adUnitId] = true;
    CallIfSet(s->listener_.onAdLoaded, adUnitId);
  });
}

bool SimulatedMediationSdk::IsInterstitialReady(const std::string& adUnitId) const {
  // Looked up with find, so asking about an unknown unit adds no entry and answers false.
  auto it = ready_.find(adUnitId);
  return it != ready_.end() && it->second;
}

void SimulatedMediationSdk::ShowInterstitial(const std::string& adUnitId) {
  SimulatedAdNetwork* n = SimulatedAdNetwork::Resolve(network_);
  if (!n || !IsInterstitialReady(adUnitId))
    return CallIfSet(listener_.onAdDisplayFailed, adUnitId, MediationErrorCode::NotReady);
  std::weak_ptr<SimulatedMediationSdk> self = weak_from_this();
  if (!n->ShowInterstitial([self, adUnitId] {
        if (auto s = self.lock()) CallIfSet(s->listener_.onAdHidden, adUnitId);
      }))
    return CallIfSet(listener_.onAdDisplayFailed, adUnitId, MediationErrorCode::AlreadyShowing);
  // Reached only when the show was accepted; a unit refused with AlreadyShowing stays ready.
  ready_[adUnitId] = false;
}

}  // namespace tesserae
