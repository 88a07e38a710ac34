#include "engine/pref_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/log.h"
#include "tests/support/test_files.h"

namespace tesserae {
namespace {

using testing::WriteAll;

namespace fs = std::filesystem;

// Reads in binary so the bytes compare exactly. A file that cannot be opened also gives an empty
// string, so a test that cares whether the file is there has to ask fs::exists as well.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = (dir / "tesserae.db").string();
    legacy = (dir / "prefs.json").string();
    Log::SetEcho(false);
    Log::ClearCaptured();
  }
  void TearDown() override {
    Log::SetEcho(true);
    fs::remove_all(dir);
  }

  // A new process starting on the same folder.
  std::unique_ptr<PrefStore> Restart(PrefStore::Limits limits = {}) const {
    auto store = std::make_unique<PrefStore>(file, limits);
    store->Load();
    return store;
  }

  fs::path dir;
  std::string file, legacy;
};

TEST_F(PrefStoreTest, ValuesOfEveryTypeSurviveARestart) {
  const std::string bytes = std::string("not \xFF\xFE utf-8 \0 with a NUL", 25);
  {
    auto store = Restart();
    store->SetInt("count", -42);
    store->SetInt("max", std::numeric_limits<int>::max());
    store->SetFloat("tenth", 0.1f);
    store->SetString("name", "Zoë \"quoted\" | piped");
    store->SetString("raw", bytes);
    store->SetString("", "empty key");
    store->SetInt("deleted", 1);
    EXPECT_TRUE(store->Save());
    store->DeleteKey("deleted");
    EXPECT_TRUE(store->Save());
  }
  auto store = Restart();
  EXPECT_EQ(store->GetInt("count"), -42);
  EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat("tenth")), std::bit_cast<uint32_t>(0.1f));
  EXPECT_EQ(store->GetString("name"), "Zoë \"quoted\" | piped");
  EXPECT_EQ(store->GetString("raw"), bytes);
  EXPECT_EQ(store->GetString(""), "empty key");
  EXPECT_FALSE(store->HasKey("deleted"));
  EXPECT_FALSE(store->Dirty());
  EXPECT_TRUE(Log::Lines().empty());
}

TEST_F(PrefStoreTest, FloatsReadBackBitForBit) {
  // append, not "f" + to_string(i): GCC 12 at -O3 warns falsely on that (-Wrestrict).
  auto Key = [](size_t i) { return std::string("f").append(std::to_string(i)); };
  const float values[] = {1.0f / 3.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          16777217.0f};
  {
    auto store = Restart();
    for (size_t i = 0; i < std::size(values); ++i) store->SetFloat(Key(i), values[i]);
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store->Save());
  }
  auto store = Restart();
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(store->GetFloat(Key(i))), std::bit_cast<uint32_t>(values[i]))
        << "value " << values[i];
  EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
}

// A commit is handed over whole and lands even if nothing waits for it (the process
// dies after the frame); what was never committed is gone.
TEST_F(PrefStoreTest, ACommitLandsWithoutASaveAndWhatWasNeverCommittedIsGone) {
  {
    auto store = Restart();
    store->SetInt("level", 1);
    store->SetString("keep", "yes");
    store->Commit();
    store->SetInt("level", 2);
    store->SetInt("late", 3);
    store->DeleteKey("keep");
    EXPECT_TRUE(store->Dirty());
    // Destroyed without a commit: as far as the database knows, the process died here.
  }
  auto store = Restart();
  EXPECT_EQ(store->GetInt("level"), 1);
  EXPECT_FALSE(store->HasKey("late"));
  EXPECT_EQ(store->GetString("keep"), "yes");
}

