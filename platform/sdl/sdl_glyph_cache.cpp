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

#include "platform/sdl/sdl_glyph_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/draw_list.h"
#include "engine/log.h"

namespace tesserae {

namespace {
// Each size about 19 % above the last: scaling a glyph down by up to that much keeps
// it sharp, and a zoom across the whole range touches only a handful of sizes.
constexpr int kLadder[] = {8, 10, 12, 14, 16, 19, 22, 26, 32, 38, 45, 54, 64, 76, 90, 108, 128, 152, 181, 215, 256};
constexpr float kSmallestDrawn = 3;  // pixels; smaller text is unreadable anyway
constexpr size_t kMaxFontBytes = 64u << 20;
}  // namespace

SdlGlyphCache::SdlGlyphCache(SDL_Renderer* renderer) : renderer_(renderer) {
  static_assert(sizeof(BatchVertex) == sizeof(SDL_Vertex));
  static_assert(offsetof(BatchVertex, r) == offsetof(SDL_Vertex, color));
  static_assert(offsetof(BatchVertex, u) == offsetof(SDL_Vertex, tex_coord));
}

SdlGlyphCache::~SdlGlyphCache() {
  for (auto& [size, face] : faces_)
    if (face.font) TTF_CloseFont(face.font);
  if (atlas_) SDL_DestroyTexture(atlas_);
}

bool SdlGlyphCache::Open(const std::string& path) {
  auto fail = [&](const std::string& reason) {
    Log::Error("Couldn't load font " + path + ": " + reason + "; text will not be drawn");
    fontBytes_.clear();
    return false;
  };
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ec.message());
  if (size == 0 || size > kMaxFontBytes) return fail("file of " + std::to_string(size) + " bytes");
  std::ifstream in(path, std::ios::binary);
  fontBytes_.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(fontBytes_.data()), static_cast<std::streamsize>(size));
  if (static_cast<uint64_t>(in.gcount()) != size) return fail("short read");
  if (!FaceFor(kReferenceSize)) return fail(TTF_GetError());
  atlas_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kAtlasSize, kAtlasSize);
  if (!atlas_) return fail(std::string("no atlas texture: ") + SDL_GetError());
  SDL_SetTextureBlendMode(atlas_, SDL_BLENDMODE_BLEND);
  // Linear: glyphs are made a little larger than drawn and scaled down.
  SDL_SetTextureScaleMode(atlas_, SDL_ScaleModeLinear);
  // Not cleared (16 MiB at start-up): each glyph goes up with its own transparent
  // gutter, the one-pixel column and row that keep neighbours from bleeding in.
  return true;
}

SdlGlyphCache::Face* SdlGlyphCache::FaceFor(int size) {
  auto it = faces_.find(size);
  if (it != faces_.end()) return it->second.font ? &it->second : nullptr;
  Face face;
  face.size = size;
  if (!fontBytes_.empty()) {
    SDL_RWops* rw = SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size()));
    face.font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
  }
  if (face.font) {
    TTF_SetFontHinting(face.font, TTF_HINTING_LIGHT);
    TTF_SetFontKerning(face.font, 0);  // measuring and drawing add plain advances
    face.lineSkip = TTF_FontLineSkip(face.font);
    face.height = TTF_FontHeight(face.font);
  }
  Face& stored = faces_[size] = face;
  return stored.font ? &stored : nullptr;
}

int SdlGlyphCache::LadderSize(float pixelSize) {
  for (int s : kLadder)
    if (static_cast<float>(s) >= pixelSize) return s;
  return kLadder[std::size(kLadder) - 1];
}

uint32_t SdlGlyphCache::NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
  i += length;
  if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  return cp;
}

