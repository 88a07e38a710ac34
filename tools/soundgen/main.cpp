// soundgen OUT_DIR: writes the game's sounds (MainMusic1..3, ButtonDefault, Win) as
// mono Ogg Vorbis files. The output is the same on every run.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/log.h"
#include "tools/soundgen/ogg_vorbis.h"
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
  for (const AudioClip& clip : soundgen::AllSounds()) {
    const std::string path = dir + "/" + clip.name + ".ogg";
    if (!soundgen::SaveOggVorbis(path, clip, soundgen::kQuality)) return 1;
    // Earlier builds wrote WAV files; an install must not carry them along.
    std::filesystem::remove(dir + "/" + clip.name + ".wav", ec);
    std::printf("soundgen: %s.ogg, %.2f s, %ju bytes\n", clip.name.c_str(), clip.length(),
                static_cast<uintmax_t>(std::filesystem::file_size(path, ec)));
  }
  return 0;
}