// A picture's progress is a digit per tile; long strings of 0 and 1 are kept as bits
// and read back as the same digits.
TEST_F(PrefStoreTest, LongDigitStringsAreKeptAsBitsAndReadBackAsDigits) {
  std::string million(1 << 20, '0');
  for (size_t i = 0; i < million.size(); i += 7) million[i] = '1';
  std::string notBits(300, '1');
  notBits[150] = '2';
  const std::string cases[] = {"0120", "0101", std::string(255, '1'), std::string(257, '0'), notBits, million};
  {
    auto store = Restart();
    for (size_t i = 0; i < std::size(cases); ++i) store->SetString("s" + std::to_string(i), cases[i]);
    BitString bits(1000);
    bits.Set(999, true);
    store->SetBits("bits", bits);
    ASSERT_TRUE(store->Save());
  }
  auto store = Restart();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(store->GetString("s" + std::to_string(i)), cases[i]) << i;
  EXPECT_EQ(store->GetString("bits"), std::string(999, '0') + "1");
  ASSERT_TRUE(store->GetBits("s5"));
  EXPECT_EQ(store->GetBits("s5")->Count(), (million.size() + 6) / 7);
  EXPECT_EQ(store->Keys()["bits"]["type"], "string");
  // A megabyte of digits takes about an eighth of that.
  EXPECT_LT(fs::file_size(file) + fs::file_size(file + "-wal"), million.size() / 4);
}

// A commit of a few painted tiles hands the store only their words. What lands is the
// whole progress; a copy read earlier keeps its own bits; and once another game has
// written the key, the next commit takes the whole rather than mixing the two.
TEST_F(PrefStoreTest, BitsChangedInAFewWordsLandWhole) {
  auto a = Restart();
  BitString bits(5000);
  bits.Set(7, true);
  BitChanges changes;
  a->SetBits("progress", bits, changes.Words());  // never set before: the whole
  ASSERT_TRUE(a->Save());
  const std::optional<BitString> before = a->GetBits("progress");
  for (size_t tile : {0, 64, 4999}) {
    bits.Set(tile, true);
    changes.Mark(tile);
  }
  a->SetBits("progress", bits, changes.Words());
  changes.Clear();
  EXPECT_TRUE(a->Dirty());
  ASSERT_TRUE(a->Save());
  EXPECT_EQ(a->GetBits("progress"), bits);
  EXPECT_EQ(Restart()->GetBits("progress"), bits);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Count(), 1u);

  a->SetBits("progress", bits, changes.Words());  // nothing new: nothing to write
  EXPECT_FALSE(a->Dirty());

  // Commits that do not wait: each change lands while the last is still being written.
  for (size_t tile = 1000; tile < 1640; tile += 32) {
    bits.Set(tile, true);
    changes.Mark(tile);
    a->SetBits("progress", bits, changes.Words());
    changes.Clear();
    a->Commit();
  }
  ASSERT_TRUE(a->Save());
  EXPECT_EQ(Restart()->GetBits("progress"), bits);

  auto b = Restart();
  BitString theirs(5000);
  theirs.Set(100, true);
  b->SetBits("progress", theirs);
  ASSERT_TRUE(b->Save());
  ASSERT_TRUE(a->Save());  // a reads b's write: both games' tiles
  BitString both = bits;
  both.UniteWith(theirs);
  ASSERT_EQ(a->GetBits("progress"), both);
  bits.Set(200, true);
  changes.Mark(200);
  both.Set(200, true);
  a->SetBits("progress", bits, changes.Words());  // a lacks b's tile, and keeps it
  ASSERT_TRUE(a->Save());
  EXPECT_EQ(Restart()->GetBits("progress"), both);
}

