// The world: every scene object, the frame clock, input, the UI event system, the
// routines and tweens, and the services a backend provides. Worlds share nothing, so
// a test can run two side by side.
//
// One frame (Step):
//   1. clock advances; queued input becomes this frame's input
//   2. finished HTTP requests hand their results over (callbacks, awaiting routines)
//   3. Start of every component that became active and enabled since the last frame
//   4. world pointer events (grid targets), then UI pointer and drag events
//   5. Update of every active, enabled, started component (creation order)
//   6. routines whose wait is over resume (seconds, next frame, until, HTTP)
//   7. tweens advance
//   8. LateUpdate
//   9. UI layout, then the backend renders
//  10. end-of-frame routines resume
//  11. objects and components destroyed this frame get OnDestroy and are freed
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace tesserae {

class EventSystem;
class TweenRunner;
class PrefStore;
class HttpClient;
class DataFolder;
class AudioDevice;
class Haptics;
class RenderBackend;
class FontMetrics;
class FilePicker;
class ShareSheet;

struct FrameClock {
  double time = 0;      // game seconds since start, at the start of this frame
  float deltaTime = 0;  // seconds since the previous frame
  long frameCount = 0;  // frames begun so far
  int targetFrameRate = 60;
};

struct Screen {
  int width = 1080;
  int height = 1920;
  float dpi = 160;
  // Screen pixels a CSS pixel (a density-independent pixel): 3 on the reference
  // phone, 1 on an ordinary desktop monitor. Sizes meant for a finger or a pointer
  // are set in CSS pixels and multiplied by this.
  float pixelRatio = 1;
  Rect safeArea{0, 0, 1080, 1920};  // screen pixels, origin bottom-left
};

struct Application {
  bool isMobilePlatform = false;
  bool isPaused = false;
  bool quitRequested = false;
  int exitCode = 0;
  // Notices already given in this run, for those said at most once a run.
  std::set<std::string> saidOnce;
};

// What a backend plugs into the world. Null members mean "not available"; each user
// logs one warning and goes on.
struct Services {
  PrefStore* prefs = nullptr;
  HttpClient* http = nullptr;
  DataFolder* dataFolder = nullptr;
  AudioDevice* audio = nullptr;
  Haptics* haptics = nullptr;
  RenderBackend* renderer = nullptr;
  FontMetrics* fontMetrics = nullptr;
  FilePicker* filePicker = nullptr;
  ShareSheet* shareSheet = nullptr;
};

class World {
 public:
  World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  ~World();

  FrameClock time;
  Screen screen;
  Application application;
  Input input;
  Services services;

  EventSystem& eventSystem() { return *eventSystem_; }
  TweenRunner& tweens() { return *tweens_; }

  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  GameObject* CreateUIObject(std::string name, GameObject* parent = nullptr);
  // Deferred to the end of the frame; the object is inactive from now on.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DestroyImmediate(GameObject* object);

  // The first active object with this name (roots searched in creation order).
  GameObject* Find(const std::string& name) const;
  const std::vector<GameObject*>& roots() const { return roots_; }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* r : roots_) r->GetComponentsInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* r : roots_)
      if (T* t = r->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  size_t objectCount() const { return objects_.size(); }

  // Scenes: builder functions registered by build index. LoadScene replaces the
  // current scene at the end of this frame: every root object not marked to survive
  // is destroyed, the builder runs, then the scene-loaded listeners hear the index.
  using SceneBuilder = std::function<void(World&)>;
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  bool LoadScene(int buildIndex);  // false (and logged) for an unknown index
  void DontDestroyOnLoad(GameObject* root);
  int activeScene() const { return activeScene_; }
  int AddSceneLoadedListener(std::function<void(int buildIndex)> listener);
  void RemoveSceneLoadedListener(int id);

  // Runs one frame of `dt` seconds.
  void Step(float dt);
  // Bumped at the start of a frame whose screen (size or pixel density) differs from
  // the last frame's: whatever lays itself out from the screen compares it with the
  // count it last laid out for.
  long screenChanges() const { return screenChanges_; }
  // App pause and resume: every active component hears it; the store is flushed on pause.
  void SetPaused(bool paused);
  // Called when memory ran out in a routine, which has ended (the game tells the player).
  std::function<void()> onOutOfMemory;
  // Flushes the store and calls OnApplicationQuit; the loop ends after this frame.
  void Quit(int exitCode = 0);
  // Quit hooks run once, at Quit or at destruction, whichever comes first.
  void Shutdown();
  // The process dies here (a test's kill): no quit hook runs and the store hears
  // nothing more.
  void Abandon();

  // Routine scheduling (used by Component).
  RoutineId StartRoutine(Component* owner, Routine routine, bool isInvoke = false);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component* owner, bool invokesOnly = false);
  bool HasInvokes(const Component* owner) const;
  size_t routineCount() const;

  // Called by objects when a component's active-and-enabled state changes.
  void OnComponentActivated(Component* c);
  void OnComponentDeactivated(Component* c);

 private:
  friend class GameObject;
  struct RoutineEntry;
  void Register(Component* c) {
    c->registryIndex_ = components_.size();
    components_.push_back(c);
  }
  void RunStarts();
  void RunRoutines(bool endOfFrame);
  bool Drive(RoutineEntry& e, bool endOfFrame);
  void KillEntry(RoutineEntry& e);
  void ProcessDestroys();
  void DestroyNow(GameObject* object);
  void CallDestroyHooks(GameObject* object);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;  // creation order; nulls compacted at frame end
  std::vector<Component*> pendingStarts_;
  std::vector<GameObject*> pendingDestroyObjects_;
  std::vector<Component*> pendingDestroyComponents_;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  RoutineId nextRoutineId_ = 1;
  std::unique_ptr<EventSystem> eventSystem_;
  std::unique_ptr<TweenRunner> tweens_;
  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<std::pair<int, SceneEntry>> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  std::vector<GameObject*> persistent_;
  std::vector<std::pair<int, std::function<void(int)>>> sceneListeners_;
  int nextSceneListener_ = 1;
  void DoLoadScene(int buildIndex);
  bool shutdown_ = false;
  bool inStep_ = false;
  long screenChanges_ = 0;
  Screen lastScreen_;
  bool screenSeen_ = false;
};

}  // namespace tesserae
