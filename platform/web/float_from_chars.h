// What the web toolchain's C++ library (libc++ 13) lacks of C++20 and the game uses;
// the build includes this ahead of every file: std::bit_cast, and std::from_chars and
// std::to_chars for float and double.
// from_chars keeps the contract: no leading space or '+', no hex, "inf" and "nan"
// read, the C locale always, result_out_of_range past the type's range. to_chars
// writes the shortest text that reads back as the same value (in %g form, so "1e+20"
// where the library might write "1e20").
#pragma once
#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <type_traits>

namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 200000
#include <locale.h>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace tesserae::web {

template <typename T>
std::from_chars_result FromCharsFloat(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  if (p == last ||
      !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N'))
    return {first, std::errc::invalid_argument};
  std::string text(first, last);
  // strtod would read "0x1p3" as hex; from_chars stops after the "0".
  if (size_t zero = static_cast<size_t>(p - first);
      text.size() > zero + 1 && text[zero] == '0' && (text[zero + 1] == 'x' || text[zero + 1] == 'X'))
    text.resize(zero + 1);
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char* end = nullptr;
  errno = 0;
  const double d = strtod_l(text.c_str(), &end, c);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  if constexpr (sizeof(T) < sizeof(double)) {
    const float f = strtof_l(text.c_str(), &end, c);
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = f;
  } else {
    value = d;
  }
  return {stop, std::errc()};
}

template <typename T>
std::to_chars_result ToCharsFloat(char* first, char* last, T value) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  locale_t previous = uselocale(c);
  char buf[64];
  int n = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    T back{};
    if (n > 0 && FromCharsFloat(buf, buf + n, back).ec == std::errc() && (back == value || value != value)) break;
  }
  uselocale(previous);
  if (n <= 0 || n > last - first) return {last, std::errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, std::errc()};
}

}  // namespace tesserae::web

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  return tesserae::web::FromCharsFloat(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return tesserae::web::FromCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return tesserae::web::ToCharsFloat(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return tesserae::web::ToCharsFloat(first, last, value);
}
}  // namespace std
#endif
