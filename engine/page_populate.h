// Large buffers given their pages in one request instead of a fault a page.
#pragma once
#include <cstddef>

namespace tesserae {

// From this size a fresh buffer's pages are asked for at once.
inline constexpr size_t kPopulateMinBytes = size_t{1} << 20;

// Backs [p, p + bytes) with writable pages now, before it is first written. Does
// nothing where the system cannot, or for a small buffer.
void PopulatePages(void* p, size_t bytes);

// Capacity for n elements, their pages populated (nothing if it has the room).
template <class V>
void ReservePopulated(V& v, size_t n) {
  if (v.capacity() >= n) return;
  V fresh;
  fresh.reserve(n);
  PopulatePages(fresh.data(), n * sizeof(typename V::value_type));
  v = std::move(fresh);
}

}  // namespace tesserae
