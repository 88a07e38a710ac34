// The catalogue document mapped onto LItems by exact key names, and the names that
// may become file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "library/l_item.h"

namespace tesserae {
namespace {

TEST(LItems, MapsEveryKnownKeyByItsExactNameAndIgnoresTheRest) {
  const auto items = LItems::FromJson(R"({
    "items": [
      {"itemName": "fox", "colorImageUrl": "http://x/c.png", "grayImageUrl": "http://x/g.png",
       "videoToUnlock": true, "extra": 1, "ItemName": "not this one"},
      {"itemName": "owl"}
    ],
    "version": 3
  })")
                         .items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].itemName, "fox");
  EXPECT_EQ(items[0].colorImageUrl, "http://x/c.png");
  EXPECT_EQ(items[0].grayImageUrl, "http://x/g.png");
  EXPECT_TRUE(items[0].videoToUnlock);
  // Missing keys keep their defaults.
  EXPECT_EQ(items[1].itemName, "owl");
  EXPECT_EQ(items[1].colorImageUrl, "");
  EXPECT_FALSE(items[1].videoToUnlock);
}

TEST(LItems, AnUnmappableDocumentGivesNoEntriesAndSaysWhy) {
  struct Case {
    const char* json;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {R"({"items": [)", "not valid JSON"},
      {R"([{"itemName": "fox"}])", "not a JSON object"},
      {R"({"things": []})", "has no \"items\""},
      {R"({"items": {"itemName": "fox"}})", "\"items\" is not an array"},
      {R"({"items": [{"itemName": "fox"}, 7]})", "the entry of item 1 has the wrong type"},
      {R"({"items": [{"itemName": 12}]})", "\"itemName\" of item 0 has the wrong type"},
      {R"({"items": [{"itemName": "fox", "colorImageUrl": ["a"]}]})", "\"colorImageUrl\" of item 0"},
      {R"({"items": [{"itemName": "fox", "grayImageUrl": false}]})", "\"grayImageUrl\" of item 0"},
      {R"({"items": [{"itemName": "fox", "videoToUnlock": "yes"}]})", "\"videoToUnlock\" of item 0"},
  };
  for (const Case& c : cases) {
    Log::ClearCaptured();
    EXPECT_TRUE(LItems::FromJson(c.json).items.empty()) << c.json;
    EXPECT_TRUE(Log::Contains(c.logged)) << c.json;
  }
}

TEST(LItems, AnEmptyListMapsToNoEntriesWithoutComplaint) {
  Log::ClearCaptured();
  EXPECT_TRUE(LItems::FromJson(R"({"items": []})").items.empty());
  EXPECT_TRUE(Log::Lines().empty());
}

TEST(LItem, OnlyNamesThatCanBePartOfAFileNameAreSafe) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"fox", true},
      {"c12", true},
      {"lighthouse at night", true},
      {std::string(100, 'x'), true},
      {std::string(101, 'x'), false},
      {"", false},
      {".", false},
      {"..", false},
      {"../fox", false},
      {"a/b", false},
      {"a\\b", false},
      {std::string("a\0b", 3), false},
      {"line\nbreak", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"...", true},  // odd, but only "." and ".." name folders
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(LItem::IsSafeName(name), safe) << '"' << name << '"';
}

TEST(LItems, EntriesWithUnsafeNamesAreSkippedEachWithALogLine) {
  Log::ClearCaptured();
  const auto items = LItems::FromJson(R"({"items": [
    {"itemName": "../../etc/passwd"}, {"itemName": "fox"}, {"itemName": ""}, {"itemName": "a\u0001b"}
  ]})")
                         .items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].itemName, "fox");
  EXPECT_TRUE(Log::Contains("skipped the item \"../../etc/passwd\""));
  EXPECT_TRUE(Log::Contains("skipped the item \"\""));
  EXPECT_TRUE(Log::Contains("skipped the item \"a\\x01b\""));
}

}  // namespace
}  // namespace tesserae
