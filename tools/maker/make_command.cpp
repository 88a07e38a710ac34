/*
 * Turns one photo into a colour and a grey PNG and, when asked, an entry in a catalogue file. Run
 * drives the work: Parse settles and checks the options, the puzzle is made and encoded in memory,
 * and CatalogueWith builds the new document, all before the output folder is created.
 * WriteAtomically then puts each result in place. The helpers report bad input by throwing a
 * Failure, which Run turns into a message and exit code 2.
 */
#include "tools/maker/make_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "create/create_manager.h"
#include "create/palette_builder.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace tesserae {

namespace fs = std::filesystem;

namespace {

// An empty string stands for "not given": Parse refuses an empty photo or outDir, fills name from
// the photo, and an empty catalogue means none is written.
struct Options {
  std::string photo, outDir, name, catalogue;
  int grid = MakeCommand::kDefaultGrid;
  PuzzleSettings settings{CreateStyle::Classic, PuzzleSettings{}.colours, DitherMode::None};
};

// True only when the whole text is a number that fits: "40" passes, while "40x", "+40", " 40" and
// "" fail. "40x" still leaves 40 in value, so a caller must not use value after false.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end;
}

// A picture name ends up in file names and in the catalogue: letters, digits, '-'
// and '_' only, so it can name no other path.
bool IsPictureName(const std::string& name) {
  // Plain ASCII ranges keep the answer independent of the locale, and refuse the bytes of an
  // accented UTF-8 letter.
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

struct Failure {
  std::string message;
};

// Reads left to right, so a repeated option replaces the earlier one, while a second photo is
// refused. Checks that depend on several options wait until after the loop, because --style may
// come after --colours.
Options Parse(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own step then goes past it. The value is taken as it
    // stands, even if it begins with '-'. The reference a still names the option after i has
    // moved, which the message relies on.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw Failure{a + " needs a value"};
      return args[++i];
    };
    if (a == "-o" || a == "--out") {
      o.outDir = value();
    } else if (a == "--grid") {
      const std::string& v = value();
      // The number goes straight into o.grid before its range is checked; that is harmless because
      // the throw discards o.
      if (!ParseInt(v, o.grid) || o.grid < MakeCommand::kMinGrid || o.grid > CreateManager::frameSize)
        throw Failure{"--grid must be a whole number from " + std::to_string(MakeCommand::kMinGrid) + " to " +
                      std::to_string(CreateManager::frameSize) + ", not '" + v + "'"};
    } else if (a == "--colours" || a == "--colors") {
      const std::string& v = value();
      if (!ParseInt(v, o.settings.colours) || o.settings.colours < PaletteBuilder::kMinColours ||
          o.settings.colours > PaletteBuilder::kMaxColours)
        throw Failure{"--colours must be a whole number from " + std::to_string(PaletteBuilder::kMinColours) + " to " +
                      std::to_string(PaletteBuilder::kMaxColours) + ", not '" + v + "'"};
    } else if (a == "--style") {
      const std::string& v = value();
      if (!PuzzleMaker::ParseStyle(v, o.settings.style)) throw Failure{"--style is classic or smooth, not '" + v + "'"};
    } else if (a == "--dither") {
      const std::string& v = value();
      if (!PuzzleMaker::ParseDither(v, o.settings.dither))
        throw Failure{"--dither is none, ordered or diffusion, not '" + v + "'"};
    } else if (a == "--name") {
      o.name = value();
    } else if (a == "--catalogue") {
      o.catalogue = value();
    } else if (!a.empty() && a[0] == '-') {
      throw Failure{"unknown option " + a};
    } else if (o.photo.empty()) {
      o.photo = a;
    } else {
      throw Failure{"one photo at a time: '" + a + "' is one too many"};
    }
  }
  if (o.photo.empty()) throw Failure{"no photo given"};
  if (o.outDir.empty()) throw Failure{"no output folder given (-o DIR)"};
  // Only the last extension goes: "cat.png" gives "cat", but "my.cat.png" gives "my.cat", whose
  // dot the next check refuses until --name is used.
  if (o.name.empty()) o.name = fs::path(o.photo).stem().string();
  if (!IsPictureName(o.name))
    throw Failure{"the picture name '" + o.name + "' may hold only letters, digits, '-' and '_' (use --name)"};
  // Dither can be judged by its value, so "--dither none" is accepted with classic. A colour count
  // equal to the default would look the same as none given, so the arguments themselves are
  // searched for that option.
  if (o.settings.style == CreateStyle::Classic &&
      (o.settings.dither != DitherMode::None || std::find(args.begin(), args.end(), "--colours") != args.end() ||
       std::find(args.begin(), args.end(), "--colors") != args.end()))
    throw Failure{"--colours and --dither are for --style smooth"};
  return o;
}

