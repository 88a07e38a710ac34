// A string of "0" and "1" digits kept as bits: what a picture's progress is, at an
// eighth of the bytes. Bit i is digit i; words are little endian, so the bytes on
// disk are the same on every machine this game builds for.
//
// Copies share their words until one of them is changed, so handing a picture's
// progress to the store's thread copies nothing. A copy may be read on one thread
// while another copy is changed on another.
#pragma once
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tesserae {

static_assert(std::endian::native == std::endian::little, "the stored bytes are the words' own");

class BitString {
 public:
  BitString() = default;
  explicit BitString(size_t size) : size_(size) { Mutable().assign((size + 63) / 64, 0); }
  BitString(const BitString& o) : shared_(o.shared_), size_(o.size_) {
    if (shared_) shared_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  BitString(BitString&& o) noexcept : shared_(std::exchange(o.shared_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  BitString& operator=(BitString o) noexcept {
    std::swap(shared_, o.shared_);
    std::swap(size_, o.size_);
    return *this;
  }
  ~BitString() { Release(shared_); }

  // Nothing unless every character is '0' or '1'.
  static std::optional<BitString> FromDigits(std::string_view digits) {
    BitString bits(digits.size());
    std::vector<uint64_t>& words = bits.Mutable();
    for (size_t i = 0; i < digits.size(); ++i) {
      if (digits[i] == '1')
        words[i >> 6] |= uint64_t{1} << (i & 63);
      else if (digits[i] != '0')
        return std::nullopt;
    }
    return bits;
  }
  // Nothing unless `bytes` holds exactly `size` bits with the unused ones clear.
  static std::optional<BitString> FromBytes(std::span<const uint8_t> bytes, size_t size) {
    if (bytes.size() != (size + 7) / 8) return std::nullopt;
    BitString bits(size);
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(bits.Mutable().data()));
    if (size % 8 != 0 && (bytes.back() >> (size % 8)) != 0) return std::nullopt;
    return bits;
  }

  size_t size() const { return size_; }
  bool Get(size_t i) const { return (Words()[i >> 6] >> (i & 63)) & 1; }
  void Set(size_t i, bool on) {
    uint64_t& word = Mutable()[i >> 6];
    const uint64_t bit = uint64_t{1} << (i & 63);
    word = on ? word | bit : word & ~bit;
  }
  // Makes the words this copy's alone (copying them if shared), so that the next
  // change costs only itself.
  void Own() {
    if (shared_) Mutable();
  }
  // Word w holds bits 64w to 64w + 63.
  size_t WordCount() const { return Words().size(); }
  uint64_t Word(size_t w) const { return Words()[w]; }
  // Bits past the end stay clear.
  void SetWord(size_t w, uint64_t value) {
    if (w + 1 == WordCount() && size_ % 64 != 0) value &= (uint64_t{1} << (size_ % 64)) - 1;
    Mutable()[w] = value;
  }
  // Appends digits; false (and nothing appended) unless each is '0' or '1'.
  bool AppendDigits(std::string_view digits) {
    for (char c : digits)
      if (c != '0' && c != '1') return false;
    if (digits.empty()) return true;
    std::vector<uint64_t>& words = Mutable();
    for (char c : digits) {
      if (size_ % 64 == 0) words.push_back(0);
      if (c == '1') words.back() |= uint64_t{1} << (size_ % 64);
      ++size_;
    }
    return true;
  }
  size_t Count() const {
    size_t n = 0;
    for (uint64_t w : Words()) n += static_cast<size_t>(std::popcount(w));
    return n;
  }

  std::string ToDigits() const {
    std::string out(size_, '0');
    for (size_t i = 0; i < size_; ++i)
      if (Get(i)) out[i] = '1';
    return out;
  }
  // The (size + 7) / 8 bytes that FromBytes reads back.
  std::span<const uint8_t> Bytes() const { return {reinterpret_cast<const uint8_t*>(Words().data()), (size_ + 7) / 8}; }
  // Bits set in either (the longer one's length).
  void UniteWith(const BitString& other) {
    const std::vector<uint64_t>& theirs = other.Words();
    std::vector<uint64_t>& words = Mutable();
    if (other.size_ > size_) {
      words.resize(theirs.size(), 0);
      size_ = other.size_;
    }
    for (size_t w = 0; w < theirs.size(); ++w) words[w] |= theirs[w];
  }

  bool operator==(const BitString& o) const {
    return size_ == o.size_ && (shared_ == o.shared_ || Words() == o.Words());
  }

 private:
  struct Shared {
    std::atomic<long> refs{1};
    std::vector<uint64_t> words;
  };
  static void Release(Shared* s) {
    // The last one out has seen every other copy's reads end.
    if (s && s->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete s;
  }
  const std::vector<uint64_t>& Words() const {
    static const std::vector<uint64_t> none;
    return shared_ ? shared_->words : none;
  }
  std::vector<uint64_t>& Mutable() {
    if (!shared_) {
      shared_ = new Shared;
    } else if (shared_->refs.load(std::memory_order_acquire) != 1) {
      // Acquire: a copy let go on another thread has finished reading these words.
      auto* own = new Shared;
      own->words = shared_->words;
      Release(std::exchange(shared_, own));
    }
    return shared_->words;
  }

  Shared* shared_ = nullptr;
  size_t size_ = 0;
};

// The words of a BitString changed since the last Clear, each listed once: what
// PrefStore::SetBits needs to hand over a change without the whole.
class BitChanges {
 public:
  void Mark(size_t bit) {
    const size_t w = bit >> 6;
    if (w / 64 >= seen_.size()) seen_.resize(w / 64 + 1, 0);
    uint64_t& seen = seen_[w / 64];
    const uint64_t mark = uint64_t{1} << (w & 63);
    if (seen & mark) return;
    seen |= mark;
    words_.push_back(static_cast<uint32_t>(w));
  }
  std::span<const uint32_t> Words() const { return words_; }
  void Clear() {
    for (uint32_t w : words_) seen_[w / 64] = 0;
    words_.clear();
  }

 private:
  std::vector<uint64_t> seen_;  // a bit a word
  std::vector<uint32_t> words_;
};

}  // namespace tesserae
