// Renderer copies of engine textures for one SDL renderer.
//
// Implements:
//   - upload on first use and again whenever the texture's version changes: only the
//     changed rectangle when the copy was current before (a paint sends one texel)
//   - rows as the engine keeps them, bottom row first, sent from the texture itself with
//     no copy on the way (SdlRenderer samples them with v turned over)
//   - point or linear sampling from the texture's filterMode
//   - alpha blending
//   - eviction of copies not drawn for 300 frames
// Lacks:
//   - mipmaps
//   - textures over the renderer's size limit: logged once each, then drawn as nothing
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace tesserae {

class Texture;

class SdlTextureCache {
 public:
  explicit SdlTextureCache(SDL_Renderer* renderer);
  ~SdlTextureCache();
  SdlTextureCache(const SdlTextureCache&) = delete;
  SdlTextureCache& operator=(const SdlTextureCache&) = delete;

  // The renderer's copy, current as of now; null when it cannot be made.
  SDL_Texture* Get(const Texture& texture);
  // Call once a frame; drops copies unused for kIdleFrames.
  void EndFrame();
  size_t size() const { return entries_.size(); }
  // Uploads so far: whole textures, and changed rectangles only.
  long fullUploads() const { return fullUploads_; }
  long partialUploads() const { return partialUploads_; }

  static constexpr long kIdleFrames = 300;

 private:
  struct Entry {
    SDL_Texture* texture = nullptr;
    uint64_t version = 0;
    int width = 0, height = 0;
    int scaleMode = -1;
    long lastUsed = 0;
    bool refused = false;
    bool uploaded = false;  // the copy holds the texture's pixels as of `version`
  };
  SDL_Renderer* renderer_;
  std::unordered_map<const Texture*, Entry> entries_;
  long frame_ = 0;
  long fullUploads_ = 0, partialUploads_ = 0;
  int maxWidth_ = 0, maxHeight_ = 0;
};

}  // namespace tesserae
