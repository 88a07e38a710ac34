// Fades the screen out and in around scene loads. Lives on the persistent app object
// so it survives the load it covers. Its object carries an Animator with the triggers
// "fade_out" and "fade_in" and the state "ScreenFader_Out" (held once faded out), and
// `overlay`, a full-screen image on a top canvas that is enabled while the screen is
// faded and catches every pointer meanwhile.
#pragma once
#include <functional>

#include "engine/component.h"

namespace tesserae {

class Animator;
class Image;

class ScreenFader : public Component {
 public:
  static constexpr float DURATION = 0.37f;  // seconds of one fade
  static constexpr const char* kOutState = "ScreenFader_Out";

  static ScreenFader* instance;

  Animator* animator = nullptr;  // null: the Animator on this object, found on Awake
  Image* overlay = nullptr;      // set in the scene

  void FadeOut(std::function<void()> onComplete = {});
  void FadeIn(std::function<void()> onComplete = {});
  // Fades out, then loads the scene with build index `sceneIndex`; the load fades in.
  void GotoScene(int sceneIndex);

  ~ScreenFader() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSceneLoaded(int buildIndex);
  int sceneListener_ = 0;
};

}  // namespace tesserae
