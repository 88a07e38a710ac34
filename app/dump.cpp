/*
 * Gathers the game's state into one JSON object from default members, registered providers and a
 * walk of the UI tree. Build writes the defaults first, lets providers add to or replace them, and
 * then sets preferences, clickable UI and log itself, so a provider cannot change those three.
 */
#include "app/dump.h"

#include <algorithm>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/slider.h"
#include "engine/world.h"

namespace tesserae {

namespace {
std::vector<std::pair<std::string, Dump::Provider>>& Providers() {
  // Built on first use, so a provider may be registered even during static initialisation.
  static std::vector<std::pair<std::string, Dump::Provider>> p;
  return p;
}

void CollectClickable(World& world, GameObject* o, nlohmann::json& out) {
  // Drops the whole subtree, since nothing below an inactive object is active.
  if (!o->activeInHierarchy()) return;
  bool clickable = false;
  bool interactable = true;
  for (auto& c : o->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* b = dynamic_cast<Button*>(c.get())) {
      clickable = true;
      interactable = b->IsInteractable();
    } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
      clickable = true;
      interactable = s->interactable;
    } else if (dynamic_cast<IPointerClickHandler*>(c.get())) {
      clickable = true;
    }
  }
  if (clickable && o->transform().isRect) {
    Rect r = o->transform().WorldRect();
    // World y grows upwards and the dump's y downwards. On a screen 1080 high, a rect from y = 100
    // to 150 gets the top 930.
    float top = static_cast<float>(world.screen.height) - r.yMax();
    out.push_back({{"name", o->name}, {"rect", {r.x, top, r.width, r.height}}, {"interactable", interactable}});
  }
  for (Transform* k : o->transform().children()) CollectClickable(world, k->gameObject, out);
}
}  // namespace

void Dump::AddProvider(std::string name, Provider provider) {
  // Adding a name again replaces the old provider and moves it to the end of the order.
  RemoveProvider(name);
  Providers().push_back({std::move(name), std::move(provider)});
}

void Dump::RemoveProvider(const std::string& name) {
  std::erase_if(Providers(), [&](auto& p) { return p.first == name; });
}

nlohmann::json Dump::ClickableUI(World& world) {
  nlohmann::json out = nlohmann::json::array();
  for (GameObject* r : world.roots()) CollectClickable(world, r, out);
  return out;
}

nlohmann::json Dump::Build(World& world) {
  nlohmann::json d;
  d["screen"] = "home";
  d["tab"] = 0;
  d["createScreen"] = false;
  d["frame"] = world.time.frameCount;
  d["time"] = world.time.time;
  // Providers must not add or remove providers here, as that would change the list being walked.
  for (auto& [name, provider] : Providers()) provider(world, d);
  d["prefs"] = world.services.prefs ? world.services.prefs->Keys() : nlohmann::json::object();
  d["ui"] = ClickableUI(world);
  auto lines = Log::Lines();
  // Keeps the newest 200 lines: with 250, it starts at index 50.
  size_t from = lines.size() > 200 ? lines.size() - 200 : 0;
  d["log"] = nlohmann::json::array();
  for (size_t i = from; i < lines.size(); ++i) d["log"].push_back(lines[i]);
  return d;
}

}  // namespace tesserae
