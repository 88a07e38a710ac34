#include "engine/redraw_gate.h"

#include <cstring>

#include "engine/draw_list.h"

namespace tesserae {

namespace {

// Word-at-a-time multiply-xor: fast over the megabytes of a big board's vertices, and
// every input bit reaches the whole state.
class Digest {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; size >= 8; p += 8, size -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      Word(w);
    }
    uint64_t tail = size;
    for (size_t i = 0; i < size; ++i) tail = tail << 8 | p[i];
    Word(tail);
  }
  template <class T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
  void Word(uint64_t w) {
    h_ = (h_ ^ w) * 0x9E3779B97F4A7C15ull;
    h_ ^= h_ >> 29;
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 0xCBF29CE484222325ull;
};

}  // namespace

uint64_t RedrawGate::Fingerprint(const DrawFrame& frame) {
  static_assert(sizeof(DrawVertex) == 20, "vertices are hashed as bytes: no padding");
  static_assert(sizeof(DrawTextRun) == 36, "text runs are hashed as bytes: no padding");
  Digest d;
  d.Value(frame.width);
  d.Value(frame.height);
  d.Word(frame.lists.size());
  for (const DrawList& list : frame.lists) {
    d.Word(list.clear ? 1 : 0);
    if (list.clear) d.Value(list.clearColor);
    d.Word(list.vertices.size());
    d.Bytes(list.vertices.data(), list.vertices.size() * sizeof(DrawVertex));
    d.Word(list.indices.size());
    d.Bytes(list.indices.data(), list.indices.size() * sizeof(int32_t));
    d.Word(list.texts.size());
    d.Bytes(list.texts.data(), list.texts.size() * sizeof(DrawTextRun));
    d.Word(list.textBytes.size());
    d.Bytes(list.textBytes.data(), list.textBytes.size());
    d.Word(list.commands.size());
    for (const DrawCommand& c : list.commands) {
      // Versions are unique across textures, so the version names the pixels.
      d.Word(static_cast<uint64_t>(c.type) | static_cast<uint64_t>(c.filter) << 8 | uint64_t{c.clip} << 16);
      d.Word(c.texture ? c.texture->version() : 0);
      if (c.clip) d.Value(c.clipRect);
      d.Word(uint64_t{c.first} << 32 | c.count);
    }
  }
  return d.value();
}

bool RedrawGate::ShouldDraw(const DrawFrame& frame) {
  const uint64_t print = Fingerprint(frame);
  if (valid_ && print == shown_) {
    ++skipped_;
    return false;
  }
  shown_ = print;
  valid_ = true;
  ++drawn_;
  return true;
}

}  // namespace tesserae
