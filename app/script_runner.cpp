/*
 * Reads a text script and plays it against a running world: commands become queued input events,
 * and frames are run so that the game can act on them. RunFile loads the text, Parse checks each
 * line against the table in ArgRules, and Run carries out the commands in order through Player.
 * Run converts arguments without checking them again, so it relies on commands that Parse has
 * accepted. Once a quit is requested, Player runs no more frames and Run starts no further
 * command.
 */
#include "app/script_runner.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/dump.h"
#include "board/key_bindings.h"
#include "engine/file_io.h"
#include "engine/file_picker.h"
#include "engine/game_object.h"
#include "engine/http_client.h"
#include "engine/image_codec.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "library/game_controller.h"
#include "services/export_progress.h"

namespace tesserae {

namespace {

// A number argument's accepted values. The bounds keep every run finite (a frame
// count or a wait of hours is a mistake, not a test) and every cast defined.
struct Range {
  // Both ends are included. `whole` refuses fractions as well, so 2.5 passes kSeconds but not
  // kFrames.
  double lo, hi;
  bool whole = false;
};

constexpr Range kPixel{-1e5, 1e5};         // screen pixels; off screen is allowed
constexpr Range kDistance{0, 1e5};         // pinch distances in pixels
constexpr Range kSeconds{0, 3600};         // game time
constexpr Range kGestureSeconds{0, 60};    // one drag or pinch
constexpr Range kFrames{0, 1e6, true};     // about 4.6 hours at 60 Hz
constexpr Range kTile{0, 1 << 16, true};   // picture pixels
constexpr Range kSettleSeconds{0, 600};    // wall clock
constexpr Range kWheelSteps{-1000, 1000};  // one wheel step a frame
// `waitfile` stops the run past this much wall clock: the file's writer has hung.
constexpr std::chrono::seconds kWaitFileCap{60};

// What a command takes: how many arguments, and the ranges of the leading numeric ones.
struct ArgRule {
  size_t minArgs, maxArgs;
  // May be longer than the arguments given: `settle` has one range but can come without an
  // argument, and Parse then checks only what is there.
  std::vector<Range> numbers;  // the leading arguments that must be numbers
};

// Built on the first call and shared after that. A new command needs an entry here and a branch in
// Run: without the entry Parse refuses it, and without the branch Run passes over it silently.
const std::map<std::string, ArgRule>& ArgRules() {
  static const std::map<std::string, ArgRule> rules = {
      {"wait", {1, 1, {kSeconds}}},
      {"frames", {1, 1, {kFrames}}},
      {"settle", {0, 1, {kSettleSeconds}}},
      {"tap", {2, 2, {kPixel, kPixel}}},
      {"down", {2, 2, {kPixel, kPixel}}},
      {"move", {2, 2, {kPixel, kPixel}}},
      {"up", {0, 0, {}}},
      {"drag", {5, 5, {kPixel, kPixel, kPixel, kPixel, kGestureSeconds}}},
      {"pinch", {5, 5, {kPixel, kPixel, kDistance, kDistance, kGestureSeconds}}},
      {"click", {1, 1, {}}},
      {"tile", {2, 2, {kTile, kTile}}},
      {"key", {1, 1, {}}},
      {"pause", {0, 0, {}}},
      {"resume", {0, 0, {}}},
      {"pick", {1, 1, {}}},
      {"screenshot", {1, 1, {}}},
      {"dump", {1, 1, {}}},
      {"quit", {0, 0, {}}},
      {"wheel", {3, 3, {kPixel, kPixel, kWheelSteps}}},
      {"waitfile", {1, 1, {}}},
  };
  return rules;
}

// Longer lines are refused, and error messages quote only the start of a word, so a
// stray binary file gives a readable error.
constexpr size_t kMaxLineBytes = 4096;
constexpr size_t kMaxQuotedBytes = 40;
constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;

std::string Quoted(const std::string& s) {
  std::string out;
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 text, don't compare as negative and
  // turn into `?`.
  for (unsigned char ch : s.substr(0, kMaxQuotedBytes)) out += ch < 0x20 || ch == 0x7F ? '?' : static_cast<char>(ch);
  return "'" + out + (s.size() > kMaxQuotedBytes ? "...'" : "'");
}

// For the limits in error messages. The stream's default precision of 6 would print 1000000 as
// 1e+06; ten digits keep it plain.
std::string Trim(double v) {
  std::ostringstream o;
  o.precision(10);
  o << v;
  return o.str();
}

// from_chars also reads `inf` and `nan`, hence the last test: a NaN would slip past both range
// comparisons in Parse.
bool ToNumber(const std::string& s, double& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// Ignores the result of the conversion because Parse has already accepted the argument. `at`
// throws if the command has no argument i.
double Num(const ScriptCommand& c, size_t i) {
  double v = 0;
  ToNumber(c.args.at(i), v);
  return v;
}

class Player {
 public:
  // The host's world must be set by now, and both must outlive the Player, which keeps references
  // to them.
  explicit Player(ScriptHost& h) : host_(h), world_(*h.world) {}

  // Looks for a quit before each frame, so a long wait ends with the frame in which the quit was
  // requested.
  void Frames(long n) {
    for (long i = 0; i < n && !world_.application.quitRequested; ++i) host_.runFrame();
  }
  // Rounds up, and gives at least one frame even for 0 seconds. At 60 frames a second 0.5 s is 30
  // frames; the 1e-6 taken off keeps a quotient that rounding has pushed just above 30 from
  // becoming 31.
  long FramesFor(double seconds) const {
    return std::max(1L, static_cast<long>(std::ceil(seconds / host_.step - 1e-6)));
  }
  // Scripts count y down from the top of the screen, while the world counts it up from the bottom:
  // at a height of 960, y = 100 becomes 860.
  Vec2 Screen(double x, double y) const {
    return {static_cast<float>(x), static_cast<float>(world_.screen.height - y)};
  }
  bool mobile() const { return world_.application.isMobilePlatform; }

  void Down(Vec2 p) {
    if (mobile()) {
      world_.input.QueueTouchDown(0, p);
    } else {
      // The button event carries no position, so the move has to be queued ahead of it for the
      // press to land at p.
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
  // Down and Up each run a frame, so the press and the release are never queued for the same one.
  void Tap(Vec2 p) {
    Down(p);
    Up();
  }

 private:
  ScriptHost& host_;
  World& world_;
};

// Searches depth first in sibling order: children are pushed in reverse so that the first is
// popped first. An inactive object hides its whole subtree, and among several matches the first
// one met wins. Objects without a rect are searched through but never returned.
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
    // Blank and comment lines give no command but still count, so a message carries the line
    // number an editor shows.
    ++line;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line) + ": " + why;
      return std::nullopt;
    };
    // Measured before the comment is cut off, so an overlong comment is refused as well.
    if (raw.size() > kMaxLineBytes)
      return fail("longer than " + std::to_string(kMaxLineBytes) + " bytes: " + Quoted(raw));
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = line;
    if (!(words >> c.name)) continue;
    // Words are split at white space with no quoting, so a file name in a script can't contain a
    // space.
    for (std::string w; words >> w;) c.args.push_back(w);
    auto it = ArgRules().find(c.name);
    if (it == ArgRules().end()) return fail("unknown command " + Quoted(c.name));
    const ArgRule& s = it->second;
    if (c.args.size() < s.minArgs || c.args.size() > s.maxArgs) {
      return fail("'" + c.name + "' takes " +
                  (s.minArgs == s.maxArgs ? std::to_string(s.minArgs)
                                          : std::to_string(s.minArgs) + " to " + std::to_string(s.maxArgs)) +
                  " argument(s)");
    }
    for (size_t i = 0; i < s.numbers.size() && i < c.args.size(); ++i) {
      const Range& r = s.numbers[i];
      double v;
      if (!ToNumber(c.args[i], v)) return fail(Quoted(c.args[i]) + " is not a number");
      if (v < r.lo || v > r.hi || (r.whole && v != std::floor(v)))
        return fail(Quoted(c.args[i]) + " is out of range for '" + c.name + "' (" + (r.whole ? "a whole number " : "") +
                    "from " + Trim(r.lo) + " to " + Trim(r.hi) + ")");
    }
    KeyCode key;
    bool shift;
    // Only the name's validity matters here; Run looks the key up again when it plays the command.
    if (c.name == "key" && !KeyBindings::KeyFromName(c.args[0], key, shift))
      return fail("unknown key " + Quoted(c.args[0]) +
                  " (escape, 0-9, tab, shift+tab, left, right, up, down, plus, minus, home, f, space, b, question)");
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
    // A quit that comes from the game itself also ends the script here, with status 0.
    if (world.application.quitRequested) break;
    const std::string& n = c.name;
    if (n == "wait") {
      player.Frames(player.FramesFor(Num(c, 0)));
    } else if (n == "frames") {
      player.Frames(static_cast<long>(Num(c, 0)));
    } else if (n == "settle") {
      // The cap is wall-clock time, 10 s by default. Reaching it is not an error: the script
      // simply goes on.
      double cap = c.args.empty() ? 10 : Num(c, 0);
      auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(cap);
      // Runs before the first look at `busy`, so that work which the last command starts only in
      // the next frame is waited for too.
      player.Frames(1);
      // A service or instance that doesn't exist counts as idle.
      auto busy = [&world] {
        return (world.services.http && world.services.http->InFlight() > 0) ||
               (ExportProgress::instance && ExportProgress::instance->runner().busy()) ||
               (GameController::instance && GameController::instance->cardPictures->busy());
      };
      while (busy() && std::chrono::steady_clock::now() < until) player.Frames(1);
      player.Frames(1);  // let the last callbacks' follow-ups run
    } else if (n == "waitfile") {
      // A test driving the window from outside (through the X server) says it is done;
      // the frames then go on from a known point, whatever the machine's load.
      const auto until = std::chrono::steady_clock::now() + kWaitFileCap;
      std::error_code ec;
      // The error_code overload doesn't throw: a failed lookup reads as "not there yet", and the
      // wait goes on until the cap.
      while (!std::filesystem::exists(c.args[0], ec) && !world.application.quitRequested) {
        if (std::chrono::steady_clock::now() >= until)
          return fail(c, "no " + c.args[0] + " after " + std::to_string(kWaitFileCap.count()) + " s");
        player.Frames(1);
      }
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
      // Counts from 1 because Down has already spent a frame at a. In the last step the factor is
      // exactly 1, which brings the pointer to b before the release. A drag of 0.5 s at 60 frames
      // a second is 30 moves, with one frame more at either end.
      for (long i = 1; i <= steps; ++i) player.Move(a + (b - a) * (static_cast<float>(i) / steps));
      player.Up();
    } else if (n == "pinch") {
      // The mouse path has a single pointer, so two fingers need touch input. Parse knows nothing
      // of the platform, which leaves the check to be made here.
      if (!player.mobile()) return fail(c, "pinch needs --mobile");
      Vec2 centre = player.Screen(Num(c, 0), Num(c, 1));
      float d1 = static_cast<float>(Num(c, 2)), d2 = static_cast<float>(Num(c, 3));
      long steps = player.FramesFor(Num(c, 4));
      // The fingers lie on a level line, half the distance to either side of the centre: 200 apart
      // around x = 300 puts them at 200 and 400. Both are queued before a frame runs, so they go
      // down together.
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
      // The tap goes to that point of the screen through ordinary input, not to the object
      // directly.
      player.Tap(o->transform().WorldRect().center());
    } else if (n == "tile") {
      auto p =
          host.tileLocator ? host.tileLocator(static_cast<int>(Num(c, 0)), static_cast<int>(Num(c, 1))) : std::nullopt;
      if (!p) return fail(c, "no board tile at " + c.args[0] + ", " + c.args[1]);
      // The locator already answers with the origin at the bottom left, so the point must not go
      // through Screen, which would flip it.
      player.Tap(*p);
    } else if (n == "wheel") {
      // The mouse there, then one wheel step a frame (negative: towards the player).
      world.input.QueueMouseMove(player.Screen(Num(c, 0), Num(c, 1)));
      player.Frames(1);
      const double steps = Num(c, 2);
      // Counts down in whole steps with the remainder last: -2.5 scrolls by -1, -1 and -0.5 over
      // three frames, and 0 only moves the mouse.
      for (double left = std::fabs(steps); left > 0; left -= 1) {
        const float step = static_cast<float>(std::min(1.0, left));
        world.input.QueueScroll({0, steps < 0 ? -step : step});
        player.Frames(1);
      }
    } else if (n == "key") {
      KeyCode key = KeyCode::Escape;
      bool shift = false;
      KeyBindings::KeyFromName(c.args[0], key, shift);
      // Shift goes down a frame before the key and comes up a frame after it, so it is held for
      // the whole of the key's press.
      if (shift) {
        world.input.QueueKey(KeyCode::Shift, true);
        player.Frames(1);
      }
      world.input.QueueKey(key, true);
      player.Frames(1);
      world.input.QueueKey(key, false);
      player.Frames(1);
      if (shift) {
        world.input.QueueKey(KeyCode::Shift, false);
        player.Frames(1);
      }
    } else if (n == "pause" || n == "resume") {
      world.SetPaused(n == "pause");
      player.Frames(1);
    } else if (n == "pick") {
      if (!world.services.filePicker) return fail(c, "this game has no file picker");
      world.services.filePicker->SetNextAnswer(c.args[0]);
    } else if (n == "screenshot") {
      // A host without the callback and a callback that returns null end in the same error.
      auto shot = host.screenshot ? host.screenshot() : nullptr;
      if (!shot) return fail(c, "this backend keeps no rendered frame");
      if (!ImageCodec::SavePng(c.args[0], *shot)) return fail(c, "couldn't write " + c.args[0]);
    } else if (n == "dump") {
      // Whole or not at all: whoever watches for the file never reads half of it.
      const std::string text = Dump::Build(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
      std::string why;
      const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
      if (!FileIo::WriteAtomically(c.args[0], std::span(bytes, text.size()), why))
        return fail(c, "couldn't write " + c.args[0] + ": " + why);
    } else if (n == "quit") {
      world.Quit();
      break;
    }
  }
  return 0;
}

int ScriptRunner::RunFile(ScriptHost& host, const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A folder opens as a stream that reads nothing, which would run as an empty script.
  if (!fs::is_regular_file(path, ec)) {
    error = "couldn't read script " + path + (fs::exists(path, ec) ? ": not a regular file" : ": no such file");
    return 2;
  }
  // When the size can't be read, file_size returns the largest uintmax_t, so that case is refused
  // here as well.
  if (fs::file_size(path, ec) > kMaxScriptBytes) {
    error = "couldn't read script " + path + ": larger than " + std::to_string(kMaxScriptBytes) + " bytes";
    return 2;
  }
  // Binary mode leaves the line ends as they are; a carriage return before a newline is white
  // space to Parse and drops out when the line is split into words.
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
