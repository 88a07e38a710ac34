/*
 * Puts a picture or a file made by the game into the first folder that takes it, and tells the
 * player the outcome in a toast. CaptureAndShare and ShareFile pass a writer callback to
 * SaveSomewhere, which walks Folders() until one write succeeds. A caller that writes the data
 * itself first asks TemporaryPathFor for a path, fills that file, then hands the same path to
 * ShareWrittenFile, which renames it. Both routes clear lastSavedPath_ at the start and set it
 * once the file is in place, so an old path never outlives a failed share.
 */
#include "app/desktop_share_sheet.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/render_backend.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/toast.h"

namespace tesserae {

namespace fs = std::filesystem;

namespace {

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // strftime returns 0 when the text does not fit; with a four-digit year it is 15 characters,
  // well inside the buffer.
  if (std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0) return "0";
  return text;
}

// `stem` + `ext` in `folder`, or "-2", "-3"... before the extension when taken.
fs::path FreePath(const fs::path& folder, const std::string& stem, const std::string& ext = ".png") {
  fs::path path = folder / (stem + ext);
  std::error_code ec;
  // With "a.png" and "a-2.png" present this returns "a-3.png". The error_code overload of exists
  // answers false on a failure instead of throwing, and the limit on n ends the search at "-999".
  for (int n = 2; fs::exists(path, ec) && n < 1000; ++n) path = folder / (stem + "-" + std::to_string(n) + ext);
  return path;
}

}  // namespace

std::string DesktopShareSheet::ResolvePicturesFolder() {
  // A relative value is passed over, since it would depend on the working directory.
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && fs::path(xdg).is_absolute()) return xdg;
  if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
    return (fs::path(home) / "Pictures").string();
  return {};
}

void DesktopShareSheet::CaptureAndShare(const std::string& fileName, const std::string& /*message*/,
                                        const std::string& /*subject*/) {
  lastSavedPath_.clear();
  RenderBackend* renderer = world_.services.renderer;
  std::shared_ptr<Texture> frame = renderer ? renderer->ReadPixels() : nullptr;
  if (!frame || frame->empty()) {
    Log::Warning("Share: this backend keeps no drawn frame; nothing saved");
    Toast::Say("Couldn't save the picture", DesktopShareSheet::kToastSeconds);
    return;
  }
  const std::string stem = (DataFolder::IsPlainFileName(fileName) ? fileName : "screenshot") + "-" + Timestamp();
  // The frame can be captured by reference because SaveSomewhere calls the writer before it
  // returns and keeps no copy.
  SaveSomewhere(stem, ".png", [&frame](const std::string& path) { return ImageCodec::SavePng(path, *frame); });
}

bool DesktopShareSheet::ShareFile(const std::string& fileName, std::span<const uint8_t> bytes) {
  lastSavedPath_.clear();
  fs::path name(DataFolder::IsPlainFileName(fileName) ? fileName : "shared");
  // "album.zip" gives the stem "album-<time>" and the extension ".zip"; a name without an
  // extension is saved without one.
  const std::string stem = name.stem().string() + "-" + Timestamp();
  // Copying the span copies a pointer and a length, not the data, so the caller's bytes must stay
  // valid until this call returns.
  return SaveSomewhere(stem, name.extension().string(), [bytes](const std::string& path) {
    std::string error;
    if (FileIo::WriteAtomically(path, bytes, error)) return true;
    Log::Warning("Share: cannot write " + path + ": " + error);
    return false;
  });
}

std::vector<std::string> DesktopShareSheet::Folders() const {
  // The first entry may be empty when no pictures folder is known; the loops over this list skip
  // empty entries.
  std::vector<std::string> folders{picturesFolder.empty() ? ResolvePicturesFolder() : picturesFolder};
  if (world_.services.dataFolder) folders.push_back(world_.services.dataFolder->Root());
  return folders;
}

std::string DesktopShareSheet::TemporaryPathFor(const std::string& fileName) {
  const std::string name = DataFolder::IsPlainFileName(fileName) ? fileName : "shared";
  for (const std::string& folder : Folders()) {
    if (folder.empty()) continue;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      Log::Warning("Share: cannot use " + folder + ": " + ec.message());
      continue;
    }
    // The process id separates two running games, and the counter separates calls within one
    // sheet, so several temporary files can be open at once. Nothing is created here except the
    // folder.
    return (fs::path(folder) /
            ("." + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++temporaries_) + ".part"))
        .string();
  }
  return {};
}

bool DesktopShareSheet::ShareWrittenFile(const std::string& fileName, const std::string& temporaryPath) {
  lastSavedPath_.clear();
  fs::path name(DataFolder::IsPlainFileName(fileName) ? fileName : "shared");
  // The final file goes beside the temporary one, because a rename cannot move a file between file
  // systems.
  const fs::path folder = fs::path(temporaryPath).parent_path();
  const std::string path =
      FreePath(folder, name.stem().string() + "-" + Timestamp(), name.extension().string()).string();
  std::error_code ec;
  fs::rename(temporaryPath, path, ec);
  if (ec) {
    Log::Warning("Share: cannot move " + temporaryPath + " to " + path + ": " + ec.message());
    // This reuses ec, so the rename's message has to be logged first; a failure to remove is
    // ignored.
    fs::remove(temporaryPath, ec);
    Toast::Say("Couldn't save the picture", DesktopShareSheet::kToastSeconds);
    return false;
  }
  lastSavedPath_ = path;
  Log::Info("Share: saved the picture to " + path);
  Toast::Say("Saved to " + path, DesktopShareSheet::kToastSeconds);
  return true;
}

bool DesktopShareSheet::SaveSomewhere(const std::string& stem, const std::string& ext,
                                      const std::function<bool(const std::string&)>& save) {
  for (const std::string& folder : Folders()) {
    if (folder.empty()) continue;
    std::error_code ec;
    // An existing folder is no error but makes the return value false, so ec is tested instead.
    fs::create_directories(folder, ec);
    if (ec) {
      Log::Warning("Share: cannot use " + folder + ": " + ec.message());
      continue;
    }
    const std::string path = FreePath(folder, stem, ext).string();
    // A failed write moves on to the next folder, so a full or read-only pictures folder still
    // leaves the data folder to try.
    if (!save(path)) continue;  // logged by the writer
    lastSavedPath_ = path;
    Log::Info("Share: saved the picture to " + path);
    Toast::Say("Saved to " + path, DesktopShareSheet::kToastSeconds);
    return true;
  }
  Log::Warning("Share: no folder took the picture");
  Toast::Say("Couldn't save the picture", DesktopShareSheet::kToastSeconds);
  return false;
}

}  // namespace tesserae
