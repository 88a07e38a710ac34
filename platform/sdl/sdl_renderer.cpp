// The SDL_Renderer backend: builds the world's draw lists each frame and draws them.
//
// Implements:
//   - camera clears
//   - vertex-coloured and textured triangles through SDL_RenderGeometry, alpha blended
//   - point or linear sampling, per texture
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
      SDL_Texture* texture = textures_.Get(*cmd.texture);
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
      SDL_RenderGeometryRaw(renderer_, texture, &vertices[0].position.x, sizeof(SDL_Vertex), &vertices[0].color,
                            sizeof(SDL_Vertex), turnedUv_.data(), 2 * sizeof(float), vertexCount,
                            list.indices.data() + cmd.first, static_cast<int>(cmd.count), sizeof(int32_t));
    }
    if (clipped) SDL_RenderSetClipRect(renderer_, nullptr);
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
  Draw(builder_.frame());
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
