// A headless world with both ad controllers on scripted SDKs, the config, a toast and
// the sounds, and a wall clock the test sets. StartAds runs the controllers' start-up
// to the point where every advert has been requested.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/admob_controller.h"
#include "ads/lovin_controller.h"
#include "ads/main_thread_dispatcher.h"
#include "ads/scripted_ads_sdk.h"
#include "ads/scripted_mediation_sdk.h"
#include "app/audio_builder.h"
#include "engine/log.h"
#include "engine/wall_clock.h"
#include "services/game_config.h"
#include "services/game_state.h"
#include "services/toast.h"
#include "support/headless_world.h"

namespace tesserae::testing {

class AdsTestWorld : public ::testing::Test {
 protected:
  static constexpr const char* kUnit = "0000000000000001";

  void SetUp() override {
    Log::ClearCaptured();
    GameState::Reset();
    WallClock::SetOverride([this] { return now; });
    app = world().CreateObject("App");
    config = app->AddComponent<GameConfig>();
    executor = app->AddComponent<MainThreadDispatcher>();
    executor->queue = adsSdk->mainThread;
    admob = app->AddComponent<AdmobController>();
    admob->sdk = adsSdk;
    admob->bannerAdUnitId = "tesserae/banner";
    admob->interstitialAdUnitId = "tesserae/interstitial";
    admob->rewardedAdUnitId = "tesserae/rewarded";
    lovin = app->AddComponent<LovinController>();
    lovin->sdk = mediationSdk;
    lovin->sdkKey = "key";
    lovin->InterstitialAdUnitId = kUnit;
    GameObject* toastObject = world().CreateUIObject("Toast");
    toast = toastObject->AddComponent<Toast>();
    BuildAudio(world());
  }
  void TearDown() override {
    WallClock::SetOverride(nullptr);
    GameState::Reset();
  }

  World& world() { return hw.world(); }
  void Frames(long n = 1) { hw.Frames(n); }

  // Start, the SDK's completion, then the next frame: banner, interstitial and
  // rewarded video requested; the mediation SDK initialised and loading.
  void StartAds() {
    Frames(1);
    adsSdk->CompleteInitialization();
    mediationSdk->FireInitialized();
    Frames(1);  // executor and mediation handlers run
    Frames(1);  // the first load request of the mediation SDK
  }

  // Position of the last captured line that contains `text`, or -1.
  static int LastIndexOf(std::string_view text) {
    auto lines = Log::Lines();
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
      if (lines[i].find(text) != std::string::npos) return i;
    return -1;
  }
  static int CountOf(std::string_view text) {
    auto lines = Log::Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }

  int buttonSounds() {
    auto& plays = hw.platform().audio().plays;
    return static_cast<int>(
        std::count_if(plays.begin(), plays.end(), [](const auto& p) { return p.clip == "ButtonDefault"; }));
  }

  HeadlessWorld hw;
  double now = 1.7e9;
  std::shared_ptr<ScriptedAdsSdk> adsSdk = std::make_shared<ScriptedAdsSdk>();
  std::shared_ptr<ScriptedMediationSdk> mediationSdk = std::make_shared<ScriptedMediationSdk>();
  GameObject* app = nullptr;
  GameConfig* config = nullptr;
  MainThreadDispatcher* executor = nullptr;
  AdmobController* admob = nullptr;
  LovinController* lovin = nullptr;
  Toast* toast = nullptr;
};

}  // namespace tesserae::testing
