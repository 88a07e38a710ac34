/*
 * Keeps typed preferences in memory and mirrors them to a versioned JSON file. Load fills values_
 * from the file, moving a corrupt file aside whole and a bad entry aside alone. The setters and
 * deleters touch only memory and raise dirty_ on a real change; Save writes the file when dirty_
 * is set and lowers it once the write succeeds. Floats travel as text and strings that are not
 * UTF-8 as base64, so each value reads back as it was stored.
 */
#include "engine/pref_store.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <system_error>

#include "engine/file_io.h"
#include "engine/log.h"

namespace tesserae {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Save and SetAside write this number and ParseFile accepts no other, so raising it alone would
// make Load move existing files aside as corrupt.
constexpr int kFileVersion = 1;
// A store this big is not ours; reading it whole would only hurt.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

// Length of the UTF-8 sequence at s[i], or 0 if it is not well-formed (RFC 3629:
// no overlong forms, no surrogates, nothing past U+10FFFF). The JSON writer throws
// on exactly these, so strings are checked before they reach it.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  // The second byte's range narrows for four lead bytes: E0 80 80 would be overlong, ED A0 80 is
  // the surrogate U+D800, F0 80 80 80 is overlong, and F4 90 80 80 is U+110000. Leads C0 and C1
  // can only start overlong forms, so they fall through to 0.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; this must come before the reads of the
  // following bytes.
  if (i + n > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ToValidUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) {
      // U+FFFD stands in for one bad byte, and the scan resumes at the very next byte, so a valid
      // character after it is kept. A cut-off E2 82 gives two of them.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard base64 with padding: three bytes make four digits, and a remainder of one or two bytes
// is padded to four. The byte 0x4D ("M") becomes v = 0x4D0000, whose top two digits are 19 and 16,
// giving "TQ==".
std::string Base64Encode(std::string_view in) {
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  auto at = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += kBase64[v & 63];
  }
  if (i + 1 == in.size()) {
    unsigned v = at(i) << 16;
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    unsigned v = (at(i) << 16) | (at(i + 1) << 8);
    out += kBase64[v >> 18];
    out += kBase64[(v >> 12) & 63];
    out += kBase64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// The inverse of Base64Encode, strict about length, alphabet and padding. Empty input decodes to
// an empty string. On false, out may hold the groups decoded so far, so callers must not use it.
bool Base64Decode(std::string_view in, std::string& out) {
  if (in.size() % 4 != 0) return false;
  out.clear();
  out.reserve(in.size() / 4 * 3);
  auto digit = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (size_t i = 0; i < in.size(); i += 4) {
    bool last = i + 4 == in.size();
    // Padding counts only in the last group; an '=' in an earlier one reaches digit and is refused
    // as -1.
    int pad = last ? (in[i + 3] == '=') + (in[i + 2] == '=') : 0;
    if (pad == 1 && in[i + 2] == '=') return false;  // "x=y=" style
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits, and the bytes they would have made are left out below:
      // "TQ==" gives v = 0x4D0000 with pad 2, so only 0x4D is appended.
      int d = k >= 4 - pad ? 0 : digit(in[i + k]);
      if (d < 0) return false;
      v = (v << 6) | static_cast<unsigned>(d);
    }
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(v & 0xFF);
  }
  return true;
}

// Shortest text that reads back as the same float, NaN and infinities included.
std::string FloatToText(float value) {
  char buf[32];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the length comes from result.ptr.
  return std::string(buf, result.ptr);
}

bool TextToFloat(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  auto result = std::from_chars(text.data(), end, value);
  // The whole text must be used up: "1.5x" is refused, as are an empty text and a value outside
  // float's range.
  return result.ec == std::errc() && result.ptr == end;
}

// Keys come from the file; a huge one would flood the log.
std::string ShortKey(const std::string& key) {
  constexpr size_t kMax = 200;
  // The cut may fall inside a multi-byte character, so the text is repaired after cutting, not
  // before.
  return key.size() <= kMax ? ToValidUtf8(key) : ToValidUtf8(key.substr(0, kMax)) + "...";
}

}  // namespace

// Reads nothing; the values stay empty until Load. With an empty path the store lives in memory
// only: Load just clears it, and Save succeeds without writing.
PrefStore::PrefStore(std::string filePath) : filePath_(std::move(filePath)) {}

// Starts from an empty store, so unsaved changes are lost and each early return leaves no values.
// A file that cannot be read is logged and left in place; one that is read but makes no sense is
// moved aside.
void PrefStore::Load() {
  values_.clear();
  dirty_ = false;
  if (filePath_.empty()) return;

  std::error_code ec;
  const std::string tmpPath = filePath_ + ".tmp";
  // Only a crash between writing and renaming leaves this; the file itself still
  // holds the previous flush.
  if (fs::exists(tmpPath, ec)) {
    if (fs::remove(tmpPath, ec))
      Log::Warning("removed " + tmpPath + " left by an unfinished preference flush");
    else
      Log::Warning("cannot remove " + tmpPath + " left by an unfinished preference flush: " + ec.message());
  }

  if (!fs::exists(filePath_, ec)) {
    // A file that does not exist leaves ec clear and is the normal first start, so it is not
    // logged.
    if (ec) Log::Error("cannot read preferences " + filePath_ + ": " + ec.message());
    return;
  }
  if (!fs::is_regular_file(filePath_, ec)) {
    Log::Error("cannot read preferences " + filePath_ + ": not a regular file");
    return;
  }
  auto size = fs::file_size(filePath_, ec);
  if (ec) {
    Log::Error("cannot read preferences " + filePath_ + ": " + ec.message());
    return;
  }
  if (size > kMaxFileBytes) {
    MoveAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
    return;
  }
  std::ifstream in(filePath_, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  // An empty file sets the fail bit of text, not of in, so it passes here and is then moved aside
  // as not JSON.
  if (!in || in.bad()) {
    Log::Error("cannot read preferences " + filePath_);
    return;
  }
  std::string error;
  Json rejected = Json::object();
  if (!ParseFile(text.str(), error, rejected)) {
    values_.clear();
    MoveAside(error);
  } else if (!rejected.empty()) {
    SetAside(rejected);
  }
}

// Returns false only for faults of the whole document, all found before the first entry is stored.
// Bad entries still give true and are returned in rejected, keyed by name with the entry and the
// reason.
bool PrefStore::ParseFile(const std::string& text, std::string& error, Json& rejected) {
  Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = "not JSON";
    return false;
  }
  // The order matters: contains comes before operator[], which would insert a missing member, and
  // the type test before get. A version written as 1.0 is a float and is refused.
  if (!doc.is_object() || !doc.contains("version") || !doc["version"].is_number_integer() ||
      doc["version"].get<std::int64_t>() != kFileVersion) {
    error = "no \"version\": " + std::to_string(kFileVersion);
    return false;
  }
  auto values = doc.find("values");
  if (values == doc.end() || !values->is_object()) {
    error = "no \"values\" object";
    return false;
  }
  // One bad entry costs only itself: it is set aside with its reason, the rest load.
  for (const auto& [key, entry] : values->items()) {
    const char* problem = ParseEntry(key, entry);
    if (problem) rejected[key] = {{"entry", entry}, {"reason", problem}};
  }
  return true;
}

// Stores one entry in values_ and returns null, or returns the reason and stores nothing. The
// reasons are string literals, so the pointer stays valid after the call.
const char* PrefStore::ParseEntry(const std::string& key, const Json& entry) {
  if (!entry.is_object() || !entry.contains("t") || !entry["t"].is_string()) return "no type";
  const std::string& type = entry["t"].get_ref<const std::string&>();
  auto v = entry.find("v");
  if (type == "i") {
    if (v == entry.end() || !v->is_number_integer()) return "not an integer";
    // The parser holds non-negative integers as unsigned, so they are compared that way. Read as
    // signed, 18446744073709551615 would become -1 and pass the range test.
    if (v->is_number_unsigned() ? v->get<std::uint64_t>() > std::numeric_limits<int>::max()
                                : (v->get<std::int64_t>() < std::numeric_limits<int>::min() ||
                                   v->get<std::int64_t>() > std::numeric_limits<int>::max()))
      return "integer out of range";
    values_[key] = static_cast<int>(v->get<std::int64_t>());
  } else if (type == "f") {
    float f = 0;
    if (v == entry.end() || !v->is_string() || !TextToFloat(v->get<std::string>(), f)) return "not a float";
    values_[key] = f;
  } else if (type == "s") {
    // A string in "v" wins; "b64" is looked at only when "v" is missing or of another type.
    if (v != entry.end() && v->is_string()) {
      values_[key] = v->get<std::string>();
    } else if (auto b = entry.find("b64"); b != entry.end() && b->is_string()) {
      std::string bytes;
      if (!Base64Decode(b->get<std::string>(), bytes)) return "bad base64";
      values_[key] = std::move(bytes);
    } else {
      return "not a string";
    }
  } else {
    return "unknown type";
  }
  return nullptr;
}

// The first unused name from .corrupt-1 to .corrupt-9999, so earlier set-aside files are not
// overwritten. A name whose check fails counts as taken; empty means none was found.
std::string PrefStore::FreeCorruptPath() const {
  std::error_code ec;
  for (int n = 1; n < 10000; ++n) {
    std::string candidate = filePath_ + ".corrupt-" + std::to_string(n);
    if (!fs::exists(candidate, ec) && !ec) return candidate;
  }
  return {};
}

void PrefStore::MoveAside(const std::string& reason) {
  std::error_code ec;
  std::string target = FreeCorruptPath();
  if (!target.empty()) fs::rename(filePath_, target, ec);
  // With no target the rename is skipped and ec stays clear, so the message then carries no system
  // error.
  if (target.empty() || ec) {
    Log::Error("preferences " + filePath_ + " are corrupt (" + reason + ") and could not be moved to " +
               (target.empty() ? filePath_ + ".corrupt-<n>" : target) + (ec ? ": " + ec.message() : std::string()) +
               "; starting empty");
    return;
  }
  Log::Error("preferences " + filePath_ + " are corrupt (" + reason + "); moved to " + target + ", starting empty");
}

void PrefStore::SetAside(const Json& rejected) {
  // The bad entries go to a file of the store's own form, so a fixed copy can be
  // merged back by hand; the store's file is then rewritten without them.
  std::string target = FreeCorruptPath();
  Json aside = Json::object();
  for (const auto& [key, bad] : rejected.items()) aside[key] = bad["entry"];
  std::string error = "no free name";
  std::string contents;
  // dump throws on text it cannot encode. Clearing target then skips the copy, and the store's
  // file is left as it is.
  try {
    contents = Json{{"version", kFileVersion}, {"values", std::move(aside)}}.dump() + "\n";
  } catch (const std::exception& e) {
    error = e.what();
    target.clear();
  }
  bool copied = false;
  if (!target.empty()) {
    // Owner only, like the store itself.
    const FileIo::WriteResult result = FileIo::WriteAtomically(
        target, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()), 0600);
    // replaced() rather than ok(): a copy that is in place but whose folder could not be synced
    // still counts.
    copied = result.replaced();
    if (!copied) error = result.errorText();
  }
  for (const auto& [key, bad] : rejected.items())
    Log::Error("preference \"" + ShortKey(key) + "\" in " + filePath_ + " is unreadable (" +
               bad["reason"].get<std::string>() + ")" + (copied ? "; moved to " + target : "; dropped"));
  if (!copied) {
    // The file keeps the bad entries until the next flush; nothing readable is lost.
    Log::Error("preferences " + filePath_ + ": " + std::to_string(rejected.size()) +
               " unreadable value(s) could not be copied aside: " + error);
    return;
  }
  Log::Error("preferences " + filePath_ + ": " + std::to_string(rejected.size()) +
             " unreadable value(s) moved aside to " + target + ", " + std::to_string(values_.size()) + " kept");
  // Load cleared dirty_ and loading does not set it, so without this Save would return at once.
  // The rewrite comes after the copy: a crash in between leaves the bad entries in both files
  // rather than in neither.
  dirty_ = true;
  Save();
}

