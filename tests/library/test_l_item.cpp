// The catalogue document mapped onto LItems by exact key names, and the names that
// may become file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "library/l_item.h"

namespace tesserae {
namespace {

// These tests feed JSON text to LItems::FromJson and check both the entries it returns and the
// lines it logs, then try the naming rules on LItem directly. Failures come in two strengths: a
// malformed, wrongly typed or oversized document yields no entries at all, while an unacceptable
// name costs only its own entry. Captured log lines are shared by the whole process, so tests that
// examine them clear them before the call they judge.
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
  // One fault empties the whole result: the 7 at index 1 also discards the valid "fox" at index 0.
  // Faults under unmapped keys count too, as with "n", where 1e400 exceeds the largest double,
  // about 1.8e308.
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
      {R"({"items": [], "n": 1e400})", "a number beyond the range of a double"},
      {R"({"items": [{"itemName": "fox", "x": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}]})",
       "nested more than 64 levels deep"},
  };
  for (const Case& c : cases) {
    // Without this, a message left by an earlier case could satisfy the check for this one.
    Log::ClearCaptured();
    EXPECT_TRUE(LItems::FromJson(c.json).items.empty()) << c.json;
    EXPECT_TRUE(Log::Contains(c.logged)) << c.json;
  }
}

// An empty array is a valid catalogue, so the result looks like a failure's and only the silent
// log tells them apart.
TEST(LItems, AnEmptyListMapsToNoEntriesWithoutComplaint) {
  Log::ClearCaptured();
  EXPECT_TRUE(LItems::FromJson(R"({"items": []})").items.empty());
  EXPECT_TRUE(Log::Lines().empty());
}

TEST(LItem, OnlyNamesThatCanBePartOfAFileNameAreSafe) {
  // Length is accepted up to 100 and refused at 101. The case with a zero byte passes its length,
  // 3, because building the string from the literal alone would stop at "a".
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

// RefusalReason returns null for an acceptable name. It is stricter than IsSafeName: "c12" is safe
// as a file name yet refused here. The prefixes count only at the start and with their underscore,
// and "c" only when nothing but digits follows.
TEST(LItem, NamesWhoseFilesOrListEntriesWouldBeAnotherPicturesAreRefused) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"fox", false},
      {"colorImage_fox", true},
      {"grayImage_fox", true},
      {"COLORIMAGE_fox", true},  // the same file where case folds
      {"colorImage", false},
      {"my colorImage_fox", false},
      {"c7", true},
      {"C12", true},
      {"c", false},
      {"c7a", false},
      {"fox|owl", true},
      {"|", true},
      {"../fox", true},
      {"file_fox", true},  // the pictures opened from files
      {"File_fox", true},
      {"profile_fox", false},
  };
  for (const auto& [name, refused] : cases) EXPECT_EQ(LItem::RefusalReason(name) != nullptr, refused) << name;
}

// The prefix makes otherwise refused stems usable, and catalogue entries can't take the result
// because RefusalReason rejects names starting with "file_". A stem of 100 characters would grow
// to 105, past the limit of 100.
TEST(LItem, APictureFromAFileIsNamedApartFromEveryOtherPicture) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"heart", "file_heart"},                        // a built-in picture's name
      {"colorImage_heart", "file_colorImage_heart"},  // a cache file's
      {"c12", "file_c12"},                            // a created picture's
      {"a|b", ""},                                    // two entries in the works lists
      {"", ""},
      {std::string(100, 'x'), ""},  // too long with the prefix
      {"tab\there", ""},
  };
  for (const auto& [stem, name] : cases) {
    // Reset for each stem, so that a reason left by a previous failure can't be mistaken for this
    // one's.
    const char* reason = nullptr;
    EXPECT_EQ(LItem::FilePictureName(stem, reason), name) << stem;
    EXPECT_EQ(reason == nullptr, !name.empty()) << stem;
  }
}

TEST(LItems, CollidingNamesAreSkippedEachWithALogLineAndTheRestKept) {
  Log::ClearCaptured();
  const auto items = LItems::FromJson(R"({"items": [
    {"itemName": "fox"}, {"itemName": "colorImage_fox"}, {"itemName": "fox|owl"}, {"itemName": "owl"}
  ]})")
                         .items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].itemName, "fox");
  EXPECT_EQ(items[1].itemName, "owl");
  EXPECT_TRUE(Log::Contains("skipped the item \"colorImage_fox\": the name is that of another picture's cache file"));
  EXPECT_TRUE(Log::Contains("skipped the item \"fox|owl\": the name contains \"|\""));
}

// Builds a valid catalogue whose names are distinct through their index and padded to at least
// nameBytes: 2 entries of 4 bytes give "p0xx" and "p1xx".
std::string CatalogueOf(size_t entries, size_t nameBytes) {
  std::string json = R"({"items": [)";
  for (size_t i = 0; i < entries; ++i) {
    // append, not "p" + to_string(i): GCC 12 at -O3 warns falsely on that (-Wrestrict).
    std::string name = std::string("p").append(std::to_string(i));
    // The max keeps resize from shortening a name; with nameBytes 1, "p10" would otherwise be cut
    // to "p" and the names would repeat.
    name.resize(std::max(name.size(), nameBytes), 'x');
    json.append(i ? "," : "").append("{\"itemName\":\"").append(name).append("\"}");
  }
  return json + "]}";
}

TEST(LItems, ADocumentPastTheEntryOrByteCapIsRefusedWhole) {
  // Short names keep this document near 20,000 bytes, far under the byte cap, so only the entry
  // count is being tested.
  EXPECT_EQ(LItems::FromJson(CatalogueOf(LItems::kMaxEntries, 1)).items.size(), LItems::kMaxEntries);
  Log::ClearCaptured();
  EXPECT_TRUE(LItems::FromJson(CatalogueOf(LItems::kMaxEntries + 1, 1)).items.empty());
  EXPECT_TRUE(Log::Contains("items, more than the 1000 kept; no entries"));

  std::string big = CatalogueOf(10, 90);
  // Spaces go before the closing brace, where JSON allows them, to reach the cap exactly. The
  // unpadded text is 1072 bytes, so 261072 spaces are added; it must start below the cap because
  // the subtraction is unsigned.
  big.insert(big.size() - 1, std::string(LItems::kMaxDocumentBytes - big.size(), ' '));
  ASSERT_EQ(big.size(), LItems::kMaxDocumentBytes);
  EXPECT_EQ(LItems::FromJson(big).items.size(), 10u);
  Log::ClearCaptured();
  // A trailing space leaves the JSON valid, so the one extra byte is the only cause for refusal.
  EXPECT_TRUE(LItems::FromJson(big + " ").items.empty());
  EXPECT_TRUE(Log::Contains("larger than 262144 bytes; no entries"));
}

}  // namespace
}  // namespace tesserae
