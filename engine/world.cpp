/*
 * Runs the game frame by frame and owns its scene objects, component registry, routines and scene
 * table. Step drives everything in a fixed order, and most other methods only queue work for it:
 * starts, deferred destroys, a scene load. Hooks called along the way may create or destroy
 * objects, so the loops go by index or over a copy, and registry slots and routine entries are
 * emptied first and removed at the frame's end by ProcessDestroys. DestroyNow is the common path
 * for freeing whole objects, whether deferred, immediate or through a scene load.
 */
#include "engine/world.h"

#include <algorithm>
#include <utility>

#include "engine/http_client.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/render_backend.h"
#include "engine/tween.h"
#include "engine/ui/event_system.h"

namespace tesserae {

// Each entry is allocated on its own, so a reference to it stays valid when a resumed routine
// starts another and routines_ grows.
struct World::RoutineEntry {
  RoutineId id = 0;
  Component* owner = nullptr;
  Routine::Handle root;
  bool isInvoke = false;
  bool dead = false;
  bool running = false;  // on the stack now: a kill waits until it suspends
};

World::World() : eventSystem_(std::make_unique<EventSystem>(*this)), tweens_(std::make_unique<TweenRunner>()) {}

World::~World() {
  // Quit hooks need the components alive, so this comes before anything is freed; it does nothing
  // if Quit or Abandon came earlier.
  Shutdown();
  for (auto& e : routines_)
    if (e->root) e->root.destroy();
  routines_.clear();
  tweens_.reset();
  // Objects go without hooks: at teardown nothing may call back into a half-gone world.
  roots_.clear();
  components_.clear();
  objects_.clear();
}

GameObject* World::CreateObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), false));
  GameObject* o = objects_.back().get();
  roots_.push_back(o);
  if (parent) o->SetParent(parent, false);
  return o;
}

GameObject* World::CreateUIObject(std::string name, GameObject* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, std::move(name), true));
  GameObject* o = objects_.back().get();
  roots_.push_back(o);
  if (parent) o->SetParent(parent, false);
  return o;
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroyed()) return;
  object->pendingDestroy_ = true;
  pendingDestroyObjects_.push_back(object);
}

void World::Destroy(Component* component) {
  // The flag keeps a component from being queued twice, so ProcessDestroys meets it once.
  if (!component || component->pendingDestroy_ || component->destroyed_) return;
  component->pendingDestroy_ = true;
  pendingDestroyComponents_.push_back(component);
}

void World::DestroyImmediate(GameObject* object) {
  // Tests the field that DestroyNow sets, so an object merely queued by Destroy can still go at
  // once; DestroyNow then takes it off the queue.
  if (!object || object->destroyed_) return;
  DestroyNow(object);
}

GameObject* World::Find(const std::string& name) const {
  for (GameObject* r : roots_) {
    if (!r->activeInHierarchy()) continue;
    if (r->name == name) return r;
    if (GameObject* o = r->Find(name); o && o->activeInHierarchy()) return o;
  }
  return nullptr;
}

void World::OnComponentActivated(Component* c) {
  // enabledCalled_ pairs each OnEnable with one OnDisable, however often the state is reported.
  if (c->enabledCalled_) return;
  c->enabledCalled_ = true;
  c->OnEnable();
  // A component switched off and on again before RunStarts is already queued, and pendingStart_
  // keeps it from being queued a second time.
  if (!c->started_ && !c->pendingStart_) {
    c->pendingStart_ = true;
    pendingStarts_.push_back(c);
  }
}

void World::OnComponentDeactivated(Component* c) {
  if (!c->enabledCalled_) return;
  c->enabledCalled_ = false;
  c->OnDisable();
}

void World::RunStarts() {
  // Starts may make new components; those start next frame.
  std::vector<Component*> batch;
  batch.swap(pendingStarts_);
  for (Component* c : batch) {
    // Cleared before the checks, so a component skipped here as inactive can be queued again by
    // OnComponentActivated.
    c->pendingStart_ = false;
    if (c->started_ || c->destroyed_) continue;
    if (!c->isActiveAndEnabled()) continue;  // starts when next activated
    c->started_ = true;
    c->Start();
  }
}

