// A picture's numbered grid as a PDF to print and paint on paper. Pages of A4, or of
// Letter where the locale's territory is the US or Canada; a 10 mm margin. Each page
// carries the picture's name and the page's place ("Page 2 of 6, row 1, column 2"), a
// page map (the pages as small boxes, this one dark), its part of the grid, and the
// colour key (every number's swatch once) under it.
//
// The grid: a tile is at least 4 mm (kMinTileMm) so its number reads; a picture that
// fits one page that way is drawn as large as the page allows, up to 10 mm a tile,
// else it is cut over as many pages as it needs at 4 mm, the tiles spread evenly over
// them. Thin grey lines, a darker one every ten tiles (counted over the whole picture,
// so they carry on across pages), and each paintable tile's number, the board's own.
// A key too long to share a page with the grid gets pages of its own, first.
//
// With patterns (as the board shows them: every number's, or those of the colours the
// player's colour vision confuses), a patterned number's tiles carry its pattern in a
// faint grey under the number, and its key swatch carries it too.
//
// Above kMaxPages pages, the sheet says so, and holds the key and a small picture
// (at most kSmallPicturePx a side) only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math.h"
#include "services/color_vision.h"

namespace tesserae {

class PdfWriter;
class Texture;

class PrintSheet {
 public:
  enum class Paper { A4, Letter };
  static constexpr double kMinTileMm = 4;
  static constexpr double kMaxTileMm = 10;
  static constexpr double kMarginMm = 10;
  static constexpr int kMaxPages = 40;
  static constexpr int kSmallPicturePx = 512;
  static constexpr Color32 kPatternInk{214, 214, 222, 255};  // on the tiles; faint on paper

  // From LC_ALL, else LC_PAPER, else LANG ("en_US.UTF-8": Letter).
  static Paper PaperFromLocale();
  static Paper PaperOfLocale(std::string_view locale);
  // Width and height, mm.
  static Vec2 PaperSize(Paper paper);

  // How the grid falls on the pages.
  struct Plan {
    Paper paper = Paper::A4;
    int pictureSize = 0;
    int colours = 0;
    double tileMm = 0;
    int columns = 0, rows = 0;           // tiles a page, at most
    int pagesAcross = 0, pagesDown = 0;  // of the grid
    int keyPages = 0;                    // pages of their own for the key (0: on every grid page)
    bool tooManyPages = false;           // the key and a small picture instead
    int GridPages() const { return pagesAcross * pagesDown; }
    // Pages of the file.
    int Pages() const;
  };
  static Plan PlanFor(int pictureSize, int colours, Paper paper);

  // The sheet a page at a time, for work that must not hold up a frame. Reads
  // `color` (which must outlive it) and nothing else.
  class Builder {
   public:
    Builder(const Texture& color, std::string title, Paper paper);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    // Patterns for every number with `all`, else for the colours `mode` confuses.
    // Before the first Next.
    void UsePatterns(bool all, ColorVisionMode mode);
    // Entry k - 1: whether number k shows its pattern; valid after the first Next.
    const std::vector<bool>& patterned() const { return patterned_; }
    // The next piece: the key first, then a page a call, then the file; false once done.
    bool Next();
    float progress() const;
    // Valid after the first Next.
    const Plan& plan() const { return plan_; }
    // The file, once Next has returned false; empty for an empty picture.
    std::vector<uint8_t> Take();

   private:
    // The next band of rows of the key's scan; true once the key is whole.
    bool ScanKey();
    void DrawHeader(int page, const std::string& place);
    // Key entries from `first` in the band [bottom, top] mm (from the page's foot);
    // returns the first entry left out.
    size_t DrawKey(size_t first, double bottom, double top);
    double KeyHeight() const;
    void DrawGridPage(int index);
    void DrawOverviewPage(int index);
    int NumberAt(int x, int y);
    // Number `number`'s pattern over the square at (x, y) mm (its bottom-left), `side` mm.
    void DrawPattern(int number, double x, double y, double side, Color32 ink);

    const Texture& color_;
    std::string title_;
    Plan plan_;
    std::unique_ptr<PdfWriter> pdf_;
    std::vector<Color32> colours_;  // number k's colour at k - 1
    std::unordered_map<uint32_t, int> numberOf_;
    uint32_t lastKey_ = 0;
    int lastNumber_ = 0;
    int step_ = 0, steps_ = 1;
    // The key's scan, a band of rows a call: about this many pixels, a few milliseconds.
    static constexpr int kScanPixelsAStep = 1 << 16;
    int scanRow_ = 0;
    std::vector<uint64_t> scanFirst_;  // by colour: where it first comes, column by column
    std::unordered_map<uint32_t, int> scanSlot_;
    uint32_t scanLastKey_ = 0;
    int scanLast_ = -1;
    std::vector<uint8_t> file_;
    bool patterns_ = false, patternsAll_ = false;
    ColorVisionMode patternMode_ = ColorVisionMode::Normal;
    std::vector<bool> patterned_;
  };

  // The whole file at once.
  static std::vector<uint8_t> Make(const Texture& color, const std::string& title, Paper paper);
};

}  // namespace tesserae
