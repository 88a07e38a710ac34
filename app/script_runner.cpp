#include "app/script_runner.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "app/dump.h"
#include "engine/file_picker.h"
#include "engine/game_object.h"
#include "engine/http_client.h"
#include "engine/image_codec.h"
#include "engine/texture.h"
#include "engine/world.h"

namespace tesserae {

namespace {

struct Spec {
  size_t minArgs, maxArgs;
  int numbers;  // how many leading arguments must be numbers
};

const std::map<std::string, Spec>& Specs() {
  static const std::map<std::string, Spec> specs = {
      {"wait", {1, 1, 1}},  {"frames", {1, 1, 1}}, {"settle", {0, 1, 1}}, {"tap", {2, 2, 2}},
      {"down", {2, 2, 2}},  {"move", {2, 2, 2}},   {"up", {0, 0, 0}},     {"drag", {5, 5, 5}},
      {"pinch", {5, 5, 5}}, {"click", {1, 1, 0}},  {"tile", {2, 2, 2}},   {"key", {1, 1, 0}},
      {"pause", {0, 0, 0}}, {"resume", {0, 0, 0}}, {"pick", {1, 1, 0}},   {"screenshot", {1, 1, 0}},
      {"dump", {1, 1, 0}},  {"quit", {0, 0, 0}},   {"wheel", {3, 3, 3}},
  };
  return specs;
}

bool ToNumber(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

double Num(const ScriptCommand& c, size_t i) {
  double v = 0;
  ToNumber(c.args.at(i), v);
  return v;
}

class Player {
 public:
  explicit Player(ScriptHost& h) : host_(h), world_(*h.world) {}

  void Frames(long n) {
    for (long i = 0; i < n && !world_.application.quitRequested; ++i) host_.runFrame();
  }
  long FramesFor(double seconds) const {
    return std::max(1L, static_cast<long>(std::ceil(seconds / host_.step - 1e-6)));
  }
  Vec2 Screen(double x, double y) const {
    return {static_cast<float>(x), static_cast<float>(world_.screen.height - y)};
  }
  bool mobile() const { return world_.application.isMobilePlatform; }

  void Down(Vec2 p) {
    if (mobile()) {
      world_.input.QueueTouchDown(0, p);
    } else {
      world_.input.QueueMouseMove(p);
      world_.input.QueueMouseButton(0, true);
    }
    Frames(1);
  }
  void Move(Vec2 p) {
    if (mobile())
      world_.input.QueueTouchMove(0, p);
    else
      world_.input.QueueMouseMove(p);
    Frames(1);
  }
  void Up() {
    if (mobile())
      world_.input.QueueTouchUp(0);
    else
      world_.input.QueueMouseButton(0, false);
    Frames(1);
  }
  void Tap(Vec2 p) {
    Down(p);
    Up();
  }

 private:
  ScriptHost& host_;
  World& world_;
};

GameObject* FindActive(World& world, const std::string& name) {
  std::vector<GameObject*> stack(world.roots().rbegin(), world.roots().rend());
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    if (o->name == name && o->transform().isRect) return o;
    auto& kids = o->transform().children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject);
  }
  return nullptr;
}

}  // namespace

std::optional<std::vector<ScriptCommand>> ScriptRunner::Parse(const std::string& text, std::string& error) {
  std::vector<ScriptCommand> out;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  while (std::getline(in, raw)) {
    ++line;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = line;
    if (!(words >> c.name)) continue;
    for (std::string w; words >> w;) c.args.push_back(w);
    auto it = Specs().find(c.name);
    if (it == Specs().end()) {
      error = "line " + std::to_string(line) + ": unknown command '" + c.name + "'";
      return std::nullopt;
    }
    const Spec& s = it->second;
    if (c.args.size() < s.minArgs || c.args.size() > s.maxArgs) {
      error = "line " + std::to_string(line) + ": '" + c.name + "' takes " +
              (s.minArgs == s.maxArgs ? std::to_string(s.minArgs)
                                      : std::to_string(s.minArgs) + " to " + std::to_string(s.maxArgs)) +
              " argument(s)";
      return std::nullopt;
    }
    for (int i = 0; i < s.numbers && i < static_cast<int>(c.args.size()); ++i) {
      double v;
      if (!ToNumber(c.args[i], v)) {
        error = "line " + std::to_string(line) + ": '" + c.args[i] + "' is not a number";
        return std::nullopt;
      }
    }
    if (c.name == "key" && c.args[0] != "escape") {
      error = "line " + std::to_string(line) + ": unknown key '" + c.args[0] + "' (only escape)";
      return std::nullopt;
    }
    out.push_back(std::move(c));
  }
  return out;
}