// The one path for all three setters. A key may change type, as the new value replaces the old
// whatever it held.
void PrefStore::Set(const std::string& key, Value value) {
  // Keys become JSON member names, which must be text.
  if (!IsValidUtf8(key)) {
    Log::Warning("preference key \"" + ToValidUtf8(key) + "\" is not valid UTF-8; not stored");
    return;
  }
  auto it = values_.find(key);
  // The type index is compared first: int 1 and float 1 are different values, and std::get<float>
  // on a stored int would throw.
  if (it != values_.end()) {
    // Compare float bits, so NaN equals itself and -0 differs from 0.
    bool same = it->second.index() == value.index() &&
                (std::holds_alternative<float>(value)
                     ? FloatToText(std::get<float>(it->second)) == FloatToText(std::get<float>(value))
                     : it->second == value);
    // Returning before dirty_ is set means that setting the same value again causes no file write.
    if (same) return;
    it->second = std::move(value);
  } else {
    values_.emplace(key, std::move(value));
  }
  dirty_ = true;
}

void PrefStore::SetInt(const std::string& key, int value) { Set(key, value); }
void PrefStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void PrefStore::SetString(const std::string& key, std::string value) { Set(key, std::move(value)); }

// A value of another type is not converted: after SetFloat("a", 1), GetInt("a", 5) gives 5
// although HasKey("a") is true. GetFloat and GetString follow the same rule.
int PrefStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float PrefStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PrefStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

