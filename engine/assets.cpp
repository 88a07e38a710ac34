/*
 * Finds the folder that holds the game's sounds and fonts, and turns plain names into paths or
 * loaded clips under it. The root is worked out afresh on each call, and the lookups give an empty
 * path, false or null when there is none. The root override and the sound decoder are shared state
 * under one mutex, held just long enough to copy or replace them.
 */
#include "engine/assets.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/log.h"
#include "engine/wav.h"

#ifndef TESSERAE_INSTALLED_ASSETS
#define TESSERAE_INSTALLED_ASSETS "../share/tesserae"
#endif

namespace tesserae {

namespace {
std::mutex rootMutex;
std::string rootOverride;
Assets::SoundDecoder soundDecoder;

// Larger than any of the game's tracks by far.
constexpr uint64_t kMaxSoundFileBytes = 64ull << 20;

namespace fs = std::filesystem;

fs::path ExecutableFolder() {
  std::error_code ec;
  // The link names the running binary, so the result doesn't depend on the working directory. A
  // failed read gives an empty path, which ends the search in Root.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

bool IsFolder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}
}  // namespace

std::string Assets::Root() {
  {
    std::lock_guard lock(rootMutex);
    if (!rootOverride.empty()) return rootOverride;
  }
  // The override and this variable are returned without a look at the disk, so a wrong path here
  // is not passed over for a later candidate. A variable set to nothing counts as unset.
  if (const char* env = std::getenv("TESSERAE_ASSETS"); env && *env) return env;
  const fs::path exeFolder = ExecutableFolder();
  if (exeFolder.empty()) return {};
  if (IsFolder(exeFolder / "assets")) return (exeFolder / "assets").string();
  // A relative value is folded as text: from /usr/bin the default gives /usr/share/tesserae. An
  // absolute one replaces exeFolder, as the path operator does.
  const fs::path installed = (exeFolder / TESSERAE_INSTALLED_ASSETS).lexically_normal();
  if (IsFolder(installed)) return installed.string();
  return {};
}

void Assets::SetRoot(std::string root) {
  std::lock_guard lock(rootMutex);
  // An empty root brings the search back.
  rootOverride = std::move(root);
}

std::string Assets::SoundsFolder() {
  std::string root = Root();
  return root.empty() ? std::string() : root + "/sounds";
}

std::string Assets::FontFile(std::string_view fileName) {
  const std::string root = Root();
  if (root.empty() || !DataFolder::IsPlainFileName(fileName)) return {};
  const std::string path = root + "/fonts/" + std::string(fileName);
  std::error_code ec;
  return fs::is_regular_file(path, ec) ? path : std::string();
}

void Assets::SetSoundDecoder(SoundDecoder decoder) {
  std::lock_guard lock(rootMutex);
  soundDecoder = std::move(decoder);
}

bool Assets::HasSound(std::string_view name) {
  const std::string folder = SoundsFolder();
  if (folder.empty() || name.empty() || !DataFolder::IsPlainFileName(std::string(name) + ".ogg")) return false;
  std::error_code ec;
  return fs::exists(folder + "/" + std::string(name) + ".ogg", ec) ||
         fs::exists(folder + "/" + std::string(name) + ".wav", ec);
}

std::shared_ptr<AudioClip> Assets::LoadSound(std::string_view name) {
  const std::string fileName = std::string(name) + ".wav";
  if (name.empty() || !DataFolder::IsPlainFileName(fileName)) {
    Log::Error("Couldn't load sound: \"" + std::string(name) + "\" is not a plain name");
    return nullptr;
  }
  const std::string folder = SoundsFolder();
  if (folder.empty()) {
    Log::Error("Couldn't load sound " + std::string(name) + ": no assets folder (set TESSERAE_ASSETS)");
    return nullptr;
  }
  const std::string compressed = folder + "/" + std::string(name) + ".ogg";
  SoundDecoder decoder;
  {
    // Locked only after SoundsFolder has returned, since Root takes the same non-recursive mutex.
    // The copy lets decoding run unlocked, even if the decoder is replaced meanwhile.
    std::lock_guard lock(rootMutex);
    decoder = soundDecoder;
  }
  std::error_code ec;
  // The .ogg wins over a .wav of the same name, and once it exists a failure returns null without
  // trying the .wav.
  if (fs::exists(compressed, ec)) {
    if (!decoder) {
      Log::Error("Couldn't load sound " + compressed + ": nothing here decodes Ogg Vorbis");
      return nullptr;
    }
    std::string error;
    const auto bytes = FileIo::ReadAll(compressed, kMaxSoundFileBytes, error);
    if (!bytes) {
      Log::Error("Couldn't read sound: " + compressed + ": " + error);
      return nullptr;
    }
    return decoder(*bytes, std::string(name));
  }
  WavResult result = Wav::LoadFile(folder + "/" + fileName);
  return result.clip;
}

}  // namespace tesserae
