// Plain values the ads SDK takes and gives: requests, rewards, paid amounts, banner
// placement and the request settings. No behaviour.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace tesserae {

// One ad request: string extras sent along with it (the consent extra "npa").
struct AdRequest {
  std::map<std::string, std::string> extras;
  AdRequest& AddExtra(std::string key, std::string value) {
    extras[std::move(key)] = std::move(value);
    return *this;
  }
};

// What a rewarded video grants.
struct Reward {
  double amount = 0;
  std::string type;
};

// Revenue of one paid event: currency code and value in micros of that currency.
struct AdValue {
  std::string currencyCode;
  int64_t value = 0;
};

// Density-independent pixels; the standard banner is 320 x 50.
struct BannerSize {
  int width = 320;
  int height = 50;
  static constexpr BannerSize Standard() { return {320, 50}; }
};

enum class BannerPosition { Top, Bottom };

enum class ChildDirectedTreatment { Unspecified, Yes, No };

// Settings applied to every request the SDK makes.
struct RequestConfiguration {
  ChildDirectedTreatment childDirectedTreatment = ChildDirectedTreatment::Unspecified;
};

}  // namespace tesserae
