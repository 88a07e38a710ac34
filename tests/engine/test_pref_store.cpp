/*
 * Checks how a preference store keeps typed values across process starts, damaged files and failed
 * writes. The tests share a fixture that gives each one its own temporary directory and silences
 * the log, whose captured lines serve as evidence. A process start is imitated by building a
 * second store on the same path and calling Load, so what it returns can have come from disk
 * alone. Damage is staged by writing raw bytes to the file or its .tmp neighbour, or by putting a
 * folder where a file belongs. Load must come before reading old values, and Save before a restart
 * can see new ones.
 */
#include "engine/pref_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "engine/log.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;

// Reads in binary so the bytes compare exactly. A file that cannot be opened also gives an empty
// string, so a test that cares whether the file is there has to ask fs::exists as well.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and a store
// opened on the next line sees all the bytes. Old content is replaced, not appended to.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives each test a directory of its own, so the numbered .corrupt copies start at 1 and nothing
// left by one test reaches the next.
class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "prefs-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer and why the directory name is read from pattern afterwards. A failed
    // assertion here also keeps the test body from running.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    file = (dir / "prefs.json").string();
    Log::SetEcho(false);
    // Captured lines are static state of Log and outlive a test, so they are dropped before tests
    // that count lines or expect none.
    Log::ClearCaptured();
  }
  void TearDown() override {
    Log::SetEcho(true);
    // Removes leftovers too, such as .tmp files and .corrupt copies, whichever way the test ended.
    fs::remove_all(dir);
  }

  // A new process starting on the same file.
  PrefStore Restart() const {
    // The store is built from the path alone and shares nothing with an earlier one. Load runs
    // here, so callers can check its log lines and file changes right after Restart returns.
    PrefStore store(file);
    store.Load();
    return store;
  }

  fs::path dir;
  // Held as a string rather than a path so that tests can append ".tmp" or ".corrupt-1" with a
  // plain +.
  std::string file;
};

TEST_F(PrefStoreTest, ValuesOfEveryTypeSurviveARestartAfterAFlush) {
  // The length is given because the text holds a NUL: without it the string would end after 13
  // bytes instead of 25. The bytes FF and FE are not valid UTF-8, so this value cannot be written
  // as an ordinary JSON string.
  const std::string bytes = std::string("not \xFF\xFE utf-8 \0 with a NUL", 25);
  {
    PrefStore store(file);
    store.Load();
    store.SetInt("count", -42);
    store.SetInt("max", std::numeric_limits<int>::max());
    store.SetFloat("tenth", 0.1f);
    store.SetString("name", "Zoë \"quoted\" | piped");
    store.SetString("raw", bytes);
    store.SetString("", "empty key");
    // Set and deleted before the same Save, so the file must not bring the key back.
    store.SetInt("deleted", 1);
    store.DeleteKey("deleted");
    EXPECT_TRUE(store.Save());
  }
  PrefStore store = Restart();
  EXPECT_EQ(store.GetInt("count"), -42);
  EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
  // Compares the bit patterns, so a float that comes back one step off through its text form
  // fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("tenth")), std::bit_cast<uint32_t>(0.1f));
  EXPECT_EQ(store.GetString("name"), "Zoë \"quoted\" | piped");
  EXPECT_EQ(store.GetString("raw"), bytes);
  EXPECT_EQ(store.GetString(""), "empty key");
  EXPECT_FALSE(store.HasKey("deleted"));
  // Loading fills the store without counting as a change; otherwise each start would cause a
  // needless write.
  EXPECT_FALSE(store.Dirty());
  EXPECT_FALSE(Log::Contains("corrupt"));
}

TEST_F(PrefStoreTest, FloatsReadBackBitForBit) {
  // append, not "f" + to_string(i): GCC 12 at -O3 warns falsely on that (-Wrestrict).
  auto Key = [](size_t i) { return std::string("f").append(std::to_string(i)); };
  // Values that text conversion tends to lose: a fraction that needs all its digits, the sign of
  // zero, the smallest denormal, both ends of the range and the infinities.
  const float values[] = {1.0f / 3.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          16777217.0f};
  {
    PrefStore store(file);
    for (size_t i = 0; i < std::size(values); ++i) store.SetFloat(Key(i), values[i]);
    // NaN stays out of the table because the loop compares bits, and a NaN has many valid bit
    // patterns. Being NaN again is all that is asked of it.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Save());
  }
  PrefStore store = Restart();
  // Compares bits because == would accept 0.0f for -0.0f.
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat(Key(i))), std::bit_cast<uint32_t>(values[i]))
        << "value " << values[i];
  EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
}

