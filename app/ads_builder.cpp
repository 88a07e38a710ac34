/*
 * Builds the advert object tree and wires its parts together. The network component gets its
 * settings and the panels it works on, and its handle then goes into two SDK objects, one for each
 * ad controller. The controllers also receive their ad unit ids here, while the close buttons call
 * straight back into the network. All of it hangs under one root, so the pieces live and die
 * together.
 */
#include "app/ads_builder.h"

#include <memory>
#include <string>

#include "ads/admob_controller.h"
#include "ads/lovin_controller.h"
#include "ads/main_thread_dispatcher.h"
#include "ads/rewarded_video_call_back.h"
#include "ads/simulated_ad_network.h"
#include "ads/simulated_ads_sdk.h"
#include "ads/simulated_mediation_sdk.h"
#include "app/ui_builder.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/game_config.h"

namespace tesserae {

namespace {

constexpr Color kBannerColor{0.99f, 0.82f, 0.25f, 1};
constexpr Color kBannerInk{0.25f, 0.18f, 0.05f, 1};
constexpr Color kScreenColor{0.08f, 0.09f, 0.13f, 0.97f};
constexpr Color kCloseColor{0.85f, 0.86f, 0.90f, 1};
// Narrow enough to sit between the painting screen's map and print buttons on a
// portrait phone (466 units apart, less a gap each side), so it covers neither.
constexpr Vec2 kBannerSize{400, 50};
constexpr Vec2 kCloseSize{120, 120};

Text* AddAdvertText(GameObject* parent, const char* name, const std::string& text, float fontSize, Color color,
                    Vec2 position = {0, 0}, Vec2 size = {900, 140}) {
  return AddLabel(MakeCentred(parent, name, position, size), text, fontSize, color);
}

// A full-screen advert face that catches every click under it, with a close button
// at the top right.
GameObject* AddScreen(GameObject* root, const char* name, const char* closeName, Button*& close) {
  // The caller gets the screen as the result and its button through `close`, to attach the
  // listener once the network exists. The screen starts hidden.
  GameObject* screen = MakeStretched(root, name);
  screen->SetActive(false);
  AddImage(screen, kScreenColor);
  AddAdvertText(screen, "Title", "Advert", 96, Color::White(), {0, 160});

  // Anchor and pivot are both the top right corner, so the offset is the gap to the screen's
  // edges: the 120-unit button spans from 160 to 40 units in from the right, and the same from the
  // top.
  GameObject* button = MakeRect(screen, closeName, {1, 1}, {1, 1}, {1, 1}, {-40, -40}, kCloseSize);
  close = AddButton(button, kCloseColor);
  AddAdvertText(button, "Label", "X", 64, kScreenColor, {0, 0}, kCloseSize);
  return screen;
}

}  // namespace

AdsObjects BuildAds(World& w, const Config& config, const AdsOptions& options) {
  AdsObjects a;
  a.root = w.CreateUIObject("Ads");
  a.root->AddComponent<Canvas>()->sortingOrder = AdsOptions::kSortingOrder;
  auto* scaler = a.root->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {1080, 1920};
  scaler->matchWidthOrHeight = 1;
  if (options.persistent) w.DontDestroyOnLoad(a.root);
  // This replaces whatever tag the object had; with no main content given, nothing is tagged.
  if (options.mainContent) options.mainContent->tag = AdmobController::kMainContentTag;

  // Banner strip: a look only; the screen under it keeps its clicks.
  a.banner = MakeRect(a.root, "AdBanner", {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, 0}, kBannerSize);
  a.banner->SetActive(false);
  AddImage(a.banner, kBannerColor, false);
  AddAdvertText(a.banner, "Label", "Advert", 32, kBannerInk, {0, 0}, kBannerSize);

  a.interstitial = AddScreen(a.root, "AdInterstitial", "InterstitialCloseButton", a.interstitialClose);
  a.rewarded = AddScreen(a.root, "AdRewarded", "RewardedCloseButton", a.rewardedClose);
  // Empty at first; the network gets this text below as its rewardedCountdown.
  Text* countdown = AddAdvertText(a.rewarded, "RewardedCountdown", "", 64, Color::White(), {0, -40});

  a.network = a.root->AddComponent<SimulatedAdNetwork>();
  SimulatedAdNetwork& n = *a.network;
  // Settings, seed, reward and panels are all in place before either SDK object is given the
  // network's handle.
  n.settings = config.ads;
  n.seed = options.seed;
  n.rewardSeconds = options.rewardSeconds;
  n.reward = Reward{static_cast<double>(config.rewardedVideoAmount), "reward"};
  n.bannerStrip = a.banner;
  n.interstitialPanel = a.interstitial;
  n.rewardedPanel = a.rewarded;
  n.rewardedCountdown = countdown;
  // Captures the network pointer by value, because `a` is a local that is gone when the button is
  // clicked. Both close buttons make the same call, which does not say which advert was closed.
  a.interstitialClose->onClick.AddListener([network = a.network] { network->CloseFullScreen(); });
  a.rewardedClose->onClick.AddListener([network = a.network] { network->CloseFullScreen(); });

  // Must exist before the ads SDK below, which shares its queue: tasks posted through the SDK run
  // when this component drains it. The mediation SDK takes only the network handle.
  auto* executor = a.root->AddComponent<MainThreadDispatcher>();

  a.admob = a.root->AddComponent<AdmobController>();
  a.admob->sdk = std::make_shared<SimulatedAdsSdk>(n.handle(), executor->queue);
  a.admob->bannerAdUnitId = config.admob.androidBanner;
  a.admob->interstitialAdUnitId = config.admob.androidInterstitial;
  a.admob->rewardedAdUnitId = config.admob.androidRewarded;

  a.lovin = a.root->AddComponent<LovinController>();
  a.lovin->sdk = std::make_shared<SimulatedMediationSdk>(n.handle());
  a.lovin->sdkKey = config.lovin.sdkKey;
  a.lovin->InterstitialAdUnitId = config.lovin.interstitialAdUnitId;

  a.rewardedVideoCallBack = a.root->AddComponent<RewardedVideoCallBack>();
  // The result holds plain pointers into the tree, good only while the root lives.
  return a;
}

}  // namespace tesserae