void World::Step(float dt) {
  // A Step called from inside a frame is ignored. The same flag makes LoadScene wait for the
  // frame's end.
  if (inStep_) return;
  inStep_ = true;
  time.frameCount++;
  time.deltaTime = dt;
  time.time += dt;

  // The first frame only records the screen and counts no change. A turn from 1080x1920 to
  // 1920x1080 adds one, though both sides differ; a new safeArea alone adds nothing.
  if (screenSeen_ && (screen.width != lastScreen_.width || screen.height != lastScreen_.height ||
                      screen.dpi != lastScreen_.dpi || screen.pixelRatio != lastScreen_.pixelRatio))
    ++screenChanges_;
  lastScreen_ = screen;
  screenSeen_ = true;

  input.BeginFrame();
  if (services.http) services.http->Poll();
  RunStarts();
  eventSystem_->Process();

  // The count is taken once: components created during the pass lie beyond it, and they have not
  // started anyway. Indexing survives growth of the vector, and a slot is null where DestroyNow
  // removed its component.
  size_t n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
  RunRoutines(false);
  tweens_->Update(dt);
  n = components_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
  eventSystem_->UpdateLayout();
  if (services.renderer) services.renderer->Render(*this);
  RunRoutines(true);
  // Runs before the commit, so what OnDestroy hooks write to the store belongs to this frame's
  // transaction.
  ProcessDestroys();
  // What this frame changed reaches the store as one transaction.
  if (services.prefs) services.prefs->Commit();
  if (pendingScene_ >= 0) {
    // Cleared before loading: inStep_ is still set, so a LoadScene call from the builder or a
    // listener is kept for the next frame instead of being wiped.
    int index = std::exchange(pendingScene_, -1);
    DoLoadScene(index);
  }
  inStep_ = false;
}

void World::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  // Registering an index again replaces its scene.
  std::erase_if(scenes_, [&](auto& s) { return s.first == buildIndex; });
  scenes_.push_back({buildIndex, {std::move(name), std::move(builder)}});
}

bool World::LoadScene(int buildIndex) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == buildIndex; });
  if (it == scenes_.end()) {
    Log::Error("no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  // During a frame only the last request counts: LoadScene(1) followed by LoadScene(2) loads just
  // 2.
  if (inStep_)
    pendingScene_ = buildIndex;
  else
    DoLoadScene(buildIndex);
  return true;
}

void World::DoLoadScene(int buildIndex) {
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.first == buildIndex; });
  if (it == scenes_.end()) return;
  std::erase_if(persistent_, [](GameObject* o) { return o->destroyed(); });
  // The roots to go are gathered first, because DestroyNow erases from roots_.
  std::vector<GameObject*> doomed;
  for (GameObject* r : roots_)
    if (std::find(persistent_.begin(), persistent_.end(), r) == persistent_.end()) doomed.push_back(r);
  for (GameObject* r : doomed) DestroyNow(r);
  activeScene_ = buildIndex;
  // Copied because the builder may call RegisterScene, which changes scenes_ and would invalidate
  // the iterator.
  SceneBuilder builder = it->second.builder;
  if (builder) builder(*this);
  // Iterates over a copy, so a listener may add or remove listeners while being called.
  auto listeners = sceneListeners_;
  for (auto& [id, fn] : listeners) fn(buildIndex);
}

void World::DontDestroyOnLoad(GameObject* root) {
  // Climbs to the topmost parent, since DoLoadScene compares only roots with this list.
  if (!root) return;
  while (root->parent()) root = root->parent();
  if (std::find(persistent_.begin(), persistent_.end(), root) == persistent_.end()) persistent_.push_back(root);
}

int World::AddSceneLoadedListener(std::function<void(int)> listener) {
  sceneListeners_.push_back({nextSceneListener_, std::move(listener)});
  return nextSceneListener_++;
}

void World::RemoveSceneLoadedListener(int id) {
  std::erase_if(sceneListeners_, [id](auto& l) { return l.first == id; });
}

