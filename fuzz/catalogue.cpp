// The catalogue mapping: any document maps to entries within the caps, each with a
// name that passes the same checks the game relies on, or to none; never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "library/l_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const tesserae::LItems items = tesserae::LItems::FromJson(json);
  FUZZ_EXPECT(items.items.size() <= tesserae::LItems::kMaxEntries);
  for (const tesserae::LItem& item : items.items) {
    FUZZ_EXPECT(tesserae::LItem::IsSafeName(item.itemName));
    FUZZ_EXPECT(tesserae::LItem::RefusalReason(item.itemName) == nullptr);
  }
  return 0;
}
