// Text for the SDL renderer: one TrueType font whose glyphs are rendered once into a
// shared atlas texture and drawn as textured quads, one batch a text command.
//
// Implements:
//   - UTF-8 runs; malformed bytes show as U+FFFD
//   - any pixel size: glyphs made at the next ladder size up and scaled down (zooms reuse them)
//   - light hinting, coloured, alpha-blended text
//   - measuring for layout (advances at a 64-pixel reference size, scaled)
//   - a full atlas: it is emptied and refilled
// Lacks:
//   - kerning
//   - shaping (ligatures, right-to-left)
//   - fallback fonts for missing glyphs
//   - bold and italic
//   - wrapping
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;

namespace tesserae {

struct DrawCommand;
struct DrawList;

class SdlGlyphCache {
 public:
  static constexpr int kAtlasSize = 2048;
  static constexpr int kReferenceSize = 64;

  explicit SdlGlyphCache(SDL_Renderer* renderer);
  ~SdlGlyphCache();
  SdlGlyphCache(const SdlGlyphCache&) = delete;
  SdlGlyphCache& operator=(const SdlGlyphCache&) = delete;

  // Reads and opens the font file. False (and logged) when it cannot be used; text
  // then draws as nothing and measures as zero.
  bool Open(const std::string& path);
  bool ok() const { return !fontBytes_.empty(); }

  float MeasureWidth(std::string_view utf8, float pixelSize);
  float LineHeight(float pixelSize);
  // Draws the runs of one text command of `list`.
  void Draw(const DrawList& list, const DrawCommand& command);

  // Decodes one code point and advances `i`; malformed input gives U+FFFD.
  static uint32_t NextCodePoint(std::string_view s, size_t& i);

 private:
  struct Face {
    _TTF_Font* font = nullptr;
    int size = 0;
    int lineSkip = 0, height = 0;
  };
  struct Glyph {
    int x = 0, y = 0, w = 0, h = 0;  // in the atlas; w == 0: nothing to draw
    int offsetX = 0;                 // left edge relative to the pen
    int advance = 0;
  };
  Face* FaceFor(int size);
  static int LadderSize(float pixelSize);
  // False when the atlas has no room left for it.
  bool GlyphFor(Face& face, uint32_t codePoint, Glyph& out);
  void ResetAtlas();
  void Flush();

  SDL_Renderer* renderer_;
  std::vector<uint8_t> fontBytes_;
  std::map<int, Face> faces_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<uint32_t, int> referenceAdvances_;
  SDL_Texture* atlas_ = nullptr;
  int shelfX_ = 0, shelfY_ = 0, shelfH_ = 0;
  struct BatchVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
  };
  std::vector<BatchVertex> batch_;
  std::vector<int> batchIndices_;
  std::vector<Glyph> runGlyphs_;
  std::vector<uint32_t> runCodes_;
  std::vector<uint32_t> upload_;  // a glyph with its gutter, on its way to the atlas
};

}  // namespace tesserae
