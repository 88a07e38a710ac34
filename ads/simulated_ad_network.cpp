/*
 * Plays the part of an advert server and its screens: it decides which loads are filled, then
 * shows one full-screen advert at a time. A load goes through RequestFill, which draws the outcome
 * and delivers it later through After. A show claims showing_, stores its callbacks and raises a
 * panel; Finish lowers the panels, frees the slot and reports the close.
 */
#include "ads/simulated_ad_network.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/text.h"

namespace tesserae {

SimulatedAdNetwork::SimulatedAdNetwork() : self_(std::make_shared<SimulatedAdNetwork*>(this)) {}

// Clears the shared cell, so Resolve gives null from here on, even while the members are being
// destroyed.
SimulatedAdNetwork::~SimulatedAdNetwork() { *self_ = nullptr; }

void SimulatedAdNetwork::Start() {
  if (!settings.enabled) Log::Info("simulated adverts are switched off: every advert load fails");
}

void SimulatedAdNetwork::SetPanel(GameObject* panel, bool active) {
  if (panel) panel->SetActive(active);
}

void SimulatedAdNetwork::After(double seconds, std::function<void()> task) {
  if (!Invoke(std::move(task), seconds)) Log::Warning("simulated ad network is inactive: an advert event is lost");
}

// Seeding waits for the first request so that the seed can be set after construction. With a
// fillRate of 0.8, a draw of 0.35 is filled and 0.92 is not; while adverts are disabled, no number
// is drawn.
void SimulatedAdNetwork::RequestFill(std::function<void(bool, const std::string&)> answer) {
  if (!seeded_) {
    rng_.seed(seed);
    seeded_ = true;
  }
  // Drawn now, so the outcome depends only on the order of requests.
  bool filled = settings.enabled && std::uniform_real_distribution<double>(0, 1)(rng_) < settings.fillRate;
  std::string error = !settings.enabled ? "Adverts are switched off" : filled ? "" : "No fill";
  After(settings.loadLatency, [answer = std::move(answer), filled, error] { answer(filled, error); });
}

// A hide from a banner that is not the owner is ignored. If A shows, B shows and then A hides, the
// strip stays up for B.
void SimulatedAdNetwork::SetBannerShown(const void* owner, bool shown) {
  if (shown)
    bannerOwner_ = owner;
  else if (bannerOwner_ == owner)
    bannerOwner_ = nullptr;
  SetPanel(bannerStrip, bannerOwner_ != nullptr);
}

bool SimulatedAdNetwork::ShowInterstitial(std::function<void()> onClosed) {
  if (showing_ != FullScreen::None) return false;
  showing_ = FullScreen::Interstitial;
  onClosed_ = std::move(onClosed);
  SetPanel(interstitialPanel, true);
  return true;
}

bool SimulatedAdNetwork::ShowRewarded(std::function<void()> onReward, std::function<void()> onClosed) {
  if (showing_ != FullScreen::None) return false;
  showing_ = FullScreen::Rewarded;
  onReward_ = std::move(onReward);
  onClosed_ = std::move(onClosed);
  SetPanel(rewardedPanel, true);
  countdown_ = StartCoroutine(RewardCountdown());
  return true;
}

Routine SimulatedAdNetwork::RewardCountdown() {
  for (int left = rewardSeconds; left > 0; --left) {
    if (rewardedCountdown) rewardedCountdown->text = "Reward in " + std::to_string(left);
    co_await WaitForSeconds{1.0};
  }
  // The routine is about to end, so its id is cleared first; a CloseFullScreen from the reward
  // callback then does not try to stop it.
  countdown_ = 0;
  if (auto granted = std::exchange(onReward_, nullptr)) granted();
  Finish();
}

void SimulatedAdNetwork::CloseFullScreen() {
  if (showing_ == FullScreen::None) return;
  if (countdown_) StopCoroutine(std::exchange(countdown_, 0));
  onReward_ = nullptr;  // skipped: no reward
  Finish();
}

// The slot is freed and the callback taken out before it runs, so a close handler may show the
// next advert at once without its new callback being lost.
void SimulatedAdNetwork::Finish() {
  SetPanel(interstitialPanel, false);
  SetPanel(rewardedPanel, false);
  showing_ = FullScreen::None;
  if (auto closed = std::exchange(onClosed_, nullptr)) closed();
}

}  // namespace tesserae
