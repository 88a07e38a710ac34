/*
 * Turns the text of a picture source into a PictureSource, or into a list of problems tied to line
 * numbers. Load checks the file's size and reads it, then passes the text to Parse, which runs a
 * one-use Parser over it. The parser walks the lines once, moving between header, palette and
 * pixel sections, and checks for missing or conflicting keys only after the last line. Errors go
 * into a vector the caller owns, and parsing carries on after each one, so a single run reports
 * many mistakes. Row widths and the letters used in rows are not checked here.
 */
#include "tools/picgen/picture_source.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tesserae {

namespace {

// Sources are a few kilobytes; anything this big is not one.
constexpr std::uintmax_t kMaxSourceBytes = 4u << 20;

// Returns a view into the same text, so nothing is copied. '\r' is dropped only at the end, which
// lets files with CRLF line ends parse like those with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The whole text must be the number: "12x", "+5" and the empty string all give null, as does a
// value too big for T. For an unsigned T a minus sign is refused too, rather than wrapping round.
template <typename T>
std::optional<T> ParseNumber(std::string_view s) {
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> SplitWords(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Makes untrusted text fit for a one-line message: at most 80 bytes are shown, and bytes outside
// printable ASCII become escapes, so a tab prints as \x09. The loop variable is unsigned so that
// bytes from 0x80 up compare and print as two hex digits.
std::string Quoted(std::string_view s) {
  std::string out = "'";
  for (unsigned char c : s.substr(0, 80)) {
    if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "'";
}

// Holds the state of one parse. Run moves the result out at the end, so a Parser serves for one
// text only, and the errors vector must outlive it.
class Parser {
 public:
  Parser(const std::string& file, std::vector<SourceError>& errors) : errors_(errors) { source_.file = file; }

  std::optional<PictureSource> Run(std::string_view text) {
    // The vector may already hold problems from other sources; comparing counts makes only this
    // one's errors fail the parse.
    const size_t errorsBefore = errors_.size();
    int lineNumber = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      ++lineNumber;
      Line(line, lineNumber);
      if (end == text.size()) break;
      pos = end + 1;
    }
    Finish(lineNumber);
    if (errors_.size() != errorsBefore) return std::nullopt;
    return std::move(source_);
  }

 private:
  enum class Section { Header, Palette, Pixels };

  void Error(int line, std::string message) { errors_.push_back({source_.file, line, std::move(message)}); }

  // Sorts a line by the current section. Nothing leaves the Pixels section, so pixel rows must
  // come last: a key written after them is taken as a row.
  void Line(std::string_view raw, int number) {
    if (raw.find('\0') != std::string_view::npos) {
      Error(number, "NUL byte in line");
      return;
    }
    std::string_view trimmed = Trim(raw);
    if (section_ == Section::Pixels) {
      // '#' and ' ' are never palette letters, so neither can start a row.
      if (trimmed.empty() || trimmed.front() == '#') return;
      // Checked on the raw line, since trimming has already removed the indent that would
      // otherwise vanish unnoticed from the row.
      if (raw.front() == ' ' || raw.front() == '\t') {
        Error(number, "pixel rows may not be indented");
        return;
      }
      source_.rows.emplace_back(trimmed);
      // Kept in step with rows, one entry each, so LineOfRow can look up by row index.
      source_.rowLines.push_back(number);
      return;
    }
    if (trimmed.empty() || trimmed.front() == '#') return;
    const bool indented = raw.front() == ' ' || raw.front() == '\t';
    if (section_ == Section::Palette && indented) {
      PaletteLine(trimmed, number);
      return;
    }
    // Any unindented line ends the palette. This comes before HeaderLine, which may open a new
    // section itself.
    section_ = Section::Header;
    if (indented) {
      Error(number, "unexpected indented line outside the palette");
      return;
    }
    HeaderLine(trimmed, number);
  }

  void HeaderLine(std::string_view line, int number) {
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      Error(number, "expected 'key: value', got " + Quoted(line));
      return;
    }
    std::string key(Trim(line.substr(0, colon)));
    std::string_view value = Trim(line.substr(colon + 1));
    // Records the line where a key first appears; 0 means not seen yet. It is set before the value
    // is checked, so a key with a bad value is reported once and not again as missing by Finish.
    auto once = [&](int& seenLine) {
      if (seenLine != 0) {
        Error(number, "'" + key + "' given twice (first on line " + std::to_string(seenLine) + ")");
        return false;
      }
      seenLine = number;
      return true;
    };
    if (key == "name") {
      if (!once(source_.nameLine)) return;
      if (!PictureSource::IsValidName(value)) {
        Error(number, "name " + Quoted(value) + " must be 1 to 64 of A-Z a-z 0-9 _ -");
        return;
      }
      source_.name = value;
    } else if (key == "size") {
      if (!once(source_.sizeLine)) return;
      auto size = ParseNumber<int>(value);
      if (!size || *size < 1 || *size > PictureSource::kMaxSize) {
        Error(number,
              "size " + Quoted(value) + " must be a whole number from 1 to " + std::to_string(PictureSource::kMaxSize));
        return;
      }
      source_.size = *size;
    } else if (key == "locked") {
      if (!once(lockedLine_)) return;
      if (value == "true" || value == "false") {
        source_.locked = value == "true";
      } else {
        Error(number, "locked must be true or false, got " + Quoted(value));
      }
    } else if (key == "palette") {
      if (!once(source_.paletteLine)) return;
      if (!value.empty()) Error(number, "palette entries go on the following indented lines");
      // The section opens even after the error above, so the entries that follow are still read as
      // palette lines.
      section_ = Section::Palette;
    } else if (key == "pixels") {
      if (!once(source_.pixelsLine)) return;
      if (!value.empty()) Error(number, "pixel rows go on the following lines");
      section_ = Section::Pixels;
    } else if (key == "generator") {
      if (!once(source_.generatorLine)) return;
      if (value.empty()) Error(number, "generator needs a name");
      source_.generator = value;
    } else if (key == "seed") {
      if (!once(seedLine_)) return;
      auto seed = ParseNumber<uint64_t>(value);
      if (!seed) {
        Error(number, "seed " + Quoted(value) + " must be a whole number");
        return;
      }
      source_.seed = *seed;
    } else {
      Error(number, "unknown key " + Quoted(key));
    }
  }

  // Takes 4 or 5 words: "a 10 20 30" gives opaque (10, 20, 30, 255), and a fifth word replaces the
  // alpha. A trailing remark after the numbers is not allowed, as its words would count.
  void PaletteLine(std::string_view line, int number) {
    auto words = SplitWords(line);
    if (words.size() != 4 && words.size() != 5) {
      Error(number, "palette entry must be 'LETTER R G B [A]', got " + Quoted(line));
      return;
    }
    if (words[0].size() != 1 || !PictureSource::IsValidLetter(words[0][0])) {
      Error(number, "palette letter " + Quoted(words[0]) + " must be one printable character other than . and #");
      return;
    }
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 1; i < words.size(); ++i) {
      auto v = ParseNumber<int>(words[i]);
      if (!v || *v < 0 || *v > 255) {
        Error(number, "colour value " + Quoted(words[i]) + " must be 0 to 255");
        return;
      }
      channels[i - 1] = static_cast<uint8_t>(*v);
    }
    const char letter = words[0][0];
    const Color32 color{channels[0], channels[1], channels[2], channels[3]};
    if (color.a == 0) {
      Error(number, std::string("letter '") + letter + "' is fully transparent; use '.' for transparent pixels");
      return;
    }
    for (const PaletteEntry& e : source_.palette) {
      if (e.letter == letter) {
        Error(number,
              std::string("letter '") + letter + "' defined twice (first on line " + std::to_string(e.line) + ")");
        return;
      }
      // Equal colours would be one number in the game; two letters for it is a slip.
      if (e.color == color) {
        Error(number, std::string("letter '") + letter + "' has the same colour as '" + e.letter + "' (line " +
                          std::to_string(e.line) + ")");
        return;
      }
    }
    source_.palette.push_back({letter, color, number});
  }

  void Finish(int lastLine) {
    if (source_.nameLine == 0) Error(1, "missing 'name:'");
    if (source_.sizeLine == 0) Error(1, "missing 'size:'");
    if (lockedLine_ == 0) Error(1, "missing 'locked:'");
    if (source_.paletteLine == 0) Error(1, "missing 'palette:'");
    const bool hasPixels = source_.pixelsLine != 0;
    const bool hasGenerator = source_.generatorLine != 0;
    if (hasPixels && hasGenerator) {
      Error(source_.generatorLine, "give either 'pixels:' or 'generator:', not both");
    } else if (!hasPixels && !hasGenerator) {
      Error(lastLine, "missing 'pixels:' (or 'generator:' and 'seed:')");
    }
    if (hasGenerator && seedLine_ == 0) Error(source_.generatorLine, "a generator needs 'seed:'");
    if (!hasGenerator && seedLine_ != 0) Error(seedLine_, "'seed:' without 'generator:'");
  }

  PictureSource source_;
  std::vector<SourceError>& errors_;
  Section section_ = Section::Header;
  int lockedLine_ = 0;
  int seedLine_ = 0;
};

}  // namespace

