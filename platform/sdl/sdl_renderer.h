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
//   - a window: a frame the same as the one on screen is neither drawn nor presented (RedrawGate)
// Lacks:
//   - camera viewports: every camera covers the screen
//   - shaders; materials beyond the faint-alpha rule of the lists
//   - render to texture
#pragma once
#include <memory>
#include <vector>

#include "engine/draw_list.h"
#include "engine/redraw_gate.h"
#include "engine/render_backend.h"
#include "platform/sdl/sdl_glyph_cache.h"
#include "platform/sdl/sdl_texture_cache.h"

struct SDL_Renderer;

namespace tesserae {

class SdlRenderer : public RenderBackend {
 public:
  explicit SdlRenderer(SDL_Renderer* renderer);
  ~SdlRenderer() override;

  SdlGlyphCache& glyphs() { return glyphs_; }
  const DrawListBuilder& builder() const { return builder_; }
  const SdlTextureCache& textures() const { return textures_; }

  // Builds and draws the frame into the back buffer; Present shows it.
  void Render(World& world) override;
  void Present();
  // Draws the last frame again and reads it back, so it works after Present too.
  std::shared_ptr<Texture> ReadPixels() override;
  // While suspended (a minimised window) frames are neither built nor drawn.
  void SetSuspended(bool suspended) { suspended_ = suspended; }
  // False: Render only builds the lists; ReadPixels draws them.
  void SetDrawEveryFrame(bool draw) { drawEveryFrame_ = draw; }
  // The window lost what it showed (exposed, restored): the next frame is drawn.
  void Invalidate() { gate_.Invalidate(); }
  const RedrawGate& redraws() const { return gate_; }

 private:
  void Draw(const DrawFrame& frame);
  // A tile command's texture coordinates into turnedUv_, for the copy the cache gave it.
  void SampleTile(const DrawList& list, const DrawCommand& cmd, const SdlTextureCache::Sampled& sampled);

  SDL_Renderer* renderer_;
  DrawListBuilder builder_;
  SdlTextureCache textures_;
  SdlGlyphCache glyphs_;
  bool suspended_ = false;
  bool drawEveryFrame_ = true;
  bool built_ = false;
  bool drawn_ = false;  // this frame was drawn, so Present shows it
  RedrawGate gate_;
  std::vector<float> turnedUv_;  // a list's texture coordinates, v turned over
};

}  // namespace tesserae
