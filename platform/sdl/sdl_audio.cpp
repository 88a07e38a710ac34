// Sound through SDL_mixer: a voice is a mixer channel playing a chunk made from an
// AudioClip's PCM, converted once to the device's format and cached while the clip lives.
//
// Implements:
//   - play once or looped
//   - stop
//   - per-voice volume
//   - playing state
//   - as many voices as asked for: channels are added, up to 64
// Lacks:
//   - pitch and pan
//   - pause and resume
//   - streaming: clips are decoded PCM in memory
//   - effects
//   - a device when none opens: Open() logs one warning and the caller goes silent

#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/log.h"

namespace tesserae {

struct SdlAudio::Converted {
  std::weak_ptr<AudioClip> clip;
  size_t sampleCount = 0;
  std::vector<uint8_t> pcm;  // the device's format
  Mix_Chunk chunk{};
};

std::unique_ptr<SdlAudio> SdlAudio::Open() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("No audio device (") + SDL_GetError() + "); sound is silent");
    return nullptr;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    Log::Warning(std::string("No audio device (") + Mix_GetError() + "); sound is silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&frequency, &format, &channels);
  return std::unique_ptr<SdlAudio>(new SdlAudio(frequency, format, channels));
}

SdlAudio::SdlAudio(int frequency, uint16_t format, int channels)
    : frequency_(frequency), format_(format), channels_(channels) {
  const int n = Mix_AllocateChannels(16);
  channelVoice_.assign(static_cast<size_t>(n), 0);
  channelClip_.resize(static_cast<size_t>(n));
}

SdlAudio::~SdlAudio() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudio::Converted* SdlAudio::ChunkFor(const std::shared_ptr<AudioClip>& clip) {
  auto& slot = clips_[clip.get()];
  // Same address, same owner and same length: the same clip as last time.
  if (slot && !slot->clip.owner_before(clip) && !clip.owner_before(slot->clip) &&
      slot->sampleCount == clip->samples.size())
    return slot.get();
  if (slot) {
    // An old clip at a reused address, or one whose samples changed: nothing may
    // still play the old buffer.
    for (size_t c = 0; c < channelClip_.size(); ++c)
      if (channelClip_[c].get() == clip.get()) {
        Mix_HaltChannel(static_cast<int>(c));
        channelVoice_[c] = 0;
        channelClip_[c].reset();
      }
  }
  auto converted = std::make_unique<Converted>();
  converted->clip = clip;
  converted->sampleCount = clip->samples.size();
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, clip->sampleRate, format_, static_cast<Uint8>(channels_), frequency_) <
      0) {
    Log::Error("Couldn't convert sound " + clip->name + ": " + SDL_GetError());
    slot.reset();
    clips_.erase(clip.get());
    return nullptr;
  }
  const size_t bytes = clip->samples.size() * sizeof(int16_t);
  cvt.len = static_cast<int>(bytes);
  converted->pcm.resize(bytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
  std::memcpy(converted->pcm.data(), clip->samples.data(), bytes);
  cvt.buf = converted->pcm.data();
  if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
    Log::Error("Couldn't convert sound " + clip->name + ": " + SDL_GetError());
    clips_.erase(clip.get());
    return nullptr;
  }
  converted->pcm.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : bytes);
  converted->chunk.allocated = 0;  // the buffer is ours
  converted->chunk.abuf = converted->pcm.data();
  converted->chunk.alen = static_cast<Uint32>(converted->pcm.size());
  converted->chunk.volume = MIX_MAX_VOLUME;
  slot = std::move(converted);
  return slot.get();
}

void SdlAudio::PruneClips() {
  // A playing clip is held by its channel, so an expired one is never playing.
  std::erase_if(clips_, [](const auto& kv) { return kv.second->clip.expired(); });
}

VoiceId SdlAudio::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
  const VoiceId id = nextVoice_++;
  if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return id;
  // Finished channels let go of their clips, then clips nobody holds are dropped.
  for (size_t c = 0; c < channelClip_.size(); ++c)
    if (channelClip_[c] && !Mix_Playing(static_cast<int>(c))) {
      channelClip_[c].reset();
      channelVoice_[c] = 0;
    }
  PruneClips();
  Converted* converted = ChunkFor(clip);
  if (!converted) return id;
  int channel = Mix_PlayChannel(-1, &converted->chunk, loop ? -1 : 0);
  if (channel < 0 && static_cast<int>(channelVoice_.size()) < kMaxChannels) {
    const int n = Mix_AllocateChannels(std::min(kMaxChannels, static_cast<int>(channelVoice_.size()) * 2));
    channelVoice_.resize(static_cast<size_t>(n), 0);
    channelClip_.resize(static_cast<size_t>(n));
    channel = Mix_PlayChannel(-1, &converted->chunk, loop ? -1 : 0);
  }
  if (channel < 0 || channel >= static_cast<int>(channelVoice_.size())) {
    Log::Warning("Sound " + clip->name + " not played: every voice is busy");
    return id;
  }
  Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
  channelVoice_[static_cast<size_t>(channel)] = id;
  channelClip_[static_cast<size_t>(channel)] = clip;
  return id;
}

int SdlAudio::ChannelOf(VoiceId voice) const {
  if (voice == 0) return -1;
  for (size_t c = 0; c < channelVoice_.size(); ++c)
    if (channelVoice_[c] == voice) return static_cast<int>(c);
  return -1;
}

void SdlAudio::Stop(VoiceId voice) {
  const int c = ChannelOf(voice);
  if (c < 0) return;
  Mix_HaltChannel(c);
  channelVoice_[static_cast<size_t>(c)] = 0;
  channelClip_[static_cast<size_t>(c)].reset();
}

void SdlAudio::SetVolume(VoiceId voice, float volume) {
  const int c = ChannelOf(voice);
  if (c >= 0) Mix_Volume(c, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

bool SdlAudio::IsPlaying(VoiceId voice) const {
  const int c = ChannelOf(voice);
  return c >= 0 && Mix_Playing(c) != 0;
}

}  // namespace tesserae