std::string SourceError::ToString() const { return file + ":" + std::to_string(line) + ": " + message; }

std::optional<PictureSource> PictureSource::Parse(std::string_view text, const std::string& file,
                                                  std::vector<SourceError>& errors) {
  return Parser(file, errors).Run(text);
}

std::optional<PictureSource> PictureSource::Load(const std::string& path, std::vector<SourceError>& errors) {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(path, ec);
  if (ec) {
    errors.push_back({path, 0, "cannot read: " + ec.message()});
    return std::nullopt;
  }
  if (bytes > kMaxSourceBytes) {
    errors.push_back(
        {path, 0,
         "file is " + std::to_string(bytes) + " bytes; a source is at most " + std::to_string(kMaxSourceBytes)});
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // An empty file passes this check, because only the buffer's state fails when nothing is copied;
  // Parse then reports the missing keys.
  if (!in) {
    errors.push_back({path, 0, "cannot read"});
    return std::nullopt;
  }
  auto source = Parse(buffer.str(), path, errors);
  if (!source) return std::nullopt;
  const std::string stem = std::filesystem::path(path).stem().string();
  // Only .pic files are held to this: "cat.pic" must say "name: cat", while other extensions may
  // carry any valid name.
  if (std::filesystem::path(path).extension() == ".pic" && source->name != stem) {
    errors.push_back(
        {path, source->nameLine, "name '" + source->name + "' must match the file name '" + stem + ".pic'"});
    return std::nullopt;
  }
  return source;
}

bool PictureSource::IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Bytes from 0x80 up are refused whether char is signed or not: they are either negative, so below
// ' ', or above 0x7F.
bool PictureSource::IsValidLetter(char letter) {
  return letter > ' ' && letter < 0x7F && letter != kTransparent && letter != '#';
}

// Null when the letter is not in the palette. The pointer refers into the palette vector, so it
// does not survive a change to it.
const PaletteEntry* PictureSource::FindLetter(char letter) const {
  for (const PaletteEntry& e : palette)
    if (e.letter == letter) return &e;
  return nullptr;
}

// Generated rows have no line of their own, so problems in them point at the 'generator:' line.
int PictureSource::LineOfRow(size_t row) const {
  if (row < rowLines.size()) return rowLines[row];
  return generatorLine != 0 ? generatorLine : pixelsLine;
}

}  // namespace tesserae