void World::SetPaused(bool paused) {
  if (application.isPaused == paused) return;
  application.isPaused = paused;
  std::vector<Component*> snapshot = components_;
  for (Component* c : snapshot)
    if (c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
  // A platform store writes itself out when the app goes to the background.
  if (paused && services.prefs) services.prefs->Save();
}

void World::Quit(int exitCode) {
  application.exitCode = exitCode;
  // Only a request: a Step in progress still runs to its end, after the quit hooks have been
  // called here.
  application.quitRequested = true;
  Shutdown();
}

void World::Abandon() {
  // Makes the destructor's Shutdown return at once, so neither the quit hooks nor the save run.
  shutdown_ = true;
  services.prefs = nullptr;
}

void World::Shutdown() {
  if (shutdown_) return;
  // Set before the hooks, so one that calls Quit does not run them all again.
  shutdown_ = true;
  std::vector<Component*> snapshot = components_;
  for (Component* c : snapshot)
    if (c && c->isActiveAndEnabled()) c->OnApplicationQuit();
  if (services.prefs) services.prefs->Save();
}

// ---- routines ----

RoutineId World::StartRoutine(Component* owner, Routine routine, bool isInvoke) {
  // Ids begin at 1, so 0 means that nothing was started.
  if (!routine.valid() || routine.done()) return 0;
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = nextRoutineId_++;
  entry->owner = owner;
  entry->isInvoke = isInvoke;
  entry->root = routine.Release();
  entry->root.promise().world = this;
  RoutineEntry* e = entry.get();
  routines_.push_back(std::move(entry));
  // The routine runs to its first wait inside this call. While the flag is set, a stop only marks
  // the entry dead, and the check below frees it.
  e->running = true;
  e->root.resume();
  e->running = false;
  RoutineId id = e->id;
  if (e->dead || e->root.done()) KillEntry(*e);
  return id;
}

void World::KillEntry(RoutineEntry& e) {
  e.dead = true;
  // Destroying a coroutine that is not suspended is undefined, so whoever resumed it calls
  // KillEntry again afterwards.
  if (e.running) return;  // destroyed once it suspends
  if (e.root) {
    e.root.destroy();
    e.root = {};
  }
}

void World::StopRoutine(RoutineId id) {
  for (auto& e : routines_)
    if (e->id == id && !e->dead) KillEntry(*e);
}

void World::StopRoutinesOf(const Component* owner, bool invokesOnly) {
  for (auto& e : routines_)
    if (e->owner == owner && !e->dead && (!invokesOnly || e->isInvoke)) KillEntry(*e);
}

bool World::HasInvokes(const Component* owner) const {
  for (auto& e : routines_)
    if (e->owner == owner && !e->dead && e->isInvoke) return true;
  return false;
}

size_t World::routineCount() const {
  // Dead entries stay in the vector until the frame's end, so its size would count too many.
  size_t n = 0;
  for (auto& e : routines_)
    if (!e->dead) ++n;
  return n;
}

bool World::Drive(RoutineEntry& e, bool endOfFrame) {
  // Only the innermost child is really waiting; its ancestors are suspended until it finishes.
  Routine::Handle leaf = e.root;
  while (leaf.promise().waitKind == Routine::WaitKind::Child && leaf.promise().child) leaf = leaf.promise().child;
  auto& p = leaf.promise();
  bool ready = false;
  switch (p.waitKind) {
    case Routine::WaitKind::Seconds:
      // A hair of slack so that 0.3 s at 60 Hz is 18 frames, not 19.
      ready = !endOfFrame && time.frameCount > p.waitFrame && time.time - p.waitStart >= p.waitSeconds - 1e-6;
      break;
    case Routine::WaitKind::NextFrame:
    case Routine::WaitKind::None:
      // A wait begun in frame 10 is over in frame 11 at the earliest, even if this pass reaches it
      // within frame 10.
      ready = !endOfFrame && time.frameCount > p.waitFrame;
      break;
    case Routine::WaitKind::EndOfFrame:
      // No frame check here: a wait begun during Update ends in the same frame, after rendering.
      ready = endOfFrame;
      break;
    case Routine::WaitKind::Until:
      ready = !endOfFrame && p.until && p.until();
      break;
    case Routine::WaitKind::Child:
      ready = false;
      break;
  }
  if (!ready) return false;
  // Reset before resuming, because the routine may set its next wait during the resume, and a
  // later reset would erase it.
  p.waitKind = Routine::WaitKind::None;
  p.until = nullptr;
  leaf.resume();
  // A finished child hands control back to its parent in the same phase.
  while (!e.dead && leaf.done() && leaf.promise().parent) {
    // Read before the parent resumes, since leaf is not touched again until it is reassigned. If
    // the parent finishes too, the loop climbs on, so several levels can end in one call.
    Routine::Handle parent = leaf.promise().parent;
    parent.promise().child = {};
    parent.promise().waitKind = Routine::WaitKind::None;
    parent.resume();
    leaf = parent;
  }
  return true;
}

void World::RunRoutines(bool endOfFrame) {
  // Routines started during this pass are left out; StartRoutine has already run them to their
  // first wait.
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.dead || !e.root) continue;
    // Only the object's active state counts: disabling just the component leaves its routines
    // running. A routine without an owner skips this check.
    if (e.owner && !e.owner->gameObject()->activeInHierarchy()) {
      KillEntry(e);
      continue;
    }
    e.running = true;
    Drive(e, endOfFrame);
    e.running = false;
    if (e.dead || e.root.done()) KillEntry(e);
  }
}

