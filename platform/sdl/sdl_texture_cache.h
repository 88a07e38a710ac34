// Renderer copies of engine textures for one SDL renderer.
//
// Implements:
//   - upload on first use and again whenever the texture's version changes: only the
//     changed rectangle when the copies were current before (a paint sends one texel)
//   - rows as the engine keeps them, bottom row first, sent from the texture itself with
//     no copy on the way (SdlRenderer samples them with v turned over)
//   - parts of a big texture held on their own (DrawCommand::part), each made when
//     first drawn, at most kPartBytesPerFrame of new parts a frame (at least one), kept
//     current with their texture in the frame it changes, the least recently drawn
//     dropped past kPartBytesKept, their SDL textures reused
//   - point or linear sampling from the texture's filterMode
//   - alpha blending
//   - eviction of copies not drawn for 300 frames
// Lacks:
//   - mipmaps
//   - whole textures over the renderer's size limit: logged once each, then drawn as nothing
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/draw_list.h"
#include "engine/texture.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tesserae {

class SdlTextureCache {
 public:
  // `partBytesKept`: parts held past this many bytes are dropped at the end of a frame.
  explicit SdlTextureCache(SDL_Renderer* renderer, size_t partBytesKept = kPartBytesKept);
  ~SdlTextureCache();
  SdlTextureCache(const SdlTextureCache&) = delete;
  SdlTextureCache& operator=(const SdlTextureCache&) = delete;

  // The renderer's copy of the whole texture, current as of now; null when it cannot
  // be made.
  SDL_Texture* Get(const Texture& texture);
  // The renderer's copy of texels `part` of the texture (y up, bottom row first like
  // the engine's), current as of now; null when it cannot be made, or when it is not
  // held yet and this frame's sends of new parts are spent (see Deferred).
  SDL_Texture* GetPart(const Texture& texture, Texture::Region part);
  // What a tile command samples instead of its texture's texels: those of `texture`
  // (the command's own, the level above it, or its stand-in) held for `region` of it,
  // a texel of it 2^shift of the command's texture a side.
  struct Sampled {
    const Texture* texture = nullptr;
    Texture::Region region;
    int shift = 0;
  };
  // The copy a draw command samples: its texture's, or for a tile (DrawCommand::part)
  // its part's; while the part waits for a later frame, the level above's tile over it
  // when held, else the stand-in's. `*sampled` says which for a tile. Null: none.
  SDL_Texture* For(const DrawCommand& cmd, Sampled* sampled);
  // Parts asked for this frame and not sent: the next frame should be drawn.
  int Deferred() const { return deferred_; }
  // Off: new parts are sent whatever they cost (a frame read back shows all of it).
  void SetPartBound(bool bounded) { bounded_ = bounded; }
  // Call once a frame; drops copies unused for kIdleFrames, and parts past the bound.
  void EndFrame();
  size_t size() const { return sources_.size(); }
  // Uploads so far: whole textures, changed rectangles only, and new parts.
  long fullUploads() const { return fullUploads_; }
  long partialUploads() const { return partialUploads_; }
  long partUploads() const { return partUploads_; }
  // Bytes of parts held now, and the most sent as new parts in one frame so far.
  size_t partBytes() const { return partBytes_; }
  size_t largestFramePartBytes() const { return largestFramePartBytes_; }

  static constexpr long kIdleFrames = 300;
  static constexpr size_t kPartBytesPerFrame = size_t{256} << 10;
  static constexpr size_t kPartBytesKept = size_t{48} << 20;

 private:
  struct Copy {
    SDL_Texture* texture = nullptr;
    Texture::Region part;  // the whole texture when empty
    int scaleMode = -1;
    long lastUsed = 0;
  };
  // A texture's copies: the whole, parts, or both, sent the same changes together.
  struct Source {
    uint64_t version = 0;  // the pixels every copy holds
    int width = 0, height = 0;
    bool refused = false;  // too big to hold whole; logged
    Copy whole;
    std::vector<Copy> parts;
  };
  // Brings every copy of `s` to the texture's version.
  void Sync(Source& s, const Texture& texture);
  void Send(SDL_Texture* to, Texture::Region part, const Texture& texture, Texture::Region r);
  SDL_Texture* Prepare(Copy& c, const Texture& texture);
  // The held copy of exactly `part`, brought current; null when not held.
  SDL_Texture* Held(const Texture& texture, Texture::Region part);
  SDL_Texture* NewTexture(int width, int height);
  void Release(SDL_Texture* texture, bool part);
  void DropParts(Source& s);
  void DropLeastRecentParts();

  SDL_Renderer* renderer_;
  std::unordered_map<const Texture*, Source> sources_;
  std::vector<SDL_Texture*> spare_;  // parts' textures let go, kTileTexels a side, for the next
  long frame_ = 0;
  long fullUploads_ = 0, partialUploads_ = 0, partUploads_ = 0;
  size_t partBytes_ = 0, framePartBytes_ = 0, largestFramePartBytes_ = 0;
  int deferred_ = 0;
  bool bounded_ = true;
  int maxWidth_ = 0, maxHeight_ = 0;
  size_t partBytesKept_;
};

}  // namespace tesserae
