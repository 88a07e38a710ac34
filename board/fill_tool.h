// The fill tool: a toggle beside the palette bar (and the B key on a desktop). While it
// is on, a tap on an unpainted tile of the selected number paints that tile and every
// unpainted tile of its number joined to it through edges, in breadth-first order from
// the tapped tile. A tap on another number is an ordinary error, a hold paints as
// always, and a tap on a painted tile never reaches the board.
//
// Each filled tile goes through Board::PaintTile, so counts, check marks, the moving
// selection, completion and anything else that watches paints sees every tile, in
// fill order. Only the layers wait: the tapped tile shows at once and the rest spread
// out from it over the next frames, in at most spreadSeconds whatever the size.
//
// The state is stored under "fill_tool_enabled" (1 on, 0 off; missing means off).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/t_button.h"

namespace tesserae {

class Board;
class Tile;
class Transform;

class FillTool : public TButton {
 public:
  static constexpr const char* prefKey = "fill_tool_enabled";
  static constexpr float spreadSeconds = 0.3f;     // the longest a fill takes to show
  static constexpr float ringSeconds = 1.0f / 60;  // a small fill spreads a ring of tiles a frame
  static constexpr float paletteGap = 16;          // canvas units between the palette and the toggle

  Board* board = nullptr;                  // scene
  const Transform* paletteView = nullptr;  // the palette's scroll view: the toggle sits above it

  // A tap on `tile` while the tool is on: fills, or does nothing on a painted tile.
  // False when the tap is the board's as without the tool (tool off, a hold, or a tile
  // of another number, which is an error).
  bool Tap(const Tile& tile);
  // Paints `start`'s region; returns how many tiles it painted (0 if `start` is painted).
  size_t Fill(const Tile& start);
  // Shows the filled tiles due by game time `now` (each frame does) / forgets the
  // rest (teardown).
  void ShowDue(double now);
  void StopSpreading();
  bool Spreading() const { return !spreads_.empty(); }
  // Tiles filled but not yet shown.
  size_t PendingTiles() const;

  void OnButtonClick() override;  // the toggle, also the B key (KeyboardPlay): flips and stores the state

 protected:
  void Start() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // One fill being shown: `order` is the fill order (tiles as x << 16 | y, all painted
  // with `number`), the first `shown` are on the layers.
  struct Spread {
    std::vector<uint32_t> order;
    int number = 0;
    size_t shown = 0;
    double startTime = 0;
    double seconds = 0;
  };
  void Advance(Spread& s, double now);

  std::vector<Spread> spreads_;
  std::vector<uint32_t> batch_;     // a frame's tiles to show (x << 16 | y), by row
  std::vector<uint32_t> byColumn_;  // the same by column, on the way
  std::vector<uint32_t> start_;     // the counting sorts' offsets
  std::vector<uint64_t> open_;      // Fill's bitmap of the tiles it may still take
  std::vector<uint32_t> spare_;     // a shown fill's order, for the next fill's
};

}  // namespace tesserae
