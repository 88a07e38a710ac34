#include "engine/assets.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/wav.h"

namespace tesserae {

namespace {
std::mutex rootMutex;
std::string rootOverride;

std::string ExecutableFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}
}  // namespace

std::string Assets::Root() {
  {
    std::lock_guard lock(rootMutex);
    if (!rootOverride.empty()) return rootOverride;
  }
  if (const char* env = std::getenv("TESSERAE_ASSETS"); env && *env) return env;
  std::string exeFolder = ExecutableFolder();
  return exeFolder.empty() ? std::string() : exeFolder + "/assets";
}

void Assets::SetRoot(std::string root) {
  std::lock_guard lock(rootMutex);
  rootOverride = std::move(root);
}

std::string Assets::SoundsFolder() {
  std::string root = Root();
  return root.empty() ? std::string() : root + "/sounds";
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
  WavResult result = Wav::LoadFile(folder + "/" + fileName);
  return result.clip;
}

}  // namespace tesserae