// The store's earlier file is imported once: every good entry, each unreadable one
// set aside alone (in the file's own form, with a line naming its key).
TEST_F(PrefStoreTest, AnOldPrefsFileIsImportedOnceWithEveryGoodValue) {
  struct Case {
    std::string entry;
    const char* reason;
  };
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const Case cases[] = {
      {R"({"t":"i","v":1099511627776})", "integer out of range"},  // 2^40
      {R"({"t":"i","v":-2147483649})", "integer out of range"},
      {R"({"t":"i","v":"3"})", "not an integer"},
      {R"({"t":"i","v":1.5})", "not an integer"},
      {R"({"t":"f","v":"1.5abc"})", "not a float"},
      {R"({"t":"f","v":0.5})", "not a float"},
      {R"({"t":"x","v":3})", "unknown type"},
      {R"({"v":3})", "no type"},
      {"3", "no type"},
      {R"({"t":"s","v":7})", "not a string"},
      {R"({"t":"s"})", "not a string"},
      {R"({"t":"s","b64":"a==="})", "bad base64"},
      // A number past the double range costs its entry, not the file.
      {R"({"t":"i","v":1e400})", "not JSON"},
      // Deep enough to overflow a stack if anything walked it by recursion.
      {R"({"t":"s","v":)" + deep + "}", "nested too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.substr(0, 40));
    fs::remove(file);
    fs::remove(file + "-wal");
    fs::remove(legacy + ".corrupt-1");
    Log::ClearCaptured();
    const std::string good = R"("game_progress_alpha":{"t":"s","v":"0120"},"npa":{"t":"i","v":3},)"
                             R"("zoom":{"t":"f","v":"1.5"},"raw":{"t":"s","b64":"/w=="})";
    WriteAll(legacy, std::string(R"({"version":1,"values":{)") + good + R"(,"bad\nkey":)" + c.entry + "}}");
    auto store = Restart();
    EXPECT_EQ(store->GetString("game_progress_alpha"), "0120");
    EXPECT_EQ(store->GetInt("npa"), 3);
    EXPECT_EQ(store->GetFloat("zoom"), 1.5f);
    EXPECT_EQ(store->GetString("raw"), "\xFF");
    EXPECT_FALSE(store->HasKey("bad\nkey"));
    EXPECT_EQ(ReadAll(legacy + ".corrupt-1"), std::string(R"({"version":1,"values":{"bad\nkey":)") + c.entry + "}}\n");
    // The key is named, escaped, in one line.
    EXPECT_TRUE(Log::Contains("preference \"bad\\nkey\" in " + legacy + " is unreadable (" + c.reason + "); moved to " +
                              legacy + ".corrupt-1"));
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(legacy + ".imported"));
    // Imported once: a second start is quiet and has the same values.
    Log::ClearCaptured();
    auto again = Restart();
    EXPECT_EQ(again->Keys(), store->Keys());
    EXPECT_TRUE(Log::Lines().empty());
    fs::remove(legacy + ".imported");
  }
}

TEST_F(PrefStoreTest, RepeatedNamesInAnOldFileKeepTheLastAndSetTheEarlierAside) {
  WriteAll(legacy, R"({"version":1,"values":{"a":{"t":"i","v":1},"b":{"t":"i","v":2},"a":{"t":"i","v":3}},)"
                   R"("values":{"c":{"t":"i","v":4},"b":{"t":"i","v":5}}})");
  auto store = Restart();
  EXPECT_EQ(store->GetInt("a"), 3);
  EXPECT_EQ(store->GetInt("b"), 5);
  EXPECT_EQ(store->GetInt("c"), 4);
  EXPECT_EQ(nlohmann::json::parse(ReadAll(legacy + ".corrupt-1")),
            nlohmann::json::parse(R"({"version":1,"values":{"a":{"t":"i","v":1},"b":{"t":"i","v":2}}})"));
  EXPECT_TRUE(Log::Contains("preference \"a\" appears more than once; the last kept"));
  EXPECT_TRUE(Log::Contains("\"values\" appears 2 times"));
}

TEST_F(PrefStoreTest, AnOldFileThatIsNotAStoreIsMovedAsideAndNothingIsImported) {
  const std::string cases[] = {
      "",
      "[]",
      "{\"version\":1,\"values\":{\"a\":",
      "\x89PNG not a store",
      R"({"values":{}})",
      R"({"version":2,"values":{}})",
      R"({"version":"1","values":{}})",
      R"({"version":1})",
      R"({"version":1,"values":[]})",
      R"({"version":1,"values":{}} trailing)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    fs::remove(legacy + ".corrupt-1");
    WriteAll(legacy, text);
    auto store = Restart();
    EXPECT_TRUE(store->Keys().empty());
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_EQ(ReadAll(legacy + ".corrupt-1"), text);
  }
}

TEST_F(PrefStoreTest, AnImportNeverReplacesWhatTheDatabaseAlreadyHolds) {
  {
    auto store = Restart();
    store->SetInt("npa", 1);
    ASSERT_TRUE(store->Save());
  }
  WriteAll(legacy, R"({"version":1,"values":{"npa":{"t":"i","v":0},"music_enabled":{"t":"i","v":0}}})");
  auto store = Restart();
  EXPECT_EQ(store->GetInt("npa"), 1);
  EXPECT_EQ(store->GetInt("music_enabled", 1), 0);
}

