/*
 * Builds the catalogue JSON from a folder of picture pairs, and separately puts the server's
 * address into a template text. FromFolder takes its entries from library.json through
 * FromManifest, and turns to FromFiles, which scans the directory, when that yields nothing. Both
 * sources pass a name through IsPictureName and then HasPair, so an entry that reaches the
 * document has an acceptable name and two files that resolved when it was checked. FillTemplate is
 * independent of the folder and works on text alone.
 */
#include "tools/catalogue-server/catalogue_document.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/log.h"

namespace tesserae {

namespace {

struct Entry {
  std::string name;
  bool locked = false;
};

// The game turns names into file names and preference keys; keep to the same
// characters the picture tool allows.
bool IsPictureName(std::string_view name) {
  // The length limit is inclusive: 64 characters pass and 65 fail. Slashes, dots and percent signs
  // are not in the set, so a name can be pasted into a path or a URL without changing its
  // structure or needing escapes.
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

bool HasPair(const ServedFolder& folder, const std::string& name) {
  return folder.Resolve("/colorImage_" + name + ".png").status == ServedFolder::Status::Ok &&
         folder.Resolve("/grayImage_" + name + ".png").status == ServedFolder::Status::Ok;
}

// Null means there is no usable manifest, while an empty list means a manifest whose entries were
// all skipped or that had none. FromFolder treats the two alike and scans the files, so lock flags
// are lost in both cases. Order and repeated names are kept as the manifest has them.
std::optional<std::vector<Entry>> FromManifest(const ServedFolder& folder) {
  auto lookup = folder.Resolve("/library.json");
  if (lookup.status != ServedFolder::Status::Ok) return std::nullopt;
  std::string error;
  auto text = ServedFolder::ReadWhole(lookup.path, error);
  if (!text) {
    Log::Warning("cannot read library.json (" + error + "); listing the picture files instead");
    return std::nullopt;
  }
  // The false argument turns parse exceptions off; malformed text comes back as a discarded value,
  // which the next test catches.
  const auto manifest = nlohmann::json::parse(*text, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object() || !manifest.contains("pictures") ||
      !manifest["pictures"].is_array()) {
    Log::Warning("library.json is not a picture list; listing the picture files instead");
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (const auto& picture : manifest["pictures"]) {
    if (!picture.is_object() || !picture.contains("name") || !picture["name"].is_string()) continue;
    Entry entry{picture["name"].get<std::string>(), false};
    if (picture.contains("locked") && picture["locked"].is_boolean()) entry.locked = picture["locked"].get<bool>();
    if (!IsPictureName(entry.name)) {
      Log::Warning("library.json: skipping picture name " + ServedFolder::Printable(entry.name));
      continue;
    }
    if (!HasPair(folder, entry.name)) {
      Log::Warning("library.json: skipping " + entry.name + ", its two PNG files are not both there");
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<Entry> FromFiles(const ServedFolder& folder) {
  constexpr std::string_view kPrefix = "colorImage_", kSuffix = ".png";
  std::vector<Entry> entries;
  std::error_code ec;
  for (const auto& file : std::filesystem::directory_iterator(folder.Root(), ec)) {
    const std::string fileName = file.path().filename().string();
    // Prefix and suffix take 11 and 4 characters, so a name of 15 or fewer has nothing between
    // them. "colorImage_cat.png" has 18, and the substr below takes 3 characters from index 11,
    // giving "cat".
    if (fileName.size() <= kPrefix.size() + kSuffix.size() || !fileName.starts_with(kPrefix) ||
        !fileName.ends_with(kSuffix)) {
      continue;
    }
    std::string name = fileName.substr(kPrefix.size(), fileName.size() - kPrefix.size() - kSuffix.size());
    if (IsPictureName(name) && HasPair(folder, name)) entries.push_back({std::move(name), false});
  }
  // Directory iteration has no defined order, so sorting keeps the document the same from run to
  // run. The comparison is by character code: "Zoo" comes before "ant".
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

std::optional<std::string> CatalogueDocument::FromFolder(const ServedFolder& folder, std::string_view base) {
  std::vector<Entry> entries = FromManifest(folder).value_or(std::vector<Entry>{});
  if (entries.empty()) entries = FromFiles(folder);
  if (entries.empty()) {
    Log::Error("no picture pairs (colorImage_NAME.png with grayImage_NAME.png) in " + folder.Root());
    return std::nullopt;
  }
  // The ordered variant keeps keys in the order they are inserted; the plain json type would sort
  // them.
  nlohmann::ordered_json document = {{"items", nlohmann::ordered_json::array()}};
  const std::string prefix(base);
  for (const Entry& e : entries) {
    document["items"].push_back({{"itemName", e.name},
                                 {"colorImageUrl", prefix + "/colorImage_" + e.name + ".png"},
                                 {"grayImageUrl", prefix + "/grayImage_" + e.name + ".png"},
                                 {"videoToUnlock", e.locked}});
  }
  return document.dump(2) + "\n";
}

std::string CatalogueDocument::FillTemplate(std::string_view text, std::string_view base) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (true) {
    const size_t at = text.find(kBasePlaceholder, pos);
    out.append(text.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
    if (at == std::string_view::npos) break;
    out.append(base);
    // Searching resumes after the placeholder in the input, so an inserted base is not scanned
    // again. For "{base}/a.png" the first pass appends nothing and then the base, pos becomes 6,
    // and the second pass appends "/a.png" and ends.
    pos = at + kBasePlaceholder.size();
  }
  return out;
}

}  // namespace tesserae
