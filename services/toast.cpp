#include "services/toast.h"

#include <algorithm>
#include <cmath>

#include "engine/animator.h"
#include "engine/font_metrics.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "services/timer.h"

namespace tesserae {

Toast* Toast::instance = nullptr;

Toast::~Toast() {
  if (instance == this) instance = nullptr;
}

void Toast::Awake() {
  // A copy on an object that is already being destroyed (a second app object) must
  // not take over from the live one.
  if (!gameObject()->destroyed()) instance = this;
  SetEnabled(false);
}

void Toast::Start() {
  // Children built after the component was added start hidden too.
  if (!isShowing) SetEnabled(false);
}

void Toast::OnDestroy() {
  if (instance == this) instance = nullptr;
}

Animator* Toast::animator() { return gameObject()->GetComponent<Animator>(); }

void Toast::ShowMessage(const std::string& msg, float time) {
  // A time that never runs out would hold up every later message.
  if (!std::isfinite(time) || time < 0) time = 0;
  queue.push_back({msg, time});
  ShowOldestToast();
}

void Toast::Say(const std::string& msg, float time) {
  if (instance)
    instance->ShowMessage(msg, time);
  else
    Log::Warning("no toast to show: " + msg);
}

void Toast::ShowOldestToast() {
  if (queue.empty() || isShowing) return;
  AToast next = std::move(queue.front());
  queue.pop_front();
  Show(next);
}

void Toast::Show(const AToast& aToast) {
  SetMessage(aToast.msg);
  SetEnabled(true);
  if (Animator* a = animator()) a->SetBool("show", true);
  Invoke([this] { Hide(); }, aToast.time);
  isShowing = true;
  shown_ = aToast.msg;
}

void Toast::SetMessage(const std::string& msg) {
  Text* text = messageTransform ? messageTransform->gameObject->GetComponent<Text>() : nullptr;
  if (!text) {
    Log::Warning("Toast has no message text; not shown: " + msg);
    return;
  }
  text->text = msg;
  message_ = msg;
  // The text's size is known once it has been laid out, so the box follows next frame.
  Timer::Schedule(this, 0, [this] { Layout(); });
}

std::string Toast::Wrap(const std::string& msg, float maxWidth, const std::function<float(std::string_view)>& width) {
  // Pieces end after a space or a '/', so a path breaks between its folders.
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : msg) {
    piece += c;
    if (c == ' ' || c == '/' || c == '\n') {
      pieces.push_back(std::move(piece));
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(std::move(piece));
  std::string out, line;
  auto endLine = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!out.empty()) out += '\n';
    out += line;
    line.clear();
  };
  for (std::string& p : pieces) {
    const bool forced = !p.empty() && p.back() == '\n';
    if (forced) p.pop_back();
    if (!line.empty() && width(line + p) > maxWidth) endLine();
    // A piece wider than a line on its own is cut where it must be (never inside a
    // UTF-8 sequence).
    while (width(p) > maxWidth && p.size() > 1) {
      size_t cut = p.size() - 1;
      while (cut > 1 && (width(p.substr(0, cut)) > maxWidth || (static_cast<unsigned char>(p[cut]) & 0xC0) == 0x80))
        --cut;
      line = p.substr(0, cut);
      endLine();
      p.erase(0, cut);
    }
    line += p;
    if (forced) endLine();
  }
  if (!line.empty() || out.empty()) endLine();
  return out;
}

void Toast::Layout() {
  laidOutScreen_ = world().screenChanges();
  Text* text = messageTransform ? messageTransform->gameObject->GetComponent<Text>() : nullptr;
  if (!text || !backgroundTransform) return;
  // Never wider than the screen, nor than a phone's width (so it stays clear of a side
  // palette): the message wraps to what is left.
  const Transform* area = backgroundTransform->parent();
  const float across = std::min(area ? area->rect().width : kMaxWidth, kMaxWidth + 2 * kScreenMargin);
  const float room = across - 2 * kScreenMargin - kBackgroundPadding;
  FontMetrics* metrics = world().services.fontMetrics;
  const float size = text->fontSize;
  text->text = Wrap(message_, std::max(room, size), [metrics, size](std::string_view s) {
    return metrics ? metrics->MeasureWidth(s, size) : FixedAdvanceWidth(s, size);
  });
  backgroundTransform->SetSizeWithCurrentAnchors(0, text->preferredWidth() + kBackgroundPadding);
  backgroundTransform->SetSizeWithCurrentAnchors(1, std::max(kMinHeight, text->preferredHeight() + kBackgroundPadding));
}

void Toast::Update() {
  if (isShowing && world().screenChanges() != laidOutScreen_) Layout();
}

void Toast::Hide() {
  if (Animator* a = animator()) a->SetBool("show", false);
  Invoke([this] { CompleteHiding(); }, kHideSeconds);
}

void Toast::CompleteHiding() {
  SetEnabled(false);
  isShowing = false;
  shown_.clear();
  ShowOldestToast();
}

void Toast::SetEnabled(bool enabled) {
  for (Transform* child : transform().children()) child->gameObject->SetActive(enabled);
}

}  // namespace tesserae