// Written beside, then renamed over: a reader never sees half a file.
void WriteAtomically(const fs::path& path, const std::string& bytes) {
  // The temporary file sits in the target's own folder, so the rename stays within one file
  // system.
  const fs::path temporary = path.string() + ".tmp";
  {
    // The inner block closes the file before it is renamed. The flush is checked because buffered
    // bytes may fail only when they are really written out.
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    if (!(f << bytes) || !f.flush()) throw Failure{"cannot write " + temporary.string()};
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    // Reusing ec drops any error from this clean-up; the failed rename is what gets reported.
    fs::remove(temporary, ec);
    throw Failure{"cannot write " + path.string()};
  }
}

// The catalogue with this picture's entry added or replaced, read and checked before
// anything is written.
nlohmann::ordered_json CatalogueWith(const Options& o, const fs::path& colorFile, const fs::path& grayFile) {
  // Paths are made absolute and compared as text, so "out/../pics" and "pics" count as the same
  // folder. Symlinks are not followed, and the pictures need not exist yet.
  const fs::path catalogue = fs::absolute(o.catalogue).lexically_normal();
  const fs::path root = catalogue.parent_path();
  auto url = [&](const fs::path& file) {
    const fs::path relative = fs::absolute(file).lexically_normal().lexically_relative(root);
    // With root /cat, /cat/pics/a.png becomes "pics/a.png" and is served as "{base}/pics/a.png";
    // /other/a.png becomes "../other/a.png" and is refused. An empty result means that no relative
    // path exists.
    if (relative.empty() || *relative.begin() == "..")
      throw Failure{"the pictures must be inside the catalogue's folder " + root.string()};
    return "{base}/" + relative.generic_string();
  };
  // A catalogue that does not exist yet starts with an empty list. The ordered type keeps an
  // existing document's keys in the order they were written.
  nlohmann::ordered_json document = {{"items", nlohmann::ordered_json::array()}};
  std::error_code ec;
  if (fs::exists(catalogue, ec)) {
    std::ifstream in(catalogue, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns off exceptions, so broken JSON, or an empty file, comes back as a
    // discarded value for the check below to refuse.
    document = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (!in || document.is_discarded() || !document.is_object() || !document.contains("items") ||
        !document["items"].is_array())
      throw Failure{o.catalogue + " is not a catalogue document ({\"items\": [...]})"};
  }
  // Both url calls can throw here, before any item is touched. The picture starts unlocked unless
  // an entry it replaces says otherwise.
  nlohmann::ordered_json entry = {{"itemName", o.name},
                                  {"colorImageUrl", url(colorFile)},
                                  {"grayImageUrl", url(grayFile)},
                                  {"videoToUnlock", false}};
  auto& items = document["items"];
  bool replaced = false;
  for (auto& item : items) {
    if (item.is_object() && item.contains("itemName") && item["itemName"] == o.name) {
      // Its lock stays as the author set it.
      if (item.contains("videoToUnlock")) entry["videoToUnlock"] = item["videoToUnlock"];
      // The whole entry is overwritten, so any further fields it had are lost. The loop goes on,
      // so other entries with the same name are replaced too.
      item = entry;
      replaced = true;
    }
  }
  if (!replaced) items.push_back(entry);
  return document;
}

}  // namespace

