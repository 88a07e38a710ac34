/*
 * Turns the command-line words into a RunOptions, or into a message saying which option was wrong.
 * ParseRunOptions walks the words once from left to right; an option that takes a value also
 * consumes the word after it, and the two number parsers accept a value only when nothing is left
 * over. The first bad word ends the parse with no options set, so a caller gets a complete set or
 * none.
 */
#include "app/run_options.h"

#include <charconv>

namespace tesserae {

namespace {
// An overflow or an empty string sets `ec`, and from_chars skips no leading space or plus sign, so
// `+5` and `5x` both fail.
bool ParseLong(const std::string& s, long& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// Locale-free and strict: the whole string is the number.
bool ParseFloat(const std::string& s, float& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
}  // namespace

std::string RunUsage() {
  return "usage: tesserae [--headless] [--frames N] [--mobile] [--size WxH] [--data-dir DIR]\n"
         "                [--config FILE] [--script FILE] [--picture COLOR.png [GRAY.png]]\n"
         "                [--pixel-ratio R] [--font FILE.ttf] [--screenshot FILE.png] [--version]\n";
}

ParseResult ParseRunOptions(const std::vector<std::string>& args) {
  RunOptions o;
  auto fail = [](std::string e) { return ParseResult{std::nullopt, std::move(e)}; };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word whatever it looks like. Moving i forward here keeps the loop from
    // reading the value as an option of its own.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--mobile") {
      o.mobile = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--frames") {
      // 0 is accepted but a negative count is not, so the -1 for "until quit" comes only from the
      // default.
      if (!value(v) || !ParseLong(v, o.frames) || o.frames < 0) return fail("--frames needs a count of frames");
    } else if (a == "--data-dir") {
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--config") {
      if (!value(o.configFile)) return fail("--config needs a file");
    } else if (a == "--script") {
      if (!value(o.scriptFile)) return fail("--script needs a file");
    } else if (a == "--font") {
      if (!value(o.fontFile) || o.fontFile.empty()) return fail("--font needs a font file");
    } else if (a == "--screenshot") {
      if (!value(o.screenshotFile) || o.screenshotFile.empty()) return fail("--screenshot needs a PNG file");
    } else if (a == "--size") {
      long w = 0, h = 0;
      auto x = v.npos;
      // Splits at the first x: 800x600 gives 800 and 600, while 800x600x2 fails because `600x2`
      // isn't wholly a number.
      if (!value(v) || (x = v.find('x')) == v.npos || !ParseLong(v.substr(0, x), w) || !ParseLong(v.substr(x + 1), h) ||
          w < 64 || h < 64 || w > 16384 || h > 16384)
        return fail("--size needs WxH, each from 64 to 16384");
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
      o.sizeGiven = true;
    } else if (a == "--pixel-ratio") {
      float r = 0;
      // Written as a negated range so that NaN, which fails every comparison, is refused too.
      if (!value(v) || !ParseFloat(v, r) || !(r >= 0.5f && r <= 8))
        return fail("--pixel-ratio needs a number from 0.5 to 8");
      o.pixelRatio = r;
    } else if (a == "--picture") {
      if (!value(v)) return fail("--picture needs a colour PNG");
      o.picture.push_back(v);
      // The next word is the grey picture unless it starts with `--`.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.picture.push_back(args[++i]);
    } else {
      return fail("unknown option: " + a);
    }
  }
  return {o, {}};
}

}  // namespace tesserae