TEST_F(PrefStoreTest, ValuesSetAfterTheLastFlushAreGoneAfterAKill) {
  {
    PrefStore store(file);
    store.SetInt("level", 1);
    store.SetString("keep", "yes");
    ASSERT_TRUE(store.Save());
    // From here on there is an overwrite, a new key and a deletion, one of each kind of change,
    // and none of them may reach the file before a Save.
    store.SetInt("level", 2);
    store.SetInt("late", 3);
    store.DeleteKey("keep");
    EXPECT_TRUE(store.Dirty());
    // Destroyed without Save(): as far as the file knows, the process died here.
  }
  PrefStore store = Restart();
  // Level is 1 from the flush, not 2 from memory, and the deleted key is back, so neither the
  // setters nor the destructor writes.
  EXPECT_EQ(store.GetInt("level"), 1);
  EXPECT_FALSE(store.HasKey("late"));
  EXPECT_EQ(store.GetString("keep"), "yes");
}

TEST_F(PrefStoreTest, AFlushCutOffBeforeTheRenameReadsBackThePreviousFlush) {
  {
    PrefStore store(file);
    store.SetInt("level", 1);
    ASSERT_TRUE(store.Save());
  }
  // What a process killed halfway through writing the next flush leaves behind.
  WriteAll(file + ".tmp", R"({"version":1,"values":{"level":{"t":"i","v":)");

  // Load reads the main file, deletes the half-written .tmp and does not treat it as corruption,
  // so no .corrupt copy appears.
  PrefStore store = Restart();
  EXPECT_EQ(store.GetInt("level"), 1);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_FALSE(fs::exists(file + ".corrupt-1"));

  // A second flush goes through the same .tmp name, which shows that the leftover does not block
  // later saves.
  store.SetInt("level", 2);
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(Restart().GetInt("level"), 2);
}

TEST_F(PrefStoreTest, ACorruptFileIsMovedAsideToAFreshNameAndTheStoreStartsEmpty) {
  // Cut off in the middle of an object, so it is not valid JSON.
  const std::string first = "{\"version\":1,\"values\":{\"a\":";
  WriteAll(file, first);
  PrefStore store = Restart();
  EXPECT_TRUE(store.Keys().empty());
  // The damaged file is moved, not copied: its old name is free and its bytes are kept unchanged
  // under the new one.
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(ReadAll(file + ".corrupt-1"), first);
  ASSERT_EQ(Log::Lines().size(), 1u);
  // The trailing space matters. The .corrupt-1 path begins with the same text, so without the
  // space this check would pass even if the line named only the copy.
  EXPECT_NE(Log::Lines()[0].find(file + " "), std::string::npos) << Log::Lines()[0];
  EXPECT_NE(Log::Lines()[0].find(file + ".corrupt-1"), std::string::npos) << Log::Lines()[0];

  const std::string second = "\x89PNG not a store";
  WriteAll(file, second);
  // The first start left a line of its own; clearing it makes the check for .corrupt-2 below
  // depend on this start alone.
  Log::ClearCaptured();
  PrefStore again = Restart();
  EXPECT_TRUE(again.Keys().empty());
  // The second copy takes the next free number, so the earlier one is not overwritten.
  EXPECT_EQ(ReadAll(file + ".corrupt-1"), first);
  EXPECT_EQ(ReadAll(file + ".corrupt-2"), second);
  EXPECT_TRUE(Log::Contains(file + ".corrupt-2"));

  // The empty store that replaces it saves normally.
  again.SetInt("fresh", 1);
  ASSERT_TRUE(again.Save());
  EXPECT_EQ(Restart().GetInt("fresh"), 1);
}

