// Turns the framed photo into a puzzle's colour and grey pictures, in one of two
// styles, and measures what the player will paint. Used by the create screen and by
// the command-line maker, so both make the same puzzle from the same photo.
//
// Classic: the grid cut by nearest-neighbour sampling, then ColorMerger's greedy pass
// (the grey is of the colours before merging). Smooth:
//   1. sampling: each cell the area average, in linear light, of the photo pixels
//      under it (read from a copy box-filtered by a whole factor, made once a
//      photo, so a rebuild costs the grid, not the photo's megapixels); or, when the photo is pixel art scaled up by a
//      whole factor, the grid becomes the art's own and each cell is one of its pixels;
//   2. a palette of K colours (PaletteBuilder, OKLab), each cell matched to the
//      nearest by ΔE, or dithered (ordered: a Bayer pattern between a cell's two
//      nearest colours; diffusion: Floyd–Steinberg in OKLab);
//   3. without dithering, specks merged into their neighbours (RegionCleaner); pixel
//      art keeps every pixel, each being drawn on purpose;
//   4. the grey is of the final colours.
// A cell whose average alpha is under a half is transparent (0, 0, 0, 0), no tile;
// every other cell is opaque. Integer arithmetic throughout (see ColorScience): the
// same photo and settings give the same bytes everywhere.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "create/pixel_art_grid.h"
#include "engine/math.h"

namespace tesserae {

class Texture;

enum class CreateStyle { Classic = 0, Smooth = 1 };
enum class DitherMode { None = 0, Ordered = 1, Diffusion = 2 };

struct PuzzleSettings {
  CreateStyle style = CreateStyle::Classic;
  int colours = 16;  // Smooth: PaletteBuilder::kMinColours … kMaxColours
  DitherMode dither = DitherMode::None;
};

struct PuzzleStats {
  int tiles = 0;               // cells the board makes tiles of (not white, not transparent)
  int colours = 0;             // palette numbers
  int isolatedTiles = 0;       // tiles whose every neighbour has another number
  int paintSeconds = 0;        // the estimate of PaintSeconds
  int recommendedColours = 0;  // Smooth only; 0 otherwise
  int lookAlikePairs = 0;      // Smooth only: colour pairs closer than kLookAlikeDeltaE
  bool pixelArt = false;       // Smooth found the art's own grid
};

struct Puzzle {
  int width = 0, height = 0;
  std::vector<Color32> color;  // bottom row first
  std::vector<Color32> gray;
  PuzzleStats stats;
};

// A rectangle of photo pixels: x, y of its lower-left corner (rows from the bottom).
struct PhotoRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class PuzzleMaker {
 public:
  static constexpr int kMaxGrid = 200;
  // A pixel-art grid smaller than this is taken for a flat drawing, not art.
  static constexpr int kMinArtCells = 8;
  static constexpr double kLookAlikeDeltaE = 0.03;
  // The painting-time estimate: a tile dragged over, a tile hunted down on its own,
  // and a change of number.
  static constexpr int kTenthsPerTile = 4, kTenthsPerIsolated = 25, kTenthsPerColour = 50;

  // A photo box-filtered by a whole factor, in linear light premultiplied by alpha
  // (colours × alpha 0 … 255, alpha × 256): what Smooth averages its cells from.
  struct LinearImage {
    int width = 0, height = 0, factor = 1;
    std::vector<std::array<uint32_t, 4>> pixels;
    static LinearImage Of(const Texture& photo, int factor);
  };
  // The working image's short side is at least this (4 photo pixels a cell of the
  // largest grid): a rebuild averages about a million pixels, not the whole photo.
  static constexpr int kWorkingSide = 800;

  // The photo a Smooth puzzle is sampled from, prepared once a photo: its pixel-art
  // grid and its working image.
  struct Source {
    std::shared_ptr<const Texture> photo;
    PixelArtGrid grid;
    std::shared_ptr<const LinearImage> working;
    static Source Of(std::shared_ptr<const Texture> photo);
  };

  // `grid`: the cells cut from the crop by nearest-neighbour sampling, n × n.
  static Puzzle MakeClassic(std::vector<Color32> grid, int n);
  // `crop` in photo pixels, cut to n × n cells (unless pixel art sets its own grid).
  static Puzzle MakeSmooth(const Source& source, PhotoRect crop, int n, const PuzzleSettings& settings);

  // Each of the n × n cells of `crop`, the area average in linear light of the photo
  // pixels under it (transparent where mostly so): Smooth's sampling before the palette.
  static std::vector<Color32> AverageCells(const Texture& photo, PhotoRect crop, int n);

  static PuzzleStats Measure(const std::vector<Color32>& color, int width, int height);
  static int PaintSeconds(int tiles, int isolatedTiles, int colours);
  // "about 12 min", "under a minute", "about 1 h 20 min".
  static std::string DescribeTime(int seconds);

  static const char* StyleName(CreateStyle style);  // "classic", "smooth"
  static const char* DitherName(DitherMode mode);   // "none", "ordered", "diffusion"
  static bool ParseStyle(const std::string& text, CreateStyle& style);
  static bool ParseDither(const std::string& text, DitherMode& mode);
};

}  // namespace tesserae