// ---- destruction ----

void World::CallDestroyHooks(GameObject* object) {
  // Children get OnDestroy before their parent; the list is copied in case a hook changes it.
  std::vector<Transform*> kids = object->transform().children();
  for (Transform* k : kids) CallDestroyHooks(k->gameObject);
  for (auto& c : object->components_) {
    if (c->destroyed_) continue;
    c->destroyed_ = true;
    c->OnDestroy();
  }
}

void World::DestroyNow(GameObject* object) {
  // Deactivate the subtree first (OnDisable, routines end), then OnDestroy, then free.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{object};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    for (Transform* k : o->transform().children()) stack.push_back(k->gameObject);
  }
  // The whole subtree is marked before any hook runs, so no hook sees part of it as still alive.
  for (GameObject* o : subtree) o->destroyed_ = true;
  for (GameObject* o : subtree) o->RefreshActive();
  CallDestroyHooks(object);
  for (GameObject* o : subtree)
    for (auto& c : o->components_) {
      // Done after the hooks, which may themselves have started routines or tweens.
      StopRoutinesOf(c.get());
      tweens_->ForgetComponent(c.get());
      // The slot is emptied, not erased, so the loops in Step keep their positions.
      if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c.get())
        components_[c->registryIndex_] = nullptr;
      std::erase(pendingStarts_, c.get());
      std::erase(pendingDestroyComponents_, c.get());
    }
  for (GameObject* o : subtree) {
    tweens_->ForgetObject(o);
    eventSystem_->LetGo(o);  // it may have been inactive (so not let go of) already
  }
  if (object->parent()) {
    auto& s = object->parent()->transform_.children_;
    s.erase(std::find(s.begin(), s.end(), &object->transform_));
    object->transform_.parent_ = nullptr;
  }
  std::erase(roots_, object);
  // Descendants may have been queued on their own; left there, they would be dangling pointers for
  // ProcessDestroys.
  for (GameObject* o : subtree) std::erase(pendingDestroyObjects_, o);
  std::erase_if(objects_, [&](const std::unique_ptr<GameObject>& p) {
    return std::find(subtree.begin(), subtree.end(), p.get()) != subtree.end();
  });
}

void World::ProcessDestroys() {
  // Taken from the back until empty, so components queued by an OnDestroy hook here go in the same
  // pass. They precede the objects, so DestroyNow no longer meets them.
  while (!pendingDestroyComponents_.empty()) {
    Component* c = pendingDestroyComponents_.back();
    pendingDestroyComponents_.pop_back();
    GameObject* o = c->gameObject();
    StopRoutinesOf(c);
    OnComponentDeactivated(c);
    c->destroyed_ = true;
    c->OnDestroy();
    tweens_->ForgetComponent(c);
    if (c->registryIndex_ < components_.size() && components_[c->registryIndex_] == c)
      components_[c->registryIndex_] = nullptr;
    std::erase(pendingStarts_, c);
    std::erase_if(o->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  while (!pendingDestroyObjects_.empty()) {
    GameObject* o = pendingDestroyObjects_.back();
    DestroyNow(o);  // removes itself (and its subtree) from the pending list
  }
  // Compact the registries.
  if (std::find(components_.begin(), components_.end(), nullptr) != components_.end()) {
    std::erase(components_, nullptr);
    // Closing the gaps moves components, so each needs its new index: in [A, null, C], C goes from
    // 2 to 1.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->registryIndex_ = i;
  }
  std::erase_if(routines_, [](const std::unique_ptr<RoutineEntry>& e) { return e->dead && !e->root; });
}

}  // namespace tesserae
