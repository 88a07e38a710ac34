// tesserae-create-report DIR: the create screen's two styles measured on three photos
// drawn in code (SamplePhotos). Writes DIR/create-NAME.png, the photo's crop beside
// its Classic and Smooth puzzles, and prints the table docs/create.md shows: colours,
// isolated tiles and the mean CIE76 ΔE of the tiles to the photo's own average over
// each tile.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "create/color_science.h"
#include "create/create_manager.h"
#include "engine/image_codec.h"
#include "engine/texture.h"
#include "tools/maker/sample_photos.h"

namespace tesserae {
namespace {

constexpr int kPanel = 240;  // pixels a side of each picture in the comparison
constexpr int kGap = 8;

double MeanDeltaE(const Puzzle& p, const Texture& photo) {
  const std::vector<Color32> reference =
      PuzzleMaker::AverageCells(photo, CreateManager::FramedCrop({photo.width(), photo.height()}), p.width);
  double sum = 0;
  int count = 0;
  for (size_t i = 0; i < reference.size() && i < p.color.size(); ++i) {
    if (reference[i].a == 0 || p.color[i].a == 0) continue;
    sum += ColorScience::DeltaE76(reference[i], p.color[i]);
    ++count;
  }
  return count ? sum / count : 0;
}

// Nearest-neighbour into a kPanel square at (left, 0) of `sheet`.
void Paste(std::vector<Color32>& sheet, int sheetWidth, int left, const std::vector<Color32>& pixels, int w, int h) {
  for (int y = 0; y < kPanel; ++y)
    for (int x = 0; x < kPanel; ++x) {
      Color32 c = pixels[static_cast<size_t>(y * h / kPanel) * w + x * w / kPanel];
      if (c.a == 0) c = ((x / 12 + y / 12) % 2) ? Color32{235, 235, 235, 255} : Color32{250, 250, 250, 255};
      sheet[static_cast<size_t>(y) * sheetWidth + left + x] = c;
    }
}

int Report(const std::string& dir) {
  std::filesystem::create_directories(dir);
  struct Sample {
    const char* name;
    std::shared_ptr<Texture> photo;
    int grid;
  };
  const Sample samples[] = {{"portrait", SamplePhotos::Portrait(), 50},
                            {"landscape", SamplePhotos::Landscape(), 50},
                            {"sprite", SamplePhotos::Sprite(), 33}};
  const PuzzleSettings classic{}, smooth{CreateStyle::Smooth, PuzzleSettings{}.colours, DitherMode::None};
  std::printf(
      "| Photo | Grid | Style | Colours | Isolated tiles | Mean ΔE to the photo | Painting time | Recommended colours "
      "|\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  auto row = [](const Sample& s, const Puzzle& p, const std::string& style) {
    std::printf("| %s | %d × %d | %s | %d | %d | %.1f | %s | %s |\n", s.name, p.width, p.height, style.c_str(),
                p.stats.colours, p.stats.isolatedTiles, MeanDeltaE(p, *s.photo),
                PuzzleMaker::DescribeTime(p.stats.paintSeconds).c_str(),
                p.stats.recommendedColours ? std::to_string(p.stats.recommendedColours).c_str() : "—");
  };
  for (const Sample& s : samples) {
    std::vector<Puzzle> puzzles{CreateManager::MakeFramed(s.photo, s.grid, classic),
                                CreateManager::MakeFramed(s.photo, s.grid, smooth)};
    row(s, puzzles[0], "Classic");
    row(s, puzzles[1], "Smooth, " + std::to_string(smooth.colours) + " colours");
    // The smallest details need more colours than the recommendation's.
    if (std::string(s.name) == "portrait") {
      PuzzleSettings more = smooth;
      more.colours = 32;
      puzzles.push_back(CreateManager::MakeFramed(s.photo, s.grid, more));
      row(s, puzzles.back(), "Smooth, 32 colours");
    }
    // The photo's framed crop, then the puzzles.
    const PhotoRect crop = CreateManager::FramedCrop({s.photo->width(), s.photo->height()});
    std::vector<Color32> cropped(static_cast<size_t>(crop.width) * crop.height);
    for (int y = 0; y < crop.height; ++y)
      for (int x = 0; x < crop.width; ++x)
        cropped[static_cast<size_t>(y) * crop.width + x] = s.photo->GetPixel32(crop.x + x, crop.y + y);
    const int panels = 1 + static_cast<int>(puzzles.size());
    const int width = panels * kPanel + (panels - 1) * kGap;
    std::vector<Color32> sheet(static_cast<size_t>(width) * kPanel, Color32{255, 255, 255, 255});
    Paste(sheet, width, 0, cropped, crop.width, crop.height);
    for (size_t k = 0; k < puzzles.size(); ++k)
      Paste(sheet, width, static_cast<int>(k + 1) * (kPanel + kGap), puzzles[k].color, puzzles[k].width,
            puzzles[k].height);
    const std::string file = dir + "/create-" + s.name + ".png";
    if (!ImageCodec::SavePng(file, *Texture::FromPixels(width, kPanel, std::move(sheet)))) {
      std::cerr << "tesserae-create-report: cannot write " << file << "\n";
      return 2;
    }
    // The photo itself, for trying the maker on.
    ImageCodec::SavePng(dir + "/photo-" + s.name + ".png", *s.photo);
  }
  return 0;
}

}  // namespace
}  // namespace tesserae

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tesserae-create-report DIR\n";
    return 2;
  }
  return tesserae::Report(argv[1]);
}
