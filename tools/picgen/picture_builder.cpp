/*
 * Turns a parsed picture source into a colour texture and a gray one of the same size. The rows
 * come from the source or, when it names a generator, from there. CheckRows must pass before the
 * pixel loop, which indexes rows and looks up letters without checks of its own. The error list is
 * shared with the caller and may already hold entries, so success is judged by whether it grew,
 * not by whether it is empty.
 */
#include "tools/picgen/picture_builder.h"

#include <cmath>
#include <set>

#include "tools/picgen/picture_generator.h"

namespace tesserae {

namespace {

std::string Letter(char c) { return std::string("'") + c + "'"; }

bool CheckRows(const PictureSource& source, std::vector<SourceError>& errors) {
  const size_t before = errors.size();
  auto error = [&](int line, std::string message) { errors.push_back({source.file, line, std::move(message)}); };
  const auto size = static_cast<size_t>(source.size);
  if (source.rows.size() != size) {
    // A wrong count belongs to no single row, so it is pinned to the generator line, or to the
    // pixels line when generatorLine is 0. The rows that do exist are still checked below.
    error(source.generatorLine != 0 ? source.generatorLine : source.pixelsLine,
          "expected " + std::to_string(size) + " pixel rows, found " + std::to_string(source.rows.size()));
  }
  for (size_t y = 0; y < source.rows.size(); ++y) {
    const std::string& row = source.rows[y];
    const int line = source.LineOfRow(y);
    if (row.size() != size) {
      error(line, "row " + std::to_string(y + 1) + " has " + std::to_string(row.size()) + " pixels, expected " +
                      std::to_string(size));
    }
    // One complaint a row is enough to find the slip.
    for (size_t x = 0; x < row.size(); ++x) {
      const char c = row[x];
      if (c != PictureSource::kTransparent && !source.FindLetter(c)) {
        error(line, "unknown palette letter " + Letter(c) + " at column " + std::to_string(x + 1));
        break;
      }
    }
  }
  return errors.size() == before;
}

}  // namespace

std::optional<BuiltPicture> PictureBuilder::Build(PictureSource source, std::vector<SourceError>& errors) {
  if (!source.generator.empty()) {
    auto rows = PictureGenerator::Generate(source.generator, source.size, source.seed);
    if (!rows) {
      errors.push_back({source.file, source.generatorLine,
                        "unknown generator '" + source.generator + "' (known: " + PictureGenerator::Known() + ")"});
      return std::nullopt;
    }
    source.rows = std::move(*rows);
    // These line numbers described the rows just replaced.
    source.rowLines.clear();
  }
  if (!CheckRows(source, errors)) return std::nullopt;

  const size_t before = errors.size();
  const int n = source.size;
  BuiltPicture picture;
  picture.name = source.name;
  picture.size = n;
  picture.locked = source.locked;
  std::vector<Color32> color(static_cast<size_t>(n) * static_cast<size_t>(n));
  std::vector<Color32> gray(color.size());
  std::set<char> used;
  for (int row = 0; row < n; ++row) {
    // Sources list the top row first; textures keep the bottom row first.
    const int y = n - 1 - row;
    for (int x = 0; x < n; ++x) {
      const char c = source.rows[static_cast<size_t>(row)][static_cast<size_t>(x)];
      Color32 pixel{};
      if (c != PictureSource::kTransparent) {
        // FindLetter cannot come back empty here: CheckRows has refused every letter outside the
        // palette.
        pixel = source.FindLetter(c)->color;
        used.insert(c);
      }
      // With n = 16, source row 0 goes to y = 15, so its first pixel is at index 240; source row
      // 15 starts at index 0.
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(n) + static_cast<size_t>(x);
      color[i] = pixel;
      gray[i] = GrayOf(pixel);
    }
  }
  // An unused letter is an error, even for a background colour. Used background letters are
  // accepted but not counted, so a palette of white and red, both used, counts as 1.
  for (const PaletteEntry& e : source.palette) {
    if (!used.count(e.letter)) {
      errors.push_back({source.file, e.line, "palette letter " + Letter(e.letter) + " is never used"});
    } else if (!IsBackground(e.color)) {
      ++picture.colors;
    }
  }
  if (picture.colors < kMinColors || picture.colors > kMaxColors) {
    errors.push_back({source.file, source.paletteLine,
                      std::to_string(picture.colors) + " paintable colours; a picture needs " +
                          std::to_string(kMinColors) + " to " + std::to_string(kMaxColors) +
                          " (white and '.' make no tile)"});
  }
  // Unused letters and a bad colour count are gathered first, so both show up in one run.
  if (errors.size() != before) return std::nullopt;
  picture.color = Texture(n, n);
  picture.color.SetPixels32(std::move(color));
  picture.color.filterMode = FilterMode::Point;
  picture.gray = Texture(n, n);
  picture.gray.SetPixels32(std::move(gray));
  picture.gray.filterMode = FilterMode::Point;
  return picture;
}

// Rounds to the nearest level, so 127.6 becomes 128, and keeps alpha, so transparent pixels stay
// transparent in the gray texture.
Color32 PictureBuilder::GrayOf(Color32 color) {
  const float luminance = color.ToColor().Brightness() * 255.0f;
  const auto v = static_cast<uint8_t>(std::lround(luminance) & 0xFF);
  return {v, v, v, color.a};
}

// Alpha 0 counts whatever the colour, but white must match exactly: 254, 255, 255 is paintable,
// and so is white with alpha 254.
bool PictureBuilder::IsBackground(Color32 color) { return color.a == 0 || color == Color32{255, 255, 255, 255}; }

}  // namespace tesserae
