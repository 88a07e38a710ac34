// tesserae-picgen: builds picture sources into the PNG pairs the game loads.
//
//   tesserae-picgen --out DIR [--list LIST.txt] [--catalogue NAME.json] [SOURCE.pic ...]
//
// Every source is read and checked before anything is written, so a bad source
// fails the build with "file:line: message" and leaves the last good output alone.
// Writes colorImage_<name>.png, grayImage_<name>.png and library.json into DIR, and
// with --catalogue a catalogue document whose image URLs start with "{base}", for the
// catalogue server to fill in with its own address.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data_folder.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "tools/picgen/picture_builder.h"
#include "tools/picgen/picture_source.h"

using namespace tesserae;
namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: tesserae-picgen --out DIR [--list LIST.txt] [--catalogue NAME.json] [SOURCE.pic ...]\n"
    "  --out DIR            where colorImage_<name>.png, grayImage_<name>.png and library.json go\n"
    "  --list LIST.txt      picture names in library order, one a line; NAME.pic is read from the\n"
    "                       list's folder, and every .pic file there must be listed\n"
    "  --catalogue NAME     also write a catalogue document NAME into DIR, image URLs under {base}\n";

struct Options {
  std::string out;
  std::string list;
  std::string catalogue;
  // Positional arguments; they are built after the listed pictures and so come last in
  // library.json.
  std::vector<std::string> sources;
};

// Reads the list file into source paths, checking it against the folder it sits in.
void ReadList(const std::string& listPath, std::vector<std::string>& sources, std::vector<SourceError>& errors) {
  std::ifstream in(listPath);
  if (!in) {
    errors.push_back({listPath, 0, "cannot read"});
    return;
  }
  const fs::path folder = fs::path(listPath).parent_path();
  // Maps each valid name to the line where it first appeared. A name is entered before its source
  // is looked for, so repeating one whose file is missing is still reported as a repeat.
  std::map<std::string, int> listed;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    // Trailing blanks and the '\r' of a CRLF file are already gone, so npos means a blank line. A
    // '#' counts as a comment only at the start; later in a line it is part of the name.
    if (start == std::string::npos || line[start] == '#') continue;
    const std::string name = line.substr(start);
    if (!PictureSource::IsValidName(name)) {
      errors.push_back({listPath, number, "'" + name + "' is not a picture name (A-Z a-z 0-9 _ -)"});
      continue;
    }
    if (auto [it, inserted] = listed.emplace(name, number); !inserted) {
      errors.push_back(
          {listPath, number, "'" + name + "' listed twice (first on line " + std::to_string(it->second) + ")"});
      continue;
    }
    const fs::path source = folder / (name + ".pic");
    if (!fs::is_regular_file(source)) {
      errors.push_back({listPath, number, "no source " + source.string() + " for '" + name + "'"});
      continue;
    }
    sources.push_back(source.string());
  }
  // A source nobody listed would silently never reach the game.
  std::error_code ec;
  std::vector<std::string> unlisted;
  // A bare "LIST.txt" has an empty parent path, which directory_iterator cannot open, so the
  // current folder is named explicitly.
  for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
    if (entry.path().extension() != ".pic") continue;
    if (!listed.count(entry.path().stem().string())) unlisted.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting keeps the error report the same from run to run.
  std::sort(unlisted.begin(), unlisted.end());
  for (const auto& path : unlisted) errors.push_back({path, 1, "not listed in " + listPath});
}

