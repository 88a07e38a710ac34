// soundgen OUT_DIR: writes the game's sounds (MainMusic1..3, ButtonDefault, Win) as
// 16-bit mono WAV files. The output is the same on every run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "engine/wav.h"
#include "tools/soundgen/songs.h"

using namespace tesserae;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  Log::SetEcho(true);
  const AudioClip clips[] = {soundgen::MainMusic(1), soundgen::MainMusic(2), soundgen::MainMusic(3),
                             soundgen::ButtonClick(), soundgen::WinJingle()};
  for (const AudioClip& clip : clips) {
    if (!Wav::SaveFile(dir + "/" + clip.name + ".wav", clip)) return 1;
    std::printf("soundgen: %s.wav, %.2f s\n", clip.name.c_str(), clip.length());
  }
  return 0;
}