TEST_F(PrefStoreTest, FilesOfTheWrongShapeCountAsCorrupt) {
  // The empty text is not JSON at all. The others parse but break the expected shape: an object
  // with the number 1 as version and an object as values. A version given as the string "1" is
  // refused too.
  const char* cases[] = {
      "",
      "[]",
      R"({"values":{}})",
      R"({"version":2,"values":{}})",
      R"({"version":"1","values":{}})",
      R"({"version":1})",
      R"({"version":1,"values":[]})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // Frees the number 1 again. Without this the second case would land in .corrupt-2 and the
    // check below would read the first case's copy.
    fs::remove(file + ".corrupt-1");
    WriteAll(file, text);
    PrefStore store = Restart();
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(ReadAll(file + ".corrupt-1"), text);
  }
}

// One unreadable value costs only itself: the good entries load, the bad one goes to
// the .corrupt copy (in the store's own form) with a line naming its key, and the file
// is rewritten without it.
TEST_F(PrefStoreTest, AnUnreadableValueIsSetAsideAloneAndEveryGoodEntryIsKept) {
  struct Case {
    const char* entry;
    const char* reason;
  };
  // Each entry pairs a bad value with the reason the log must give. The second number is one below
  // the smallest 32-bit int. A plain 0.5 is refused as a float because floats are stored as text,
  // as "1.5" is in the good entries.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Both the copy's number and the captured log must start afresh, since each case expects
    // .corrupt-1 and its own reason.
    fs::remove(file + ".corrupt-1");
    Log::ClearCaptured();
    const std::string good = R"("game_progress_alpha":{"t":"s","v":"0120"},"npa":{"t":"i","v":3},)"
                             R"("zoom":{"t":"f","v":"1.5"})";
    // In a raw string \n stays a backslash and an n, which JSON then reads as a newline. The key
    // in the store therefore holds a real line break, as the ordinary literal "bad\nkey" does in
    // the lookup below.
    WriteAll(file, std::string(R"({"version":1,"values":{)") + good + R"(,"bad\nkey":)" + c.entry + "}}");
    PrefStore store = Restart();
    EXPECT_EQ(store.GetString("game_progress_alpha"), "0120");
    EXPECT_EQ(store.GetInt("npa"), 3);
    EXPECT_EQ(store.GetFloat("zoom"), 1.5f);
    EXPECT_FALSE(store.HasKey("bad\nkey"));
    // Both sides are parsed first, so spacing and key order do not matter; the copy must hold the
    // bad entry alone, with its value as it was found.
    EXPECT_EQ(nlohmann::json::parse(ReadAll(file + ".corrupt-1")),
              nlohmann::json::parse(std::string(R"({"version":1,"values":{"bad\nkey":)") + c.entry + "}}"));
    // The key is named, escaped, in one line.
    EXPECT_TRUE(Log::Contains("preference \"bad\\nkey\" in " + file + " is unreadable (" + c.reason + "); moved to " +
                              file + ".corrupt-1"));
    // The file itself now holds only the good entries, so a second start is quiet.
    Log::ClearCaptured();
    // Nothing called Save in between, so a quiet second start proves that Load itself rewrote the
    // file.
    PrefStore again = Restart();
    EXPECT_EQ(again.Keys().size(), 3u);
    EXPECT_TRUE(Log::Lines().empty());
    EXPECT_FALSE(fs::exists(file + ".corrupt-2"));
  }
}