int ScriptRunner::Run(ScriptHost& host, const std::vector<ScriptCommand>& commands, std::string& error) {
  World& world = *host.world;
  Player player(host);
  auto fail = [&](const ScriptCommand& c, const std::string& why) {
    error = "line " + std::to_string(c.line) + ": " + c.name + ": " + why;
    return 2;
  };
  for (const ScriptCommand& c : commands) {
    if (world.application.quitRequested) break;
    const std::string& n = c.name;
    if (n == "wait") {
      player.Frames(player.FramesFor(Num(c, 0)));
    } else if (n == "frames") {
      player.Frames(static_cast<long>(Num(c, 0)));
    } else if (n == "settle") {
      double cap = c.args.empty() ? 10 : Num(c, 0);
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap);
      player.Frames(1);
      while (world.services.http && world.services.http->InFlight() > 0 && std::chrono::steady_clock::now() < until)
        player.Frames(1);
      player.Frames(1);  // let the last callbacks' follow-ups run
    } else if (n == "tap") {
      player.Tap(player.Screen(Num(c, 0), Num(c, 1)));
    } else if (n == "down") {
      player.Down(player.Screen(Num(c, 0), Num(c, 1)));
    } else if (n == "move") {
      player.Move(player.Screen(Num(c, 0), Num(c, 1)));
    } else if (n == "up") {
      player.Up();
    } else if (n == "drag") {
      Vec2 a = player.Screen(Num(c, 0), Num(c, 1)), b = player.Screen(Num(c, 2), Num(c, 3));
      long steps = player.FramesFor(Num(c, 4));
      player.Down(a);
      for (long i = 1; i <= steps; ++i) player.Move(a + (b - a) * (static_cast<float>(i) / steps));
      player.Up();
    } else if (n == "pinch") {
      if (!player.mobile()) return fail(c, "pinch needs --mobile");
      Vec2 centre = player.Screen(Num(c, 0), Num(c, 1));
      float d1 = static_cast<float>(Num(c, 2)), d2 = static_cast<float>(Num(c, 3));
      long steps = player.FramesFor(Num(c, 4));
      world.input.QueueTouchDown(0, centre - Vec2{d1 / 2, 0});
      world.input.QueueTouchDown(1, centre + Vec2{d1 / 2, 0});
      player.Frames(1);
      for (long i = 1; i <= steps; ++i) {
        float d = d1 + (d2 - d1) * (static_cast<float>(i) / steps);
        world.input.QueueTouchMove(0, centre - Vec2{d / 2, 0});
        world.input.QueueTouchMove(1, centre + Vec2{d / 2, 0});
        player.Frames(1);
      }
      world.input.QueueTouchUp(1);
      world.input.QueueTouchUp(0);
      player.Frames(1);
    } else if (n == "click") {
      GameObject* o = FindActive(world, c.args[0]);
      if (!o) return fail(c, "no active UI object named '" + c.args[0] + "'");
      player.Tap(o->transform().WorldRect().center());
    } else if (n == "tile") {
      auto p =
          host.tileLocator ? host.tileLocator(static_cast<int>(Num(c, 0)), static_cast<int>(Num(c, 1))) : std::nullopt;
      if (!p) return fail(c, "no board tile at " + c.args[0] + ", " + c.args[1]);
      player.Tap(*p);
    } else if (n == "wheel") {
      // The mouse there, then one wheel step a frame (negative: towards the player).
      world.input.QueueMouseMove(player.Screen(Num(c, 0), Num(c, 1)));
      player.Frames(1);
      const double steps = Num(c, 2);
      for (double left = std::fabs(steps); left > 0; left -= 1) {
        const float step = static_cast<float>(std::min(1.0, left));
        world.input.QueueScroll({0, steps < 0 ? -step : step});
        player.Frames(1);
      }
    } else if (n == "key") {
      world.input.QueueKey(KeyCode::Escape, true);
      player.Frames(1);
      world.input.QueueKey(KeyCode::Escape, false);
      player.Frames(1);
    } else if (n == "pause" || n == "resume") {
      world.SetPaused(n == "pause");
      player.Frames(1);
    } else if (n == "pick") {
      if (!world.services.filePicker) return fail(c, "this game has no file picker");
      world.services.filePicker->SetNextAnswer(c.args[0]);
    } else if (n == "screenshot") {
      auto shot = host.screenshot ? host.screenshot() : nullptr;
      if (!shot) return fail(c, "this backend keeps no rendered frame");
      if (!ImageCodec::SavePng(c.args[0], *shot)) return fail(c, "couldn't write " + c.args[0]);
    } else if (n == "dump") {
      std::ofstream f(c.args[0], std::ios::binary | std::ios::trunc);
      if (!f) return fail(c, "couldn't write " + c.args[0]);
      f << Dump::Build(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
      if (!f) return fail(c, "couldn't write " + c.args[0]);
    } else if (n == "quit") {
      world.Quit();
      break;
    }
  }
  return 0;
}

int ScriptRunner::RunFile(ScriptHost& host, const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "couldn't read script " + path;
    return 2;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  auto commands = Parse(ss.str(), error);
  if (!commands) return 2;
  return Run(host, *commands, error);
}

}  // namespace tesserae