TEST_F(PrefStoreTest, ADatabaseFileThatIsNotOneIsMovedAsideAndTheStoreStartsEmpty) {
  const std::string junk = "SQLite format 3 is what this is not, " + std::string(4096, 'x');
  WriteAll(file, junk);
  auto store = Restart();
  EXPECT_TRUE(store->Persistent());
  EXPECT_TRUE(store->Keys().empty());
  EXPECT_EQ(ReadAll(file + ".corrupt-1"), junk);
  EXPECT_TRUE(Log::Contains("moved to " + file + ".corrupt-1, starting empty"));
  store->SetInt("fresh", 1);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(Restart()->GetInt("fresh"), 1);
}

// Two games on one data folder write key by key: neither loses the other's keys, and
// each picks up what the other changed unless it has a change of its own pending.
TEST_F(PrefStoreTest, TwoStoresOnOneDatabaseKeepEachOthersKeys) {
  auto a = Restart();
  auto b = Restart();
  a->SetString("game_progress_fish", "0110");
  a->SetInt("shared", 1);
  ASSERT_TRUE(a->Save());
  b->SetString("game_progress_cat", "1001");
  b->SetInt("shared", 2);  // pending here while a's lands
  ASSERT_TRUE(b->Save());
  EXPECT_EQ(b->GetString("game_progress_fish"), "0110");
  EXPECT_EQ(b->GetInt("shared"), 2);
  a->DeleteKey("game_progress_fish");
  ASSERT_TRUE(a->Save());
  EXPECT_EQ(a->GetString("game_progress_cat"), "1001");
  EXPECT_EQ(a->GetInt("shared"), 2);
  ASSERT_TRUE(b->Save());  // a save asks the others at once; a frame's commit a few times a second
  EXPECT_FALSE(b->HasKey("game_progress_fish"));

  auto restarted = Restart();
  EXPECT_EQ(restarted->Keys(), b->Keys());
  EXPECT_EQ(restarted->GetString("game_progress_cat"), "1001");
}

// A list both games add to at once is merged inside the write, and both read it back.
TEST_F(PrefStoreTest, AListTwoStoresAddToAtOnceKeepsEveryonesElements) {
  auto a = Restart();
  auto b = Restart();
  for (PrefStore* s : {a.get(), b.get()})
    s->SetMerge("works", [](std::string_view stored, std::string_view mine) {
      std::string out(stored);
      if (out.find(mine) == std::string::npos) out += "|" + std::string(mine);
      return out;
    });
  a->SetString("works", "fish");
  b->SetString("works", "cat");  // neither has seen the other's yet
  ASSERT_TRUE(a->Save());
  ASSERT_TRUE(b->Save());
  ASSERT_TRUE(a->Save());
  ASSERT_TRUE(b->Save());
  EXPECT_EQ(a->GetString("works"), "fish|cat");
  EXPECT_EQ(b->GetString("works"), "fish|cat");
  EXPECT_EQ(Restart()->GetString("works"), "fish|cat");
}

// A picture's painted tiles from two games on one folder: both games' tiles are kept,
// whether the set is short (digits) or long (bits), and both read the union back.
TEST_F(PrefStoreTest, PaintedTilesTwoStoresSetAtOnceAreUnited) {
  for (size_t size : {64, 5000}) {
    SCOPED_TRACE(size);
    auto a = Restart();
    auto b = Restart();
    BitString mine(size), theirs(size), both(size);
    for (size_t i = 0; i < 8; ++i) {
      mine.Set(i * 2, true);
      theirs.Set(i * 2 + 1, true);
      both.Set(i * 2, true);
      both.Set(i * 2 + 1, true);
    }
    a->SetBits("progress", mine);
    b->SetBits("progress", theirs);  // neither has seen the other's yet
    ASSERT_TRUE(a->Save());
    ASSERT_TRUE(b->Save());
    ASSERT_TRUE(a->Save());
    ASSERT_TRUE(b->Save());
    EXPECT_EQ(a->GetBits("progress"), both);
    EXPECT_EQ(b->GetBits("progress"), both);
    EXPECT_EQ(Restart()->GetBits("progress"), both);
    // A tile more on one side, in a word the other changed too, keeps the other's.
    mine.Set(1000 % size, true);
    both.Set(1000 % size, true);
    a->SetBits("progress", mine);
    ASSERT_TRUE(a->Save());
    EXPECT_EQ(Restart()->GetBits("progress"), both);
    EXPECT_GT(a->Heard(), 0);
    a->DeleteKey("progress");
    ASSERT_TRUE(a->Save());
  }
}

