// The fill tool: a toggle beside the palette bar (and the B key on a desktop). While it
// is on, a tap on an unpainted tile of the selected number paints that tile and every
// unpainted tile of its number joined to it through edges, in breadth-first order from
// the tapped tile. Memory: bitmaps of a bit a tile and the search's two widest rings,
// never a list of the region's tiles. A tap on another number is an ordinary error, a hold paints as
// always, and a tap on a painted tile never reaches the board.
//
// Each filled tile goes through Board::PaintTile, so counts, check marks, the moving
// selection, completion and anything else that watches paints sees every tile, in
// fill order. Only the layers wait: the tapped tile shows at once and the rest spread
// out from it over the next frames, in at most spreadSeconds whatever the size. The
// region leaves the highlight at once: it shows what is still to paint.
//
// The state is stored under "fill_tool_enabled" (1 on, 0 off; missing means off).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "audio/t_button.h"
#include "engine/mip_texture.h"

namespace tesserae {

class Board;
class Tile;
class Transform;

class FillTool : public TButton {
 public:
  static constexpr const char* prefKey = "fill_tool_enabled";
  static constexpr float spreadSeconds = 0.3f;     // the longest a fill takes to show
  static constexpr float ringSeconds = 1.0f / 60;  // a small fill spreads a ring of tiles a frame
  static constexpr float paletteGap = 26;          // canvas units between the palette and the toggle
  static constexpr float edgeInset = 24;           // canvas units from the screen's edge
  static constexpr const char* kOutOfMemory = "Not enough memory to fill this area";

  Board* board = nullptr;                  // scene
  const Transform* paletteView = nullptr;  // the palette's scroll view: the toggle sits beside it
  Transform* companion = nullptr;          // a child tool (the picker) kept beside the toggle

  // A tap on `tile` while the tool is on: fills, or does nothing on a painted tile.
  // False when the tap is the board's as without the tool (tool off, a hold, or a tile
  // of another number, which is an error).
  bool Tap(const Tile& tile);
  // Paints `start`'s region; returns how many tiles it painted (0 if `start` is painted).
  // Everything the fill needs is found and held before the first tile is painted, so
  // memory running out paints nothing (the toast kOutOfMemory says so).
  size_t Fill(const Tile& start);
  // Shows the filled tiles due by game time `now` (each frame does) / forgets the
  // rest (teardown).
  void ShowDue(double now);
  void StopSpreading();
  bool Spreading() const { return !spreads_.empty(); }
  // Tiles filled but not yet shown.
  size_t PendingTiles() const;
  // Memory held for fills, in bytes.
  size_t Bytes() const;

  void OnButtonClick() override;  // the toggle, also the B key (KeyboardPlay): flips and stores the state

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // One fill being shown. Its region is a bitmap (a bit a tile of the model), not a
  // list: the tiles show in the fill's breadth-first order again, found by a second
  // search over that bitmap a frame's share at a time, so memory is the bitmap and
  // two rings of the search, not a place for every tile of a 4096² region.
  struct Spread {
    std::vector<uint64_t> region;  // tiles not yet reached by the showing search
    std::vector<uint32_t> ring;    // the ring being shown (x << 16 | y)
    std::vector<uint32_t> next;    // room for the ring after it
    size_t inRing = 0;             // tiles of `ring` shown
    int number = 0;
    size_t total = 0;
    size_t shown = 0;
    double startTime = 0;
    double seconds = 0;
  };
  void Advance(Spread& s, double now);
  // The rest of a spread at once, in bounded batches and without new memory (when the
  // search cannot have more).
  void ShowRest(Spread& s);
  // Tiles marked in rows_ (the frame's to show, or a whole region), and handed by rows
  // to the board (Board::ShowFilled or UnHighlightFilled), leaving rows_ clear.
  void Mark(std::span<const uint32_t> tiles);
  void MarkRegion(const std::vector<uint64_t>& region);
  using Show = void (Board::*)(std::span<const MipTexture::Run>, int);
  void ShowMarked(int number, Show show);

  std::vector<Spread> spreads_;
  std::vector<MipTexture::Run> runs_;  // tiles to show, by picture row
  std::vector<uint64_t> rows_;         // a frame's tiles to show: a bit a tile, by picture row
  size_t rowWords_ = 0;                // words a row of rows_
  struct Marked {
    uint32_t y0 = UINT32_MAX, y1 = 0, w0 = UINT32_MAX, w1 = 0;  // rows and words with bits
  } marked_;
  std::vector<uint64_t> open_;  // Fill's bitmap of the tiles it may still take
  std::vector<uint32_t> ring_;  // Fill's search: the ring it paints
  std::vector<uint32_t> next_;  // and the one it finds from it
};

}  // namespace tesserae
