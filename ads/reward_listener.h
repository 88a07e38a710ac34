// One reward listener of a component on the ads controller's current rewarded object.
// Attaching again first detaches, so a component that is enabled and disabled many
// times holds one listener at a time and hears each reward once.
#pragma once
#include <functional>
#include <memory>

#include "ads/rewarded_object.h"

namespace tesserae {

class RewardListener {
 public:
  using Handler = std::function<void(const RewardedObject& sender, const Reward& reward)>;

  RewardListener() = default;
  RewardListener(const RewardListener&) = delete;
  RewardListener& operator=(const RewardListener&) = delete;
  ~RewardListener() { Detach(); }

  // Onto the current rewarded object of AdmobController::instance, if there is one.
  // Returns whether it attached.
  bool Attach(Handler handler);
  void Detach();
  bool attached() const { return !target_.expired(); }
  // The object it is attached to, or null.
  std::shared_ptr<RewardedObject> target() const { return target_.lock(); }

 private:
  std::weak_ptr<RewardedObject> target_;
  int id_ = 0;
};

}  // namespace tesserae
