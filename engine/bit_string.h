// A string of "0" and "1" digits kept as bits: what a picture's progress is, at an
// eighth of the bytes. Bit i is digit i; words are little endian, so the bytes on
// disk are the same on every machine this game builds for.
#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tesserae {

static_assert(std::endian::native == std::endian::little, "the stored bytes are the words' own");

class BitString {
 public:
  BitString() = default;
  explicit BitString(size_t size) : words_((size + 63) / 64, 0), size_(size) {}

  // Nothing unless every character is '0' or '1'.
  static std::optional<BitString> FromDigits(std::string_view digits) {
    BitString bits(digits.size());
    for (size_t i = 0; i < digits.size(); ++i) {
      if (digits[i] == '1')
        bits.words_[i >> 6] |= uint64_t{1} << (i & 63);
      else if (digits[i] != '0')
        return std::nullopt;
    }
    return bits;
  }
  // Nothing unless `bytes` holds exactly `size` bits with the unused ones clear.
  static std::optional<BitString> FromBytes(std::span<const uint8_t> bytes, size_t size) {
    if (bytes.size() != (size + 7) / 8) return std::nullopt;
    BitString bits(size);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(bits.words_.data()));
    if (size % 8 != 0 && (bytes.back() >> (size % 8)) != 0) return std::nullopt;
    return bits;
  }

  size_t size() const { return size_; }
  bool Get(size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
  void Set(size_t i, bool on) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    words_[i >> 6] = on ? words_[i >> 6] | bit : words_[i >> 6] & ~bit;
  }
  // Appends digits; false (and nothing appended) unless each is '0' or '1'.
  bool AppendDigits(std::string_view digits) {
    for (char c : digits)
      if (c != '0' && c != '1') return false;
    for (char c : digits) {
      if (size_ % 64 == 0) words_.push_back(0);
      if (c == '1') words_.back() |= uint64_t{1} << (size_ % 64);
      ++size_;
    }
    return true;
  }
  size_t Count() const {
    size_t n = 0;
    for (uint64_t w : words_) n += static_cast<size_t>(std::popcount(w));
    return n;
  }

  std::string ToDigits() const {
    std::string out(size_, '0');
    for (size_t i = 0; i < size_; ++i)
      if (Get(i)) out[i] = '1';
    return out;
  }
  // The (size + 7) / 8 bytes that FromBytes reads back.
  std::span<const uint8_t> Bytes() const { return {reinterpret_cast<const uint8_t*>(words_.data()), (size_ + 7) / 8}; }
  // Bits set in either (the longer one's length).
  void UniteWith(const BitString& other) {
    if (other.size_ > size_) {
      words_.resize(other.words_.size(), 0);
      size_ = other.size_;
    }
    for (size_t w = 0; w < other.words_.size(); ++w) words_[w] |= other.words_[w];
  }

  bool operator==(const BitString& o) const = default;

 private:
  std::vector<uint64_t> words_;
  size_t size_ = 0;
};

}  // namespace tesserae