TEST_F(PrefStoreTest, AMissingFileIsAnEmptyStoreWithoutComplaint) {
  // SetUp only names the file and does not create it, so this is a first start. Nothing is dirty,
  // so a Save that follows has nothing to write.
  PrefStore store = Restart();
  EXPECT_TRUE(store.Keys().empty());
  EXPECT_FALSE(store.Dirty());
  EXPECT_TRUE(Log::Lines().empty());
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

TEST_F(PrefStoreTest, SaveWritesOnlyWhenSomethingChanged) {
  PrefStore store(file);
  store.Load();
  // With nothing changed, Save reports success and does not even create the file.
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(fs::exists(file));

  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  // With the file deleted, any write would show by bringing it back. That is how the next Save is
  // proved to have done nothing.
  fs::remove(file);
  store.SetInt("a", 1);      // same value
  store.DeleteKey("other");  // nothing to delete
  EXPECT_FALSE(store.Dirty());
  EXPECT_TRUE(store.Save());
  EXPECT_FALSE(fs::exists(file));

  store.SetInt("a", 2);
  EXPECT_TRUE(store.Dirty());
  EXPECT_TRUE(store.Save());
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(PrefStoreTest, AFailedFlushIsLoggedKeepsTheOldFileAndIsRetriedOnTheNextSave) {
  PrefStore store(file);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  // Kept to show that the failed flush leaves the file unchanged byte for byte.
  const std::string before = ReadAll(file);

  fs::create_directory(file + ".tmp");  // blocks the temporary file
  store.SetInt("a", 2);
  EXPECT_FALSE(store.Save());
  // The store stays dirty after a failure. If the flag were cleared, the next Save would take the
  // store as unchanged and 2 would never reach the file.
  EXPECT_TRUE(store.Dirty());
  EXPECT_EQ(store.GetInt("a"), 2);
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_TRUE(Log::Contains("cannot save preferences " + file));

  // fs::remove also deletes an empty directory, so the temporary name is free again and the retry
  // can succeed without setting the value again.
  fs::remove(file + ".tmp");
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(Restart().GetInt("a"), 2);
}

// GCC says so with a macro, Clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

// The way a busy process loses its progress: no file handle left for the temporary
// file. The flush fails visibly, the old file stays, and the next one, with a handle
// free again, writes everything.
TEST_F(PrefStoreTest, WithNoFileHandleLeftTheFlushFailsAndTheNextOneSaves) {
  // The sanitizers' own checks need a file handle (a pipe to probe memory) and report
  // falsely without one.
  if (kSanitized) GTEST_SKIP() << "not under the sanitizers";
  PrefStore store(file);
  store.SetInt("a", 1);
  ASSERT_TRUE(store.Save());
  const std::string before = ReadAll(file);
  int failures = 0;
  store.onSaveFailed = [&] { ++failures; };
  // Changed before the handles run out, so the Save below has something to write and really tries
  // to open a file.
  store.SetInt("a", 2);

  // A low limit first, so taking every handle is quick wherever the test runs.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit low = limit;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one back afterwards.
  low.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  // Copies descriptor 0 until dup fails, at which point no handle is left. The copies are kept so
  // they can be closed again.
  for (int fd; (fd = dup(0)) >= 0;) held.push_back(fd);
  // Read at once, because Save makes system calls that may overwrite errno.
  const int error = errno;
  // Only the result is stored here. Handles and limit are given back before anything is checked,
  // since a failed ASSERT would return early and leave the rest of the test run without file
  // handles.
  const bool saved = store.Save();
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &limit);
  ASSERT_EQ(error, EMFILE);

  EXPECT_FALSE(saved);
  EXPECT_EQ(failures, 1);
  // This is the system's text for EMFILE, so the log names the real cause and not just a failed
  // save.
  EXPECT_TRUE(Log::Contains("Too many open files"));
  EXPECT_EQ(ReadAll(file), before);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(Restart().GetInt("a"), 2);
}

// A folder in the file's place is reported at start and at every flush (the game
// shows a toast from onSaveFailed), and the values stay in memory.
TEST_F(PrefStoreTest, AFolderWhereTheFileShouldBeIsReportedAtEveryFlush) {
  fs::create_directory(file);
  PrefStore store = Restart();
  EXPECT_TRUE(Log::Contains("cannot read preferences " + file + ": not a regular file"));
  int failures = 0;
  store.onSaveFailed = [&] { ++failures; };
  store.SetInt("a", 1);
  // Called twice without a new change. The first failure leaves the store dirty, so the second
  // call tries again and reports again, giving two callbacks.
  EXPECT_FALSE(store.Save());
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(failures, 2);
  // The flush gets as far as the last step: the temporary file can be written, but a file cannot
  // be renamed over a folder.
  EXPECT_TRUE(Log::Contains("cannot save preferences " + file + ": rename"));
  EXPECT_EQ(store.GetInt("a"), 1);
  EXPECT_TRUE(fs::is_directory(file));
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
