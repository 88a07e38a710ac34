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

#include "platform/sdl/sdl_texture_cache.h"

#include <SDL.h>

#include <algorithm>
#include <string>

#include "engine/log.h"
#include "engine/texture_tiles.h"

namespace tesserae {

namespace {
constexpr size_t kSpareTextures = 16;

Texture::Region Intersect(Texture::Region a, Texture::Region b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
size_t BytesOf(Texture::Region r) { return size_t{4} * static_cast<size_t>(r.width) * static_cast<size_t>(r.height); }
bool SamePart(Texture::Region a, Texture::Region b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
}  // namespace

SdlTextureCache::SdlTextureCache(SDL_Renderer* renderer, size_t partBytesKept)
    : renderer_(renderer), partBytesKept_(partBytesKept) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    maxWidth_ = info.max_texture_width;
    maxHeight_ = info.max_texture_height;
  }
}

SdlTextureCache::~SdlTextureCache() {
  for (auto& [key, s] : sources_) {
    if (s.whole.texture) SDL_DestroyTexture(s.whole.texture);
    for (Copy& c : s.parts) SDL_DestroyTexture(c.texture);
  }
  for (SDL_Texture* t : spare_) SDL_DestroyTexture(t);
}

SDL_Texture* SdlTextureCache::NewTexture(int width, int height) {
  if (width == TextureTiles::kTileTexels && height == TextureTiles::kTileTexels && !spare_.empty()) {
    SDL_Texture* t = spare_.back();
    spare_.pop_back();
    return t;
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) {
    Log::Error(std::string("Couldn't create a texture: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

void SdlTextureCache::Release(SDL_Texture* texture, bool part) {
  if (!texture) return;
  int w = 0, h = 0;
  if (part && spare_.size() < kSpareTextures && SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) == 0 &&
      w == TextureTiles::kTileTexels && h == TextureTiles::kTileTexels) {
    spare_.push_back(texture);
    return;
  }
  SDL_DestroyTexture(texture);
}

void SdlTextureCache::DropParts(Source& s) {
  for (Copy& c : s.parts) {
    partBytes_ -= BytesOf(c.part);
    Release(c.texture, true);
  }
  s.parts.clear();
}

void SdlTextureCache::Send(SDL_Texture* to, Texture::Region part, const Texture& texture, Texture::Region r) {
  // The copy keeps the engine's rows as they are, bottom row first (the renderer turns v
  // over to draw it): what changed goes straight from the texture, with no copy made.
  const size_t stride = static_cast<size_t>(texture.width()) * 4;
  const auto* src = reinterpret_cast<const uint8_t*>(texture.GetPixels32().data());
  const SDL_Rect area{r.x - part.x, r.y - part.y, r.width, r.height};
  SDL_UpdateTexture(to, &area, src + stride * static_cast<size_t>(r.y) + size_t{4} * static_cast<size_t>(r.x),
                    static_cast<int>(stride));
}

void SdlTextureCache::Sync(Source& s, const Texture& texture) {
  const int w = texture.width(), h = texture.height();
  if (s.width != w || s.height != h) {
    // Another size: no copy's texels mean anything now.
    if (s.whole.texture) SDL_DestroyTexture(s.whole.texture);
    s.whole = {};
    DropParts(s);
    s.width = w;
    s.height = h;
    s.refused = false;
  }
  if (s.version == texture.version()) return;
  const Texture::Region whole{0, 0, w, h};
  // Copies current when the texture was last marked clean need only what changed since:
  // every copy of it is sent that at once, as one mark serves them all.
  const bool current = s.version == texture.cleanVersion();
  const Texture::Region changed = current ? texture.dirtyRegion() : whole;
  if (s.whole.texture && !changed.empty()) {
    Send(s.whole.texture, whole, texture, changed);
    ++(current ? partialUploads_ : fullUploads_);
  }
  for (Copy& c : s.parts) {
    const Texture::Region r = Intersect(changed, c.part);
    if (r.empty()) continue;
    Send(c.texture, c.part, texture, r);
    ++(current ? partialUploads_ : fullUploads_);
  }
  texture.MarkClean();
  s.version = texture.version();
}

SDL_Texture* SdlTextureCache::Prepare(Copy& c, const Texture& texture) {
  c.lastUsed = frame_;
  const int mode = texture.filterMode == FilterMode::Point ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
  if (c.scaleMode != mode) {
    SDL_SetTextureScaleMode(c.texture, static_cast<SDL_ScaleMode>(mode));
    c.scaleMode = mode;
  }
  return c.texture;
}

SDL_Texture* SdlTextureCache::Get(const Texture& texture) {
  if (texture.empty()) return nullptr;
  Source& s = sources_[&texture];
  Sync(s, texture);
  if (!s.whole.texture) {
    const int w = texture.width(), h = texture.height();
    if ((maxWidth_ > 0 && w > maxWidth_) || (maxHeight_ > 0 && h > maxHeight_)) {
      if (!s.refused)
        Log::Warning("Texture of " + std::to_string(w) + " x " + std::to_string(h) +
                     " is larger than the renderer takes; not drawn");
      s.refused = true;
      s.whole.lastUsed = frame_;
      return nullptr;
    }
    s.whole.texture = NewTexture(w, h);
    if (!s.whole.texture) return nullptr;
    s.whole.scaleMode = -1;
    Send(s.whole.texture, {0, 0, w, h}, texture, {0, 0, w, h});
    ++fullUploads_;
  }
  return Prepare(s.whole, texture);
}

SDL_Texture* SdlTextureCache::GetPart(const Texture& texture, Texture::Region part) {
  if (texture.empty()) return nullptr;
  part = Intersect(part, {0, 0, texture.width(), texture.height()});
  if (part.empty()) return nullptr;
  Source& s = sources_[&texture];
  Sync(s, texture);
  for (Copy& c : s.parts)
    if (SamePart(c.part, part)) return Prepare(c, texture);
  // A new part: at least one a frame, more while they fit the frame's share.
  const size_t bytes = BytesOf(part);
  if (bounded_ && framePartBytes_ > 0 && framePartBytes_ + bytes > kPartBytesPerFrame) {
    ++deferred_;
    return nullptr;
  }
  Copy c;
  c.part = part;
  c.texture = NewTexture(part.width, part.height);
  if (!c.texture) return nullptr;
  Send(c.texture, part, texture, part);
  ++partUploads_;
  framePartBytes_ += bytes;
  partBytes_ += bytes;
  s.parts.push_back(c);
  return Prepare(s.parts.back(), texture);
}

SDL_Texture* SdlTextureCache::Held(const Texture& texture, Texture::Region part) {
  auto it = sources_.find(&texture);
  if (it == sources_.end() || texture.empty()) return nullptr;
  Source& s = it->second;
  Sync(s, texture);
  for (Copy& c : s.parts)
    if (SamePart(c.part, part)) return Prepare(c, texture);
  return nullptr;
}

SDL_Texture* SdlTextureCache::For(const DrawCommand& cmd, Sampled* sampled) {
  *sampled = {cmd.texture, cmd.part, 0};
  if (!cmd.texture) return nullptr;
  if (cmd.part.empty()) return Get(*cmd.texture);
  if (SDL_Texture* t = GetPart(*cmd.texture, cmd.part)) return t;
  // Not sent yet: a coarser level in its place until a later frame sends it. The level
  // above's tile over this one, as the tiles are cut: a tile's texels halved lie in one.
  if (cmd.coarser && !cmd.coarser->empty()) {
    const int t = TextureTiles::kTileTexels;
    const int x = cmd.part.x / 2 / t * t, y = cmd.part.y / 2 / t * t;
    const Texture::Region above{x, y, std::min(t, cmd.coarser->width() - x), std::min(t, cmd.coarser->height() - y)};
    if (SDL_Texture* held = Held(*cmd.coarser, above)) {
      *sampled = {cmd.coarser, above, 1};
      return held;
    }
  }
  SDL_Texture* whole = cmd.standIn ? Get(*cmd.standIn) : nullptr;
  if (whole) *sampled = {cmd.standIn, {0, 0, cmd.standIn->width(), cmd.standIn->height()}, cmd.standInShift};
  return whole;
}

void SdlTextureCache::DropLeastRecentParts() {
  struct Held {
    long lastUsed;
    Source* source;
    Texture::Region part;
  };
  std::vector<Held> held;
  for (auto& [key, s] : sources_)
    for (const Copy& c : s.parts)
      if (c.lastUsed < frame_) held.push_back({c.lastUsed, &s, c.part});
  std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.lastUsed < b.lastUsed; });
  for (const Held& h : held) {
    if (partBytes_ <= partBytesKept_) break;
    auto& parts = h.source->parts;
    auto it = std::find_if(parts.begin(), parts.end(), [&](const Copy& c) { return SamePart(c.part, h.part); });
    partBytes_ -= BytesOf(it->part);
    Release(it->texture, true);
    parts.erase(it);
  }
}

void SdlTextureCache::EndFrame() {
  largestFramePartBytes_ = std::max(largestFramePartBytes_, framePartBytes_);
  framePartBytes_ = 0;
  deferred_ = 0;
  // Parts past the bound go first, the least recently drawn; never one drawn this frame.
  if (partBytes_ > partBytesKept_) DropLeastRecentParts();
  ++frame_;
  if (frame_ % 60 != 0) return;
  for (auto it = sources_.begin(); it != sources_.end();) {
    Source& s = it->second;
    if (s.whole.texture && frame_ - s.whole.lastUsed > kIdleFrames) {
      SDL_DestroyTexture(s.whole.texture);
      s.whole = {};
    }
    std::erase_if(s.parts, [&](const Copy& c) {
      if (frame_ - c.lastUsed <= kIdleFrames) return false;
      partBytes_ -= BytesOf(c.part);
      Release(c.texture, true);
      return true;
    });
    if (!s.whole.texture && s.parts.empty() && frame_ - s.whole.lastUsed > kIdleFrames)
      it = sources_.erase(it);
    else
      ++it;
  }
}

}  // namespace tesserae
