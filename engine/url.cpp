/*
 * Resolves a reference against a base URL by text alone, without decoding or checking either.
 * Resolve splits the base into scheme, authority, path and query, then keeps as many of these as
 * the reference leaves unsaid. Only a reference with a path of its own goes through merging and
 * dot-segment removal; the other forms return earlier.
 */
#include "engine/url.h"

#include <cctype>
#include <vector>

namespace tesserae {

namespace {

// The length of a scheme and its ':' at the start of `url`, or 0.
size_t SchemeLength(std::string_view url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
  for (size_t i = 1; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (c == ':') return i + 1;
    // A character not allowed in a scheme before any colon means there is none, so "/a:b" gives 0
    // while "https:" gives 6.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// A path without its "." and ".." segments.
std::string RemoveDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t pos = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  if (absolute) pos = 1;
  bool trailing = false;
  // The <= reads the empty segment after a final slash, which is how "/a/" keeps that slash when
  // joined again.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(pos, end - pos);
    // Only the last segment's answer survives the loop: "/a/b/.." must end as "/a/", not "/a".
    trailing = segment == "." || segment == "..";
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/../x" becomes "/x".
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
    pos = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i) out += '/';
    out += kept[i];
  }
  if (trailing && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

}  // namespace

std::string Url::Resolve(std::string_view base, std::string_view reference) {
  const size_t scheme = SchemeLength(base);
  // Without a base scheme there is nothing to resolve against, and the reference comes back
  // untouched, as an absolute one does.
  if (SchemeLength(reference) || !scheme) return std::string(reference);
  // base = scheme "//" authority path [? query] [# fragment]
  std::string_view rest = base.substr(scheme);
  // The fragment goes first because it may itself contain '/' or '?', which would mislead the
  // searches below.
  if (const size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string_view authority;
  if (rest.substr(0, 2) == "//") {
    const size_t end = rest.find_first_of("/?", 2);
    authority = rest.substr(0, end == std::string_view::npos ? rest.size() : end);
    rest = rest.substr(authority.size());
  }
  const size_t query = rest.find('?');
  const std::string_view path = rest.substr(0, query);
  const std::string_view baseQuery = query == std::string_view::npos ? std::string_view() : rest.substr(query);
  const std::string head = std::string(base.substr(0, scheme));
  if (reference.substr(0, 2) == "//") return head + std::string(reference);
  const std::string prefix = head + std::string(authority);
  if (reference.empty()) return prefix + std::string(path) + std::string(baseQuery);
  if (reference[0] == '#') return prefix + std::string(path) + std::string(baseQuery) + std::string(reference);
  // A new query replaces the base's, whereas the empty and '#' references above keep it.
  if (reference[0] == '?') return prefix + std::string(path) + std::string(reference);
  // The reference's own query and fragment stay as they are.
  const size_t tail = reference.find_first_of("?#");
  const std::string_view refPath = reference.substr(0, tail);
  const std::string refTail = tail == std::string_view::npos ? "" : std::string(reference.substr(tail));
  std::string merged;
  // refPath has at least one character here, since empty references and those starting with '?' or
  // '#' have returned.
  if (refPath[0] == '/') {
    merged = std::string(refPath);
  } else if (!authority.empty() && path.empty()) {
    merged.assign(1, '/');  // appended, not prefixed: GCC 12 warns of a bogus overflow there
    merged.append(refPath);
  } else {
    // The base path counts up to its last slash: "/a/b/c" with "../d?x=1" merges to "/a/b/../d",
    // which becomes "/a/d" and then gets "?x=1" back.
    const size_t slash = path.rfind('/');
    merged = std::string(slash == std::string_view::npos ? "" : path.substr(0, slash + 1)) + std::string(refPath);
  }
  // The tail joins after the dots are resolved, so a "/../" inside a query is left alone.
  return prefix + RemoveDotSegments(merged) + refTail;
}

}  // namespace tesserae
