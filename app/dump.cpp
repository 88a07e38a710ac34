#include "app/dump.h"

#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <fstream>
#include <optional>
#include <vector>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"

namespace tesserae {

namespace {
std::vector<std::pair<std::string, Dump::Provider>>& Providers() {
  // Built on first use, so a provider may be registered even during static initialisation.
  static std::vector<std::pair<std::string, Dump::Provider>> p;
  return p;
}

// The process's resident memory in bytes, where the system tells it (for soak runs).
std::optional<long long> ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long long pages = 0, resident = 0;
  if (!(statm >> pages >> resident)) return std::nullopt;
  return resident * sysconf(_SC_PAGESIZE);
}

// Screen pixels from the top-left, as [x, y, w, h].
nlohmann::json TopLeftRect(const World& world, Rect r) {
  return {r.x, static_cast<float>(world.screen.height) - r.yMax(), r.width, r.height};
}

Rect Intersection(Rect a, Rect b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The part of the screen a scrolled object can show through: its scroll views'
// viewports, nested ones intersected; empty optional outside any.
std::optional<Rect> ScrollClip(GameObject* o) {
  std::optional<Rect> clip;
  for (Transform* t = o->transform().parent(); t; t = t->parent())
    if (auto* scroll = t->gameObject->GetComponent<ScrollRect>(); scroll && scroll->enabled()) {
      Rect view = scroll->viewRect().WorldRect();
      clip = clip ? Intersection(*clip, view) : view;
    }
  return clip;
}

// Names and sibling indices from the root: the same from run to run.
std::string PathOf(const Transform* t) {
  std::string path;
  for (; t; t = t->parent()) {
    int index = 0;
    if (const Transform* p = t->parent())
      for (const Transform* c : p->children()) {
        if (c == t) break;
        ++index;
      }
    path = "/" + t->gameObject->name + "." + std::to_string(index) + path;
  }
  return path;
}

void AddPlacement(World& world, GameObject* o, Rect r, nlohmann::json& entry) {
  entry["rect"] = TopLeftRect(world, r);
  if (auto clip = ScrollClip(o)) entry["clip"] = TopLeftRect(world, *clip);
}

void CollectClickable(World& world, GameObject* o, nlohmann::json& out) {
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
    // Its touch area: what its own graphic catches, else its rect.
    Rect r = o->transform().WorldRect();
    if (auto* g = o->GetComponent<Graphic>(); g && g->raycastTarget) r = g->RaycastRect();
    nlohmann::json entry{{"name", o->name}, {"interactable", interactable}};
    AddPlacement(world, o, r, entry);
    // What a press at its centre reaches: this (or a part of it, a slider's handle),
    // or whatever covers it (a dialog).
    auto hits = world.eventSystem().RaycastAll(r.center());
    bool reachable = false;
    for (GameObject* h = hits.empty() ? nullptr : hits.front(); h && !reachable; h = h->parent()) reachable = h == o;
    if (reachable && !o->GetComponent<Slider>()) reachable = world.eventSystem().ClickTargetAt(r.center()) == o;
    entry["reachable"] = reachable;
    // Cells of one grid (a palette page, the cards) are one keypad: they may meet.
    if (Transform* parent = o->transform().parent(); parent && parent->gameObject->GetComponent<GridLayoutGroup>())
      entry["grid"] = PathOf(parent);
    out.push_back(std::move(entry));
  }
  for (Transform* k : o->transform().children()) CollectClickable(world, k->gameObject, out);
}

void CollectTexts(World& world, GameObject* o, nlohmann::json& out) {
  if (!o->activeInHierarchy()) return;
  for (auto& c : o->components()) {
    auto* text = dynamic_cast<Text*>(c.get());
    if (!text || !text->isActiveAndEnabled() || text->text.empty()) continue;
    const Text::Fitted& fit = text->Fit();
    if (fit.lines.empty() || text->color.a * text->GroupAlpha() < 0.5f / 255) continue;
    const float scale = std::fabs(o->transform().lossyScale().y);
    nlohmann::json entry{
        {"name", o->name},  {"text", text->text},     {"lines", fit.lines},  {"fontPixels", fit.fontSize * scale},
        {"fits", fit.fits}, {"wrapped", fit.wrapped}, {"shrunk", fit.shrunk}};
    const Rect box = o->transform().WorldRect();
    AddPlacement(world, o, box, entry);
    entry["box"] = entry["rect"];
    // Where its lines are drawn: the widest line's width by the lines' height, placed
    // in the box by the alignment as the renderer places them.
    const float w = fit.width * scale,
                h = static_cast<float>(fit.lines.size()) * text->LineHeightAt(fit.fontSize) * scale;
    const float fraction[3] = {0, 0.5f, 1};
    const int column = static_cast<int>(text->alignment) % 3, row = static_cast<int>(text->alignment) / 3;
    const float x = box.x + (box.width - w) * fraction[column];
    const float y = row == 0 ? box.yMax() - h : (row == 1 ? box.center().y - h / 2 : box.y);
    entry["block"] = TopLeftRect(world, {x, y, w, h});
    out.push_back(std::move(entry));
  }
  for (Transform* k : o->transform().children()) CollectTexts(world, k->gameObject, out);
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

nlohmann::json Dump::Texts(World& world) {
  nlohmann::json out = nlohmann::json::array();
  for (GameObject* r : world.roots()) CollectTexts(world, r, out);
  return out;
}

nlohmann::json Dump::Build(World& world) {
  nlohmann::json d;
  d["screen"] = "home";
  d["tab"] = 0;
  d["createScreen"] = false;
  d["frame"] = world.time.frameCount;
  d["time"] = world.time.time;
  for (auto& [name, provider] : Providers()) provider(world, d);
  d["prefs"] = world.services.prefs ? world.services.prefs->Keys() : nlohmann::json::object();
  if (const PrefStore* prefs = world.services.prefs; prefs && prefs->Persistent()) {
    // Which of the values above are on disk: those of write `written` and before.
    const PrefStore::WriteProgress writes = prefs->Writes();
    d["store"] = {{"handed", writes.handed}, {"dirty", prefs->Dirty()}};
    if (writes.written >= 0) d["store"]["written"] = writes.written;
  }
  d["screenSize"] = {world.screen.width, world.screen.height};
  d["pixelRatio"] = world.screen.pixelRatio;
  const Rect& safe = world.screen.safeArea;
  d["safeArea"] = TopLeftRect(world, safe);
  d["mobile"] = world.application.isMobilePlatform;
  if (auto rss = ResidentBytes()) d["residentBytes"] = *rss;
  d["ui"] = ClickableUI(world);
  d["texts"] = Texts(world);
  auto lines = Log::Lines();
  size_t from = lines.size() > 200 ? lines.size() - 200 : 0;
  d["log"] = nlohmann::json::array();
  for (size_t i = from; i < lines.size(); ++i) d["log"].push_back(lines[i]);
  return d;
}

}  // namespace tesserae
