// Relative addresses resolved as RFC 3986's examples resolve them.
#include "engine/url.h"

#include <gtest/gtest.h>

namespace tesserae {
namespace {

TEST(UrlTest, ReferencesResolveAgainstTheBaseAsTheStandardsExamplesDo) {
  const char* base = "http://a/b/c/d;p?q";
  // With base path /b/c/d;p the last segment and the query drop out, leaving /b/c/. For ../g the
  // dots then take away c/, giving /b/g, and for ../../../g the dots left over at the root are
  // ignored, giving /g. A bare query or fragment keeps d;p.
  const std::pair<const char*, const char*> cases[] = {
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"https://x/y.png", "https://x/y.png"},
  };
  for (const auto& [reference, resolved] : cases) EXPECT_EQ(Url::Resolve(base, reference), resolved) << reference;
  EXPECT_EQ(Url::Resolve("http://127.0.0.1:8080/catalogue.json", "pictures/fox.png"),
            "http://127.0.0.1:8080/pictures/fox.png");
  // A base with a host but no path still needs a slash before the reference, or the name would run
  // into the port.
  EXPECT_EQ(Url::Resolve("http://h:1", "fox.png"), "http://h:1/fox.png");
  EXPECT_EQ(Url::Resolve("", "fox.png"), "fox.png") << "no base: left as it is";
}

}  // namespace
}  // namespace tesserae
