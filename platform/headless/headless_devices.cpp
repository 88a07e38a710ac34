/*
 * Keeps a table of voices stamped with the world's game time, and works out from that clock, when
 * asked, whether one still plays.
 */
#include "platform/headless/headless_devices.h"

#include "engine/world.h"

namespace tesserae {

VoiceId HeadlessAudio::Play(const std::shared_ptr<AudioClip>& clip, float volume, bool loop) {
  plays.push_back({clip ? clip->name : std::string(), volume, loop, world_.time.time});
  VoiceId id = next_++;
  voices_[id] = {clip, volume, loop, world_.time.time};
  return id;
}

void HeadlessAudio::Stop(VoiceId voice) {
  // Marked, not erased, so VolumeOf still answers for a stopped voice; an unknown id is ignored.
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.stopped = true;
}

void HeadlessAudio::SetVolume(VoiceId voice, float volume) {
  if (auto it = voices_.find(voice); it != voices_.end()) it->second.volume = volume;
}

bool HeadlessAudio::IsPlaying(VoiceId voice) const {
  auto it = voices_.find(voice);
  if (it == voices_.end() || it->second.stopped) return false;
  if (it->second.loop) return true;
  // Without a clip the length is 0, so such a voice plays only if looped.
  double length = it->second.clip ? it->second.clip->length() : 0;
  return world_.time.time - it->second.start < length;
}

float HeadlessAudio::VolumeOf(VoiceId voice) const {
  auto it = voices_.find(voice);
  return it == voices_.end() ? 0 : it->second.volume;
}

void HeadlessHaptics::Vibrate() { vibrations.push_back(world_.time.time); }

}  // namespace tesserae