// A deletion (a picture finished, or started again) is never undone by a game that set
// its tiles before it heard of it: that write is refused and the game reads the key
// back as it is. A game that heard of the deletion starts the set again.
TEST_F(PrefStoreTest, PaintedTilesSetBeforeTheirDeletionWasHeardNeverComeBack) {
  BitString old(5000), fresh(5000), late(5000);
  old.Set(1, true);
  fresh.Set(2, true);
  late.Set(3, true);
  struct Case {
    const char* name;
    bool startedAgain;  // the deleting game set the key anew before the other wrote
  };
  for (const Case& c : {Case{"finished", false}, Case{"started again", true}}) {
    SCOPED_TRACE(c.name);
    auto a = Restart();
    auto b = Restart();
    a->SetBits("progress", old);
    ASSERT_TRUE(a->Save());
    ASSERT_TRUE(b->Save());
    ASSERT_EQ(b->GetBits("progress"), old);
    const PrefEnd before = b->EndOf("progress");
    a->DeleteKey("progress");
    ASSERT_TRUE(a->Save());
    if (c.startedAgain) {
      a->SetBits("progress", fresh);
      ASSERT_TRUE(a->Save());
    }
    BitString stale = old;
    stale.Set(4, true);
    b->SetBits("progress", stale);  // b has not heard of the deletion
    ASSERT_TRUE(b->Save());
    ASSERT_TRUE(b->Save());  // reads the refused key back
    const std::optional<BitString> now = c.startedAgain ? std::optional(fresh) : std::nullopt;
    EXPECT_EQ(Restart()->GetBits("progress"), now);
    EXPECT_EQ(b->GetBits("progress"), now);
    EXPECT_NE(b->EndOf("progress"), before);
    EXPECT_EQ(b->EndOf("progress"), a->EndOf("progress"));

    // Having heard of it, b's set lands (united with a's new one).
    b->SetBits("progress", late);
    ASSERT_TRUE(b->Save());
    BitString united = late;
    if (c.startedAgain) united.UniteWith(fresh);
    EXPECT_EQ(Restart()->GetBits("progress"), united);
    // A game's own deletion is one it knows of.
    b->DeleteKey("progress");
    b->SetBits("progress", fresh);
    ASSERT_TRUE(b->Save());
    EXPECT_EQ(Restart()->GetBits("progress"), fresh);
    b->DeleteKey("progress");
    ASSERT_TRUE(b->Save());
  }
}

// A merge for every key of a prefix: "complete" stays over another game's "painting".
TEST_F(PrefStoreTest, APrefixMergeAppliesToEveryKeyOfThePrefix) {
  auto a = Restart();
  auto b = Restart();
  for (PrefStore* s : {a.get(), b.get()})
    s->SetPrefixMerge("status_", [](std::string_view stored, std::string_view mine) {
      return std::string(stored == "complete" && mine == "painting" ? stored : mine);
    });
  a->SetString("status_fish", "complete");
  a->SetString("other", "complete");
  ASSERT_TRUE(a->Save());
  b->SetString("status_fish", "painting");
  b->SetString("other", "painting");
  ASSERT_TRUE(b->Save());
  ASSERT_TRUE(b->Save());
  EXPECT_EQ(b->GetString("status_fish"), "complete");
  EXPECT_EQ(Restart()->GetString("status_fish"), "complete");
  EXPECT_EQ(Restart()->GetString("other"), "painting");
}