const char* MakeCommand::Usage() {
  return "usage: tesserae-make PHOTO -o DIR [--grid N] [--colours K] [--style classic|smooth]\n"
         "                     [--dither none|ordered|diffusion] [--name NAME] [--catalogue FILE]\n";
}

// The order matters: everything that can be refused is worked out first, so bad options, an
// unreadable photo or an unsuitable catalogue leave the disk unchanged.
int MakeCommand::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    const Options o = Parse(args);
    Log::SetEcho(false);
    // Cleared so that, if loading fails, the last captured line belongs to this photo and can
    // serve as the error message.
    Log::ClearCaptured();
    const std::shared_ptr<Texture> photo = CreateManager::LoadPngTexture(o.photo, -1);
    if (!photo) {
      const std::vector<std::string> lines = Log::Lines();
      throw Failure{lines.empty() ? "cannot read the photo " + o.photo : lines.back()};
    }
    const Puzzle puzzle = CreateManager::MakeFramed(photo, o.grid, o.settings);
    // An empty colour picture is how a photo that cannot be framed shows up here.
    if (puzzle.color.empty()) throw Failure{"no puzzle can be made of " + o.photo + " (too narrow to frame)"};
    const auto color = Texture::FromPixels(puzzle.width, puzzle.height, puzzle.color);
    const auto gray = Texture::FromPixels(puzzle.width, puzzle.height, puzzle.gray);
    const std::vector<uint8_t> colorPng = ImageCodec::EncodePng(*color), grayPng = ImageCodec::EncodePng(*gray);
    if (colorPng.empty() || grayPng.empty()) throw Failure{"PNG encoding failed"};

    const fs::path colorFile = fs::path(o.outDir) / ("colorImage_" + o.name + ".png");
    const fs::path grayFile = fs::path(o.outDir) / ("grayImage_" + o.name + ".png");
    // Built before the folder is created, so a refused catalogue leaves nothing behind. Without
    // --catalogue it is a null value that is never written.
    const nlohmann::ordered_json catalogue =
        o.catalogue.empty() ? nlohmann::ordered_json() : CatalogueWith(o, colorFile, grayFile);
    std::error_code ec;
    fs::create_directories(o.outDir, ec);
    // The error from creating the folder is not consulted; what counts is whether a folder is
    // there now, whether new or old.
    if (!fs::is_directory(o.outDir, ec)) throw Failure{"cannot make the output folder " + o.outDir};
    WriteAtomically(colorFile, std::string(colorPng.begin(), colorPng.end()));
    WriteAtomically(grayFile, std::string(grayPng.begin(), grayPng.end()));
    // Written last, so the pictures are already in place when the catalogue starts to name them.
    if (!o.catalogue.empty()) WriteAtomically(o.catalogue, catalogue.dump(2) + "\n");

    const PuzzleStats& s = puzzle.stats;
    out << o.name << ": " << puzzle.width << " x " << puzzle.height << ", " << s.tiles << " tiles, " << s.colours
        << " colours, " << s.isolatedTiles << " isolated tiles, painting time "
        << PuzzleMaker::DescribeTime(s.paintSeconds);
    // Only smooth takes --colours, so only there is a recommended count of use.
    if (o.settings.style == CreateStyle::Smooth) {
      out << ", " << s.recommendedColours << " colours recommended";
      if (s.pixelArt) out << ", pixel art on its own grid";
    }
    out << "\n";
    return 0;
  } catch (const Failure& f) {
    err << "tesserae-make: " << f.message << "\n" << Usage();
    return 2;
  }
}

}  // namespace tesserae
