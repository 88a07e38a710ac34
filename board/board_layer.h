// One layer of the board, drawn by level of detail. While a tile covers fewer than
// kDetailPixels screen pixels the layer is one quad of its texture (a texel a tile,
// point-sampled, at the mip level whose texels are at least a pixel), so a frame
// costs the same at any picture size and a big picture shows no moire or seams.
// Closer, it draws a quad for each tile in view, the cover and highlight inset to
// 0.95 of a tile so the grid shows.
//
// Kinds: main (the painted colour, else the board's back colour), cover (the tile's
// grey moving toward white with the zoom; clear once painted), highlight (the
// unpainted tiles of the highlighted number, each in a tint of its unpainted look), error (the
// tint of a wrong paint, ringed by a mark that contrasts with what is round it, at
// least kErrorMarkPixels wide so an error shows from afar too). The texture keeps what does not depend on the zoom; the
// zoom comes in as the quad's vertex colour, so a zoom step rewrites no texel.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/draw_source.h"
#include "engine/mip_texture.h"
#include "engine/renderers.h"

namespace tesserae {

class Board;

class BoardLayer : public Renderer, public IDrawSource {
 public:
  enum class Kind : uint8_t { Main, Cover, Highlight, Error };
  // Smallest tile, in screen pixels, drawn as a quad of its own.
  static constexpr float kDetailPixels = 16;
  // Least width, in screen pixels, of the ring round an error tile.
  static constexpr float kErrorMarkPixels = 7;

  Kind kind = Kind::Main;
  Board* board = nullptr;
  std::shared_ptr<Material> material;
  float tileSizeCoef = 1;  // quad edge over tile edge, per-tile drawing
  MipTexture texture;      // a texel a pixel of the picture; see Texel
  // Highlight only: white where the highlight shows. Drawn under `texture` in the
  // close-up tint, so that fading `texture` out with the zoom moves each tile's tint
  // from its whole-picture one to its close-up one.
  MipTexture mask;

  // The colour the layer shows for tile `index` now, before the material's faint rule.
  Color TileColor(int index) const;
  // The texel kept for tile `index` (zoom-independent; the material's faint rule applied).
  Color32 Texel(int index) const;
  // Texel for any painted tile of `number`.
  Color32 PaintedTexel(int number) const;
  // Error only: the colour of the ring round error tile `index`, standing out from the
  // tile's unpainted look and from its neighbours as they show now.
  Color ErrorMarkColor(int index) const;
  // The highlight texel of an unpainted tile whose grey pixel is `gray`.
  static Color32 HighlightTexel(Color32 gray);
  // The vertex colour of the texture quad at the current zoom.
  Color TextureTint() const;
  size_t Bytes() const { return texture.Bytes() + mask.Bytes(); }
  // Every texel from the model, then the levels; the texture's memory is reused.
  void Rebuild();
  // One tile's texel again (and the levels above it): after a paint or an error.
  void Refresh(int index);
  // The texels Refresh(index) will touch, asked of the cache ahead (MipTexture::Prefetch).
  void Prefetch(int index) const;
  // The texels of every tile of these numbers again: the highlight moving to another
  // number. Many tiles are written straight into level 0 and the levels rebuilt once.
  void RefreshNumbers(int a, int b);
  // Highlight only: RefreshNumbers a share a frame (SweepStep), for the paint that
  // finishes a number, which may not rewrite a number's worth of texels in its frame.
  // Only unpainted tiles are written: a painted tile's highlight texel is already
  // clear, as is every texel of a number not highlighted, unless a fill's spread is
  // still to show them (the caller sweeps only when none is).
  void SweepNumbers(int a, int b);
  // A frame's share of SweepNumbers: the swept numbers' unpainted tiles in the next
  // band of rows of about kSweepPixels pixels, written with their current texels.
  void SweepStep();
  bool Sweeping() const { return !sweepNumbers_.empty(); }
  static constexpr size_t kSweepPixels = 32768;
  // Refresh for many tiles at once, all painted with `number` and given as runs of a
  // picture row: a fill's frame, each level texel above them averaged once, without a
  // look at the model.
  void RefreshPainted(std::span<const MipTexture::Run> runs, int number);

  // IDrawSource.
  int DrawSortingOrder() const override { return sortingOrder; }
  void AppendDraw(DrawListBuilder& builder, const Camera& camera, Rect worldView) override;
  uint64_t DrawVersion(const DrawListBuilder& builder) const override;

 private:
  bool Detailed(const DrawListBuilder& builder) const;
  void AppendErrorMarks(DrawListBuilder& builder);
  bool Empty() const;  // nothing to show, whatever the zoom
  Color32 Faint(Color c) const;

  std::vector<MipTexture::Write> lit_, litMarks_;  // RefreshNumbers', kept between calls
  std::vector<int> sweepNumbers_;                  // SweepNumbers' numbers, swept together
  int sweepRow_ = 0;                               // the next band's first row
  std::vector<int32_t> sweepHits_, sweepOrder_;    // a band's tiles to write, as found and by rows
  std::vector<uint32_t> sweepRows_;
};

// Level 0 of the main, cover and highlight layers and the highlight's mask, written by
// an open tile by tile as it reads the picture by rows: the texels Texel gives, with no
// second walk over the picture or the model. The highlight shows the tiles passed as
// highlighted (the open's first number, whose colour it knows before the scan).
class OpeningTexels {
 public:
  // Level 0 of each texture reshaped to size × size: main's and cover's old texels are
  // all overwritten, the highlight's and the mask's cleared.
  OpeningTexels(MipTexture& main, MipTexture& cover, MipTexture& highlight, MipTexture& mask, int size);
  // The tile at texel `at` (y * size + x): its colour, its grey pixel, its state.
  void Tile(size_t at, Color32 colour, Color32 gray, bool painted, bool highlighted) {
    static constexpr Color32 kWhite{255, 255, 255, 255};
    main_[at] = painted ? colour : kWhite;
    cover_[at] = painted ? Color32{} : Color32{lighten_[gray.r], lighten_[gray.g], lighten_[gray.b], lighten_[gray.a]};
    // The highlight and its mask start clear: only one number's tiles are lit.
    if (highlighted && !painted) [[unlikely]] {
      if (gray != lastGray_) lastGray_ = gray, lastHighlight_ = BoardLayer::HighlightTexel(gray);
      highlight_[at] = lastHighlight_;
      mask_[at] = lastHighlight_.a != 0 ? kWhite : Color32{};
    }
  }
  // A pixel that makes no tile.
  void None(size_t at) { main_[at] = cover_[at] = Color32{}; }
  // Level 1 above a block of level 0 the scan has written (x0, y0 even), while the
  // block is in the cache: read again from memory at the end, the four textures' level
  // 0 was the most of building their levels.
  void Block(int x0, int y0, int x1, int y1);
  // Every level above level 1 (all of them when the scan wrote every block); or, for a
  // picture that made no tile, every texel clear.
  void Finish(bool tiles);

 private:
  MipTexture* textures_[4];
  int size_;
  Color32 *main_, *cover_, *highlight_, *mask_;
  std::array<uint8_t, 256> lighten_;  // a grey channel lightened (Board::Lighten), by value
  Color32 lastGray_{}, lastHighlight_{};
};

}  // namespace tesserae