// The database has a size it will not grow past: a write beyond it fails like a full
// disk, visibly, the values stay in memory, and the next write that fits lands.
TEST_F(PrefStoreTest, AWriteThatFailsIsReportedKeptInMemoryAndWrittenAgain) {
  PrefStore::Limits small;
  small.maxDatabaseBytes = 256 << 10;
  auto store = Restart(small);
  int failures = 0;
  store->onSaveFailed = [&] { ++failures; };
  store->SetInt("a", 1);
  ASSERT_TRUE(store->Save());
  EXPECT_EQ(store->Writes().written, store->Writes().handed);
  store->SetInt("a", 2);
  store->SetString("huge", std::string(1 << 20, 'x'));
  EXPECT_FALSE(store->Save());
  EXPECT_EQ(failures, 1);
  // A debug dump must not count the failed write as landed.
  EXPECT_EQ(store->Writes().written, store->Writes().handed - 1);
  EXPECT_TRUE(Log::Contains("cannot save preferences " + file));
  EXPECT_EQ(store->GetInt("a"), 2);
  EXPECT_TRUE(store->Dirty());
  EXPECT_EQ(Restart()->GetInt("a"), 1);

  store->DeleteKey("huge");
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(store->Writes().written, store->Writes().handed);
  auto again = Restart();
  EXPECT_EQ(again->GetInt("a"), 2);
  EXPECT_FALSE(again->HasKey("huge"));

  // A picture started again whose first save fails: its deletion lands with the retry,
  // and the new tiles follow it rather than being refused as older than it.
  BitString old(5000), fresh(5000);
  old.Set(1, true);
  fresh.Set(2, true);
  store->SetBits("tiles", old);
  ASSERT_TRUE(store->Save());
  store->DeleteKey("tiles");
  store->SetBits("tiles", fresh);
  store->SetString("huge", std::string(1 << 20, 'x'));
  EXPECT_FALSE(store->Save());
  store->DeleteKey("huge");
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->GetBits("tiles"), fresh);
  EXPECT_EQ(Restart()->GetBits("tiles"), fresh);
}

TEST_F(PrefStoreTest, AStoreThatCannotBeOpenedKeepsValuesInMemory) {
  fs::create_directory(file);
  auto store = Restart();
  EXPECT_FALSE(store->Persistent());
  EXPECT_TRUE(Log::Contains("cannot open preferences " + file));
  store->SetInt("a", 1);
  EXPECT_TRUE(store->Save());
  EXPECT_EQ(store->GetInt("a"), 1);
}

TEST_F(PrefStoreTest, GettersReturnTheDefaultForAMissingKeyOrAnotherType) {
  // Built without a path: type handling needs no file.
  PrefStore store;
  store.SetInt("i", 5);
  store.SetFloat("f", 2.5f);
  store.SetString("s", "7");
  // Types are not converted: the string "7" does not read as the int 7, and the int 5 below does
  // not read as a float.
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetInt("missing", -1), -1);
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetString("f", "d"), "d");
  EXPECT_EQ(store.GetInt("i", -1), 5);

  // Setting another type replaces the old value.
  store.SetString("i", "now text");
  // A key holds one value of one type, so the int is gone once text is stored under the same name.
  EXPECT_EQ(store.GetInt("i", -1), -1);
  EXPECT_EQ(store.GetString("i"), "now text");
}

TEST_F(PrefStoreTest, KeysListsEveryValueWithItsType) {
  PrefStore store;
  store.SetInt("i", 3);
  store.SetFloat("f", 0.5f);
  store.SetFloat("inf", std::numeric_limits<float>::infinity());
  // FF is not valid UTF-8, so this value shows what the listing does with bytes that JSON text
  // cannot carry.
  store.SetString("s", "a\xFFz");
  // JSON has no infinity, so it is listed as the text "inf". The stray byte becomes EF BF BD, the
  // UTF-8 form of the replacement character U+FFFD. The value 0.5 is exact in both float and
  // double, so it compares equal.
  nlohmann::json expected = {
      {"i", {{"type", "int"}, {"value", 3}}},
      {"f", {{"type", "float"}, {"value", 0.5}}},
      {"inf", {{"type", "float"}, {"value", "inf"}}},
      {"s", {{"type", "string"}, {"value", "a\xEF\xBF\xBDz"}}},
  };
  EXPECT_EQ(store.Keys(), expected);
  // By default dump throws on invalid UTF-8, so this would fail if the raw byte had been passed
  // through.
  EXPECT_NO_THROW(store.Keys().dump());

  store.DeleteAll();
  EXPECT_TRUE(store.Keys().empty());
}

// Without a path Load and Save have no file to work on. Save still returns true, so callers need
// no special case, and the empty directory shows that nothing was written.
TEST_F(PrefStoreTest, AMemoryOnlyStoreKeepsValuesAndWritesNothing) {
  PrefStore store;
  store.Load();
  store.SetInt("a", 1);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace tesserae
