// Interstitial pacing of the ad-mediation SDK, on the same action times as CUtils:
// it shares the stored "show_ads" time with the ads SDK's interstitials and measures
// it against adPeriodLovin.
#pragma once
#include "services/cutils.h"

namespace tesserae {

class CUtilsLovin : public ActionTimes {
 public:
  static void ShowInterstitialAdLovin();
};

}  // namespace tesserae
