// The SDL_Renderer backend: builds the world's draw lists each frame and draws them.
//
// Implements:
//   - camera clears
//   - vertex-coloured and textured triangles through SDL_RenderGeometry, alpha blended
//   - point or linear sampling, per texture
//   - tiles of a big texture (DrawCommand::part) from copies of their parts alone, a
//     few sent a frame, the stand-in drawn in a tile's place until it is sent
//   - text runs through the glyph cache
//   - clip rectangles
//   - ReadPixels: the last frame read back into a Texture (row 0 at the bottom), before it is presented
//   - offscreen: lists built every frame, rasterised only when read back (same pixels, far less work)
// Lacks:
//   - camera viewports: every camera covers the screen
//   - shaders; materials beyond the faint-alpha rule of the lists
//   - render to texture

#include "platform/sdl/sdl_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/texture.h"

namespace tesserae {

// The draw lists' vertices go to SDL as they are.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex));
static_assert(offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(DrawVertex, uv) == offsetof(SDL_Vertex, tex_coord));

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer), textures_(renderer), glyphs_(renderer) {}

SdlRenderer::~SdlRenderer() = default;

void SdlRenderer::Render(World& world) {
  if (suspended_) return;
  const DrawFrame& frame = builder_.Build(world);
  built_ = true;
  drawn_ = drawEveryFrame_ && gate_.ShouldDraw(frame);
  if (!drawn_) return;
  Draw(frame);
  // Tiles left for later frames: those frames are drawn, though their lists are the same.
  if (textures_.Deferred() > 0) gate_.Invalidate();
  textures_.EndFrame();
}

void SdlRenderer::Draw(const DrawFrame& frame) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  for (const DrawList& list : frame.lists) {
    if (list.clear) {
      const Color32 c = Color32::From(list.clearColor);
      SDL_RenderSetClipRect(renderer_, nullptr);
      SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
      SDL_RenderClear(renderer_);
    }
    const auto* vertices = reinterpret_cast<const SDL_Vertex*>(list.vertices.data());
    const int vertexCount = static_cast<int>(list.vertices.size());
    bool clipped = false, turned = false;
    for (const DrawCommand& cmd : list.commands) {
      if (cmd.clip) {
        const int x0 = static_cast<int>(std::floor(cmd.clipRect.x));
        const int y0 = static_cast<int>(std::floor(cmd.clipRect.y));
        const SDL_Rect r{x0, y0, static_cast<int>(std::ceil(cmd.clipRect.xMax())) - x0,
                         static_cast<int>(std::ceil(cmd.clipRect.yMax())) - y0};
        SDL_RenderSetClipRect(renderer_, &r);
        clipped = true;
      } else if (clipped) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        clipped = false;
      }
      if (cmd.type == DrawCommand::Type::Text) {
        glyphs_.Draw(list, cmd);
        continue;
      }
      if (cmd.count == 0) continue;
      if (!cmd.texture) {
        SDL_RenderGeometry(renderer_, nullptr, vertices, vertexCount, list.indices.data() + cmd.first,
                           static_cast<int>(cmd.count));
        continue;
      }
      SdlTextureCache::Sampled sampled;
      SDL_Texture* texture = textures_.For(cmd, &sampled);
      if (!texture) continue;
      // The cache keeps a texture's rows bottom first, as the engine does: v turned over.
      if (!turned) {
        turnedUv_.resize(list.vertices.size() * 2);
        for (size_t v = 0; v < list.vertices.size(); ++v) {
          turnedUv_[2 * v] = list.vertices[v].uv.x;
          turnedUv_[2 * v + 1] = 1 - list.vertices[v].uv.y;
        }
        turned = true;
      }
      if (!cmd.part.empty()) SampleTile(list, cmd, sampled);
      SDL_RenderGeometryRaw(renderer_, texture, &vertices[0].position.x, sizeof(SDL_Vertex), &vertices[0].color,
                            sizeof(SDL_Vertex), turnedUv_.data(), 2 * sizeof(float), vertexCount,
                            list.indices.data() + cmd.first, static_cast<int>(cmd.count), sizeof(int32_t));
    }
    if (clipped) SDL_RenderSetClipRect(renderer_, nullptr);
  }
}

void SdlRenderer::SampleTile(const DrawList& list, const DrawCommand& cmd, const SdlTextureCache::Sampled& sampled) {
  // A tile's vertices name texels of the whole texture: from there to the copy's, a
  // 2^shift of them a side. Clamped: SDL refuses a coordinate a rounding puts outside
  // 0 to 1.
  const float scale = static_cast<float>(1 << std::clamp(sampled.shift, 0, 30));
  const float w = static_cast<float>(cmd.texture->width()), h = static_cast<float>(cmd.texture->height());
  const float x0 = static_cast<float>(sampled.region.x) * scale, y0 = static_cast<float>(sampled.region.y) * scale;
  const float sx = static_cast<float>(sampled.region.width) * scale;
  const float sy = static_cast<float>(sampled.region.height) * scale;
  for (uint32_t i = cmd.first; i < cmd.first + cmd.count; ++i) {
    const size_t v = static_cast<size_t>(list.indices[i]);
    const Vec2 uv = list.vertices[v].uv;
    turnedUv_[2 * v] = std::clamp((uv.x * w - x0) / sx, 0.f, 1.f);
    turnedUv_[2 * v + 1] = std::clamp(((1 - uv.y) * h - y0) / sy, 0.f, 1.f);
  }
}

void SdlRenderer::Present() {
  if (!suspended_ && drawn_) SDL_RenderPresent(renderer_);
  drawn_ = false;
}

std::shared_ptr<Texture> SdlRenderer::ReadPixels() {
  if (!built_) return nullptr;
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
  // After a present the back buffer's content is undefined; the kept lists give the
  // same pixels again.
  // Every tile in view sent at once: what is read back is the frame as it settles.
  textures_.SetPartBound(false);
  Draw(builder_.frame());
  textures_.SetPartBound(true);
  if (!drawEveryFrame_) textures_.EndFrame();
  std::vector<Color32> top(static_cast<size_t>(w) * h);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, top.data(), w * 4) != 0) {
    Log::Error(std::string("Couldn't read the frame back: ") + SDL_GetError());
    return nullptr;
  }
  std::vector<Color32> pixels(top.size());
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * w], &top[static_cast<size_t>(h - 1 - y) * w], size_t{4} * w);
  // The screen is opaque whatever the last blend left in the alpha channel.
  for (Color32& p : pixels) p.a = 255;
  return Texture::FromPixels(w, h, std::move(pixels));
}

}  // namespace tesserae
