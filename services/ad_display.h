// The adverts as the pacing routines (CUtils::ShowInterstitialAd and friends) see them:
// the ads layer above sets its controller here, so the pacing needs none of its
// headers. Null while no controller is in the scene.
#pragma once

namespace tesserae {

class AdDisplay {
 public:
  static inline AdDisplay* instance = nullptr;

  // True when a loaded interstitial is now showing.
  virtual bool ShowInterstitial() = 0;
  virtual void RequestAndLoadInterstitialAd() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;

 protected:
  ~AdDisplay() = default;
};

}  // namespace tesserae