float SdlGlyphCache::MeasureWidth(std::string_view utf8, float pixelSize) {
  Face* face = ok() ? FaceFor(kReferenceSize) : nullptr;
  if (!face || !(pixelSize > 0)) return 0;
  long total = 0;
  for (size_t i = 0; i < utf8.size();) {
    const uint32_t cp = NextCodePoint(utf8, i);
    auto it = referenceAdvances_.find(cp);
    if (it == referenceAdvances_.end()) {
      int minx, maxx, miny, maxy, advance = 0;
      if (TTF_GlyphMetrics32(face->font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
      it = referenceAdvances_.emplace(cp, advance).first;
    }
    total += it->second;
  }
  return static_cast<float>(total) * pixelSize / kReferenceSize;
}

float SdlGlyphCache::LineHeight(float pixelSize) {
  Face* face = ok() ? FaceFor(kReferenceSize) : nullptr;
  if (!face) return pixelSize * 1.2f;
  return static_cast<float>(face->lineSkip) * pixelSize / kReferenceSize;
}

void SdlGlyphCache::ResetAtlas() {
  glyphs_.clear();
  shelfX_ = shelfY_ = shelfH_ = 0;
}

bool SdlGlyphCache::GlyphFor(Face& face, uint32_t cp, Glyph& out) {
  const uint64_t key = (static_cast<uint64_t>(face.size) << 32) | cp;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) {
    out = it->second;
    return true;
  }
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  if (TTF_GlyphMetrics32(face.font, cp, &minx, &maxx, &miny, &maxy, &g.advance) != 0) g.advance = 0;
  g.offsetX = std::min(0, minx);
  SDL_Surface* surface = nullptr;
  if (maxx > minx) surface = TTF_RenderGlyph32_Blended(face.font, cp, SDL_Color{255, 255, 255, 255});
  if (surface) {
    const int w = surface->w, h = surface->h;
    if (w + 1 > kAtlasSize || h + 1 > kAtlasSize) {
      SDL_FreeSurface(surface);
      surface = nullptr;
    } else {
      if (shelfX_ + w + 1 > kAtlasSize) {  // next shelf
        shelfY_ += shelfH_;
        shelfX_ = 0;
        shelfH_ = 0;
      }
      if (shelfY_ + h + 1 > kAtlasSize) {
        SDL_FreeSurface(surface);
        return false;
      }
      SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                              ? surface
                              : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
      if (argb) {
        const SDL_Rect where{shelfX_, shelfY_, w + 1, h + 1};
        upload_.assign(static_cast<size_t>(w + 1) * (h + 1), 0);
        for (int row = 0; row < h; ++row)
          std::memcpy(&upload_[static_cast<size_t>(row) * (w + 1)],
                      static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(row) * argb->pitch,
                      static_cast<size_t>(w) * 4);
        SDL_UpdateTexture(atlas_, &where, upload_.data(), (w + 1) * 4);
        g.x = shelfX_;
        g.y = shelfY_;
        g.w = w;
        g.h = h;
        if (argb != surface) SDL_FreeSurface(argb);
      }
      shelfX_ += w + 1;
      shelfH_ = std::max(shelfH_, h + 1);
      SDL_FreeSurface(surface);
    }
  }
  glyphs_.emplace(key, g);
  out = g;
  return true;
}

void SdlGlyphCache::Flush() {
  if (!batchIndices_.empty())
    SDL_RenderGeometry(renderer_, atlas_, reinterpret_cast<const SDL_Vertex*>(batch_.data()),
                       static_cast<int>(batch_.size()), batchIndices_.data(), static_cast<int>(batchIndices_.size()));
  batch_.clear();
  batchIndices_.clear();
}

void SdlGlyphCache::Draw(const DrawList& list, const DrawCommand& command) {
  if (!ok() || !atlas_) return;
  const size_t end = std::min<size_t>(list.texts.size(), size_t{command.first} + command.count);
  for (size_t r = command.first; r < end; ++r) {
    const DrawTextRun& run = list.texts[r];
    if (run.pixelSize < kSmallestDrawn) continue;
    Face* face = FaceFor(LadderSize(run.pixelSize));
    if (!face) continue;
    const std::string_view text = list.TextOf(run);
    runCodes_.clear();
    for (size_t i = 0; i < text.size();) runCodes_.push_back(NextCodePoint(text, i));

    // Make sure every glyph of the run is in the atlas; if it fills up on the way,
    // draw what is batched, empty it, and go again once.
    bool placed = false;
    for (int attempt = 0; attempt < 2 && !placed; ++attempt) {
      runGlyphs_.clear();
      placed = true;
      for (uint32_t cp : runCodes_) {
        Glyph g;
        if (!GlyphFor(*face, cp, g)) {
          placed = false;
          break;
        }
        runGlyphs_.push_back(g);
      }
      if (!placed) {
        Flush();
        ResetAtlas();
      }
    }
    if (!placed) continue;

    const float scale = run.pixelSize / static_cast<float>(face->size);
    int advance = 0;
    for (const Glyph& g : runGlyphs_) advance += g.advance;
    const float width = static_cast<float>(advance) * scale;
    const float boxHeight = static_cast<float>(face->lineSkip) * scale;
    const float left = run.position.x - run.pivot.x * width;
    const float top = run.position.y - run.pivot.y * boxHeight + (face->lineSkip - face->height) * 0.5f * scale;
    const float inv = 1.0f / kAtlasSize;
    // An outline: the glyphs in its colour a little off each diagonal, under the run.
    const float d = std::max(1.0f, run.pixelSize / 16);
    const bool outlined = run.outline.a > 0;
    for (int pass = outlined ? 0 : 4; pass < 5; ++pass) {
      const Color32 ink = pass < 4 ? run.outline : run.color;
      const SDL_Color c{ink.r, ink.g, ink.b, ink.a};
      const float ox = pass < 4 ? (pass % 2 ? d : -d) : 0, oy = pass < 4 ? (pass / 2 ? d : -d) : 0;
      float pen = left + ox;
      for (const Glyph& g : runGlyphs_) {
        if (g.w > 0) {
          const float x0 = pen + g.offsetX * scale, y0 = top + oy;
          const float x1 = x0 + g.w * scale, y1 = y0 + g.h * scale;
          const float u0 = g.x * inv, v0 = g.y * inv, u1 = (g.x + g.w) * inv, v1 = (g.y + g.h) * inv;
          const int base = static_cast<int>(batch_.size());
          batch_.push_back({x0, y0, c.r, c.g, c.b, c.a, u0, v0});
          batch_.push_back({x1, y0, c.r, c.g, c.b, c.a, u1, v0});
          batch_.push_back({x1, y1, c.r, c.g, c.b, c.a, u1, v1});
          batch_.push_back({x0, y1, c.r, c.g, c.b, c.a, u0, v1});
          batchIndices_.insert(batchIndices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        pen += static_cast<float>(g.advance) * scale;
      }
    }
  }
  Flush();
}

}  // namespace tesserae
