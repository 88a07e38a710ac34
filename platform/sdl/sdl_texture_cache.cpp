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

#include "platform/sdl/sdl_texture_cache.h"

#include <SDL.h>

#include <string>

#include "engine/log.h"
#include "engine/texture.h"

namespace tesserae {

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer) : renderer_(renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    maxWidth_ = info.max_texture_width;
    maxHeight_ = info.max_texture_height;
  }
}

SdlTextureCache::~SdlTextureCache() {
  for (auto& [key, e] : entries_)
    if (e.texture) SDL_DestroyTexture(e.texture);
}

SDL_Texture* SdlTextureCache::Get(const Texture& texture) {
  if (texture.empty()) return nullptr;
  Entry& e = entries_[&texture];
  e.lastUsed = frame_;
  const int w = texture.width(), h = texture.height();
  if (e.version != texture.version() || !e.texture) {
    if ((maxWidth_ > 0 && w > maxWidth_) || (maxHeight_ > 0 && h > maxHeight_)) {
      if (!e.refused)
        Log::Warning("Texture of " + std::to_string(w) + " x " + std::to_string(h) +
                     " is larger than the renderer takes; not drawn");
      e.refused = true;
      e.version = texture.version();
      return nullptr;
    }
    if (e.texture && (e.width != w || e.height != h)) {
      SDL_DestroyTexture(e.texture);
      e.texture = nullptr;
    }
    if (!e.texture) {
      e.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
      if (!e.texture) {
        Log::Error(std::string("Couldn't create a texture: ") + SDL_GetError());
        entries_.erase(&texture);
        return nullptr;
      }
      SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
      e.width = w;
      e.height = h;
      e.scaleMode = -1;
      e.uploaded = false;
    }
    // The renderer's copy keeps the engine's rows as they are, bottom row first (the
    // renderer turns v over to draw it): what changed goes straight from the texture,
    // with no copy of it made on the way. A copy that was current when the texture was
    // last marked clean needs only what changed since.
    const bool current = e.version == texture.cleanVersion() && e.uploaded;
    const Texture::Region r = current ? texture.dirtyRegion() : Texture::Region{0, 0, w, h};
    if (!r.empty()) {
      const size_t stride = static_cast<size_t>(w) * 4;
      const auto* src = reinterpret_cast<const uint8_t*>(texture.GetPixels32().data());
      const SDL_Rect area{r.x, r.y, r.width, r.height};
      SDL_UpdateTexture(e.texture, &area,
                        src + stride * static_cast<size_t>(r.y) + size_t{4} * static_cast<size_t>(r.x),
                        static_cast<int>(stride));
      ++(current ? partialUploads_ : fullUploads_);
    }
    e.uploaded = true;
    texture.MarkClean();
    e.version = texture.version();
    e.refused = false;
  }
  if (e.refused) return nullptr;
  const int mode = texture.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  if (e.scaleMode != mode) {
    SDL_SetTextureScaleMode(e.texture, static_cast<SDL_ScaleMode>(mode));
    e.scaleMode = mode;
  }
  return e.texture;
}

void SdlTextureCache::EndFrame() {
  ++frame_;
  if (frame_ % 60 != 0) return;
  std::erase_if(entries_, [this](auto& kv) {
    if (frame_ - kv.second.lastUsed <= kIdleFrames) return false;
    if (kv.second.texture) SDL_DestroyTexture(kv.second.texture);
    return true;
  });
}

}  // namespace tesserae
