// A stand-in advert network for the desktop game, behind both simulated SDKs. It draws
// on its own canvas (built by the scene set-up): a banner strip at the top, a
// full-screen interstitial with a close button, and a rewarded video that counts down
// rewardSeconds and then grants its reward (closing it early grants nothing).
//
// Loads answer after settings.loadLatency seconds of game time and are filled with the
// chance settings.fillRate, drawn from a generator seeded with `seed`, so a run is
// repeatable. With settings.enabled false every load fails and nothing is ever shown.
// Main thread only; its events are raised from this component's routines.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "ads/ad_types.h"
#include "engine/component.h"
#include "services/game_config.h"

namespace tesserae {

class GameObject;
class Text;

// The simulated SDKs' callbacks are optional: one left unset is skipped.
template <class F, class... A>
void CallIfSet(const F& f, const A&... a) {
  if (f) f(a...);
}

class SimulatedAdNetwork : public Component {
 public:
  enum class FullScreen { None, Interstitial, Rewarded };
  // What ad objects keep of the network: empty once it is gone.
  using Handle = std::weak_ptr<SimulatedAdNetwork*>;
  static SimulatedAdNetwork* Resolve(const Handle& handle) {
    auto p = handle.lock();
    return p ? *p : nullptr;
  }

  SimulatedAds settings;
  uint32_t seed = 1;      // read at the first load
  int rewardSeconds = 5;  // a rewarded video's length
  Reward reward{1, "reward"};

  // Its screens, set by the scene set-up and built inactive. A missing one never shows.
  GameObject* bannerStrip = nullptr;
  GameObject* interstitialPanel = nullptr;
  GameObject* rewardedPanel = nullptr;
  Text* rewardedCountdown = nullptr;

  SimulatedAdNetwork();
  ~SimulatedAdNetwork() override;
  Handle handle() const { return self_; }

  // Answers once, loadLatency seconds from now: (filled, error message when not).
  void RequestFill(std::function<void(bool filled, const std::string& error)> answer);
  // Runs `task` after `seconds` of game time (0: the next frame).
  void After(double seconds, std::function<void()> task);

  // The strip is up while the banner `owner` wants it; the latest owner takes it over.
  void SetBannerShown(const void* owner, bool shown);
  bool bannerShown() const { return bannerOwner_ != nullptr; }

  // False, and nothing changes, when a full-screen advert is already up.
  bool ShowInterstitial(std::function<void()> onClosed);
  bool ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed);
  // The close buttons. A rewarded video closed before its countdown ends grants nothing.
  void CloseFullScreen();
  FullScreen showing() const { return showing_; }

 protected:
  void Start() override;

 private:
  Routine RewardCountdown();
  void Finish();
  void SetPanel(GameObject* panel, bool active);

  std::shared_ptr<SimulatedAdNetwork*> self_;
  std::mt19937 rng_;
  bool seeded_ = false;
  const void* bannerOwner_ = nullptr;
  FullScreen showing_ = FullScreen::None;
  std::function<void()> onReward_;
  std::function<void()> onClosed_;
  RoutineId countdown_ = 0;
};

}  // namespace tesserae