// Stops at the first failure and does not remove files already written. The JSON documents come
// after all the images, so a failed image save leaves an earlier library.json in place.
bool WriteOutputs(const Options& options, const std::vector<BuiltPicture>& pictures) {
  DataFolder out(options.out);
  if (!out.Ensure()) return false;
  // ordered_json keeps keys in insertion order, so the output follows the order written here. The
  // doubled braces make an object with one key, not an array.
  nlohmann::ordered_json manifest = {{"pictures", nlohmann::ordered_json::array()}};
  nlohmann::ordered_json catalogue = {{"items", nlohmann::ordered_json::array()}};
  for (const BuiltPicture& p : pictures) {
    const std::string colorFile = "colorImage_" + p.name + ".png";
    const std::string grayFile = "grayImage_" + p.name + ".png";
    if (!ImageCodec::SavePng(out.Root() + "/" + colorFile, p.color)) return false;
    if (!ImageCodec::SavePng(out.Root() + "/" + grayFile, p.gray)) return false;
    manifest["pictures"].push_back({{"name", p.name}, {"size", p.size}, {"colors", p.colors}, {"locked", p.locked}});
    catalogue["items"].push_back({{"itemName", p.name},
                                  {"colorImageUrl", "{base}/" + colorFile},
                                  {"grayImageUrl", "{base}/" + grayFile},
                                  {"videoToUnlock", p.locked}});
  }
  if (!out.WriteFile("library.json", manifest.dump(2) + "\n")) return false;
  if (!options.catalogue.empty() && !out.WriteFile(options.catalogue, catalogue.dump(2) + "\n")) return false;
  return true;
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 for source problems or a failed write, 0 for success or
// --help.
int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like, so "--out --list" names a folder "--list".
    // It advances the loop's own index, which keeps the value from being parsed again as an
    // option.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "tesserae-picgen: %s needs a value\n%s", a.c_str(), kUsage);
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--out") {
      if (!value(options.out)) return 2;
    } else if (a == "--list") {
      if (!value(options.list)) return 2;
    } else if (a == "--catalogue") {
      if (!value(options.catalogue)) return 2;
    } else if (a.starts_with("--")) {
      std::fprintf(stderr, "tesserae-picgen: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      // Just the "--" prefix marks an unknown option, so "-x" lands here as a source path.
      options.sources.push_back(a);
    }
  }
  if (options.out.empty() || (options.list.empty() && options.sources.empty())) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!options.catalogue.empty() && !DataFolder::IsPlainFileName(options.catalogue)) {
    std::fprintf(stderr, "tesserae-picgen: --catalogue takes a plain file name\n");
    return 2;
  }

  std::vector<SourceError> errors;
  std::vector<std::string> paths;
  if (!options.list.empty()) ReadList(options.list, paths, errors);
  paths.insert(paths.end(), options.sources.begin(), options.sources.end());

  std::vector<BuiltPicture> pictures;
  // Picture name to the path that first built it. A source that fails to build never claims its
  // name.
  std::map<std::string, std::string> seen;
  for (const std::string& path : paths) {
    // A failed source is skipped rather than ending the loop, so one run reports the problems of
    // all the sources.
    auto source = PictureSource::Load(path, errors);
    if (!source) continue;
    // Copied now because the source is moved into Build on the next line, yet the duplicate error
    // below still needs it.
    const int nameLine = source->nameLine;
    auto picture = PictureBuilder::Build(std::move(*source), errors);
    if (!picture) continue;
    // The name comes from inside the source, so two different files can both define "cat" and
    // would overwrite each other's colorImage_cat.png. A file both listed and given as an argument
    // is caught here too.
    if (auto [it, inserted] = seen.emplace(picture->name, path); !inserted) {
      errors.push_back({path, nameLine, "picture '" + picture->name + "' is also defined in " + it->second});
      continue;
    }
    pictures.push_back(std::move(*picture));
  }
  // Includes errors from ReadList, so a bad list line blocks the output even when every source
  // that was found builds well.
  if (!errors.empty()) {
    for (const SourceError& e : errors) Log::Error(e.ToString());
    Log::Error("tesserae-picgen: " + std::to_string(errors.size()) + " problem(s); nothing written");
    return 1;
  }
  if (!WriteOutputs(options, pictures)) return 1;
  Log::Info("tesserae-picgen: " + std::to_string(pictures.size()) + " picture(s) written to " + options.out);
  return 0;
}
