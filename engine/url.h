// Addresses relative to another (a catalogue's picture addresses, relative to the
// catalogue's), resolved as RFC 3986 section 5 says, without a network library: the
// browser build has none.
#pragma once
#include <string>
#include <string_view>

namespace tesserae {

class Url {
 public:
  // `reference` resolved against the absolute address `base`: an address with a scheme
  // is returned as it is; so is any reference when `base` has no scheme.
  static std::string Resolve(std::string_view base, std::string_view reference);
};

}  // namespace tesserae