bool PrefStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void PrefStore::DeleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void PrefStore::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

// A view for reading, not the file's form: types have full names, and bytes that are not UTF-8 are
// replaced, so a string may not survive a round trip through it.
Json PrefStore::Keys() const {
  Json out = Json::object();
  for (const auto& [key, value] : values_) {
    Json entry;
    if (const int* i = std::get_if<int>(&value)) {
      entry = {{"type", "int"}, {"value", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      // JSON has no NaN or infinity, so those are shown as text.
      Json shown = std::isfinite(*f) ? Json(*f) : Json(FloatToText(*f));
      entry = {{"type", "float"}, {"value", shown}};
    } else {
      entry = {{"type", "string"}, {"value", ToValidUtf8(std::get<std::string>(value))}};
    }
    out[key] = std::move(entry);
  }
  return out;
}

// True means nothing is left to write, including when nothing had changed. On failure dirty_ stays
// set, so the next Save tries again with the values of that time.
bool PrefStore::Save() {
  if (!dirty_) return true;
  if (filePath_.empty()) {
    dirty_ = false;
    return true;
  }
  Json values = Json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      values[key] = {{"t", "i"}, {"v", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      // Written as text, which ParseEntry requires: it holds NaN and infinities and reads back as
      // exactly the same float.
      values[key] = {{"t", "f"}, {"v", FloatToText(*f)}};
    } else {
      const std::string& s = std::get<std::string>(value);
      // Arbitrary bytes (a server's reply, say) survive as base64.
      if (IsValidUtf8(s))
        values[key] = {{"t", "s"}, {"v", s}};
      else
        values[key] = {{"t", "s"}, {"b64", Base64Encode(s)}};
    }
  }
  std::string contents;
  try {
    contents = Json{{"version", kFileVersion}, {"values", std::move(values)}}.dump();
  } catch (const std::exception& e) {
    Log::Error("cannot save preferences " + filePath_ + ": " + e.what());
    return false;
  }
  contents += '\n';
  if (!WriteFile(contents)) {
    // Called for a failed write only; a failure to build the JSON returns earlier with just the
    // log entry.
    if (onSaveFailed) onSaveFailed();
    return false;
  }
  dirty_ = false;
  return true;
}

bool PrefStore::WriteFile(const std::string& contents) {
  fs::path folder = fs::path(filePath_).parent_path();
  // A bare file name has no parent path, so there is no folder to create. An error from creating
  // one is not reported here: if the folder is missing, the write below fails and is logged.
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  // Owner only: the store may hold a reply from a server.
  const FileIo::WriteResult result = FileIo::WriteAtomically(
      filePath_, std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()), 0600);
  if (result.ok()) return true;
  const std::string reason = result.errorText();
  // The new contents are already in place and only the folder's sync failed, so this counts as
  // saved and Save clears dirty_.
  if (result.replaced()) {
    Log::Warning("preferences " + filePath_ + " written, but syncing " + (folder.empty() ? "." : folder.string()) +
                 " failed: " + reason);
    return true;
  }
  // Names the step that failed for the log; a step other than the three tested is reported as
  // "write".
  const char* step = result.step == FileIo::WriteStep::Open     ? "open "
                     : result.step == FileIo::WriteStep::Close  ? "close "
                     : result.step == FileIo::WriteStep::Rename ? "rename "
                                                                : "write ";
  Log::Error("cannot save preferences " + filePath_ + ": " + step + result.temporaryPath + ": " + reason);
  return false;
}

}  // namespace tesserae
