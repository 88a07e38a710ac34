// One picture source file, as written: a name, a side length, a lock flag, a
// palette of letters and either the pixel rows (top row first, as drawn) or the name
// of a generator and its seed. Parsing checks the form of each line; whether the
// rows fit the palette is checked when the picture is built (PictureBuilder).
//
//   name: cat
//   size: 16
//   locked: false
//   palette:
//     K 20 20 24
//     O 240 140 40 255      (alpha is optional, 255 by default)
//   pixels:
//   ....K......K....
//
// '.' is a transparent pixel; '#' starts a comment line.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace tesserae {

// A problem in a source file, reported as "file:line: message".
struct SourceError {
  std::string file;
  int line = 0;
  std::string message;
  std::string ToString() const;
};

struct PaletteEntry {
  char letter = 0;
  Color32 color;
  int line = 0;
};

class PictureSource {
 public:
  // Pictures are square; a side past this is refused (it would be over a million tiles).
  static constexpr int kMaxSize = 1024;
  static constexpr char kTransparent = '.';

  std::string file;  // as given, for messages
  std::string name;
  int nameLine = 0;
  int size = 0;
  int sizeLine = 0;
  bool locked = false;
  std::vector<PaletteEntry> palette;
  int paletteLine = 0;
  // Top row first. Filled from the file, or by the generator when one is named.
  std::vector<std::string> rows;
  std::vector<int> rowLines;
  int pixelsLine = 0;
  std::string generator;
  int generatorLine = 0;
  uint64_t seed = 0;

  // Appends every problem found to `errors`; a result only when there were none.
  static std::optional<PictureSource> Parse(std::string_view text, const std::string& file,
                                            std::vector<SourceError>& errors);
  // Reads and parses a file. A "NAME.pic" file must declare "name: NAME", so the
  // build knows every output file name from the file names alone.
  static std::optional<PictureSource> Load(const std::string& path, std::vector<SourceError>& errors);

  // Picture names become file names, URLs and preference keys: 1 to 64 of
  // A-Z a-z 0-9 '_' '-'.
  static bool IsValidName(std::string_view name);
  // Letters a palette may use: printable ASCII except '.', '#' and space.
  static bool IsValidLetter(char letter);

  const PaletteEntry* FindLetter(char letter) const;
  // The line to blame for a pixel problem in row `row`.
  int LineOfRow(size_t row) const;
};

}  // namespace tesserae
