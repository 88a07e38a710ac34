/*
 * Turns the bytes of a sound file into mono 16-bit clips, using SDL_mixer to read the file and
 * SDL's converter to reshape the samples. Open borrows the mixer when one is already open and
 * otherwise opens a silent one, keeping its output format for later. Install then hands Decode to
 * Assets as a callback bound to this object, so the destructor withdraws it before closing a mixer
 * it owns.
 */
#include "platform/sdl/sdl_sound_decoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/assets.h"
#include "engine/log.h"

namespace tesserae {

std::unique_ptr<SdlSoundDecoder> SdlSoundDecoder::Open() {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  bool owns = false;
  if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
    // No device: a silent one, chosen over whatever $SDL_AUDIODRIVER names, since
    // that one just failed or is not wanted.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // The override is needed only while the subsystem starts; left in place, it would steer later
    // audio starts to the dummy driver too.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!started || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
      Log::Warning(std::string("Sounds cannot be decoded (") + SDL_GetError() + "); plain tones play instead");
      if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    owns = true;
    // The first query left all three at zero, and Decode needs the real format.
    Mix_QuerySpec(&frequency, &format, &channels);
  }
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
    Log::Warning(std::string("This SDL_mixer reads no Ogg Vorbis (") + Mix_GetError() + ")");
  return std::unique_ptr<SdlSoundDecoder>(new SdlSoundDecoder(owns, frequency, format, channels));
}

SdlSoundDecoder::SdlSoundDecoder(bool ownsMixer, int frequency, uint16_t format, int channels)
    : ownsMixer_(ownsMixer), frequency_(frequency), format_(format), channels_(channels) {}

SdlSoundDecoder::~SdlSoundDecoder() {
  if (installed_) Assets::SetSoundDecoder({});
  if (ownsMixer_) {
    Mix_Quit();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void SdlSoundDecoder::Install() {
  Assets::SetSoundDecoder(
      [this](std::span<const uint8_t> bytes, const std::string& name) { return Decode(bytes, name); });
  installed_ = true;
}

std::shared_ptr<AudioClip> SdlSoundDecoder::Decode(std::span<const uint8_t> bytes, const std::string& name) const {
  auto fail = [&](const std::string& reason) {
    Log::Error("Couldn't decode sound " + name + ": " + reason);
    return nullptr;
  };
  // SDL takes the size as an int, so anything larger is turned away before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return fail("no data, or too much");
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!source) return fail(SDL_GetError());
  // The 1 makes the mixer close `source`, even when loading fails.
  Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
  if (!chunk) return fail(Mix_GetError());
  // The chunk is in the mixer's format; the clip is mono 16-bit at the same rate.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, format_, static_cast<Uint8>(channels_), frequency_, AUDIO_S16SYS, 1, frequency_) < 0) {
    Mix_FreeChunk(chunk);
    return fail(SDL_GetError());
  }
  // The conversion runs in place, so the buffer must hold its largest intermediate size,
  // `len_mult` times the input.
  std::vector<uint8_t> pcm(static_cast<size_t>(chunk->alen) * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(pcm.data(), chunk->abuf, chunk->alen);
  cvt.len = static_cast<int>(chunk->alen);
  cvt.buf = pcm.data();
  Mix_FreeChunk(chunk);
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) return fail(SDL_GetError());
  // `len_cvt` is set only by a conversion that ran. 4000 bytes of 16-bit stereo become 2000 here,
  // so 1000 samples.
  const size_t length = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : static_cast<size_t>(cvt.len);
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = frequency_;
  clip->samples.resize(length / sizeof(int16_t));
  std::memcpy(clip->samples.data(), pcm.data(), clip->samples.size() * sizeof(int16_t));
  return clip;
}

}  // namespace tesserae
