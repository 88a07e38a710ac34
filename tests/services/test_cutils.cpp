/*
 * Exercises the list, number and timed-action helpers of CUtils, then the local reading of
 * WallClock. The fixture binds a fresh preference store and replaces the clock with its own now
 * field, so a test moves time by changing that field and can look directly at what a helper
 * stored. The last test uses no fixture and so reads the real clock.
 */
#include "services/cutils.h"

#include <gtest/gtest.h>

#include <list>

#include "engine/player_prefs.h"
#include "engine/pref_store.h"
#include "engine/wall_clock.h"

namespace tesserae {
namespace {

class CUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::Bind(&store);
    WallClock::SetOverride([this] { return now; });
  }
  // Both bindings point into this fixture, so they must be undone before store and now are
  // destroyed, or later code would use dead memory.
  void TearDown() override {
    WallClock::SetOverride(nullptr);
    PlayerPrefs::Bind(nullptr);
  }
  PrefStore store;
  double now = 1.7e9 + 0.25;
};

TEST_F(CUtilsTest, ListEncoding) {
  using V = std::vector<std::string>;
  struct Case {
    V values;
    std::string encoded;
  };
  for (const Case& c :
       {Case{{"a", "b", "c"}, "a|b|c"}, Case{{}, ""}, Case{{"one"}, "one"}, Case{{"a", "", "b"}, "a||b"}})
    EXPECT_EQ(CUtils::BuildStringFromCollection(c.values, '|'), c.encoded);
  EXPECT_EQ(CUtils::BuildStringFromCollection(std::list<int>{1, 2}, '|'), "1|2");
}

TEST_F(CUtilsTest, ListDecodingDropsEmptyPiecesOnly) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V values;
  };
  for (const Case& c : {Case{"", {}}, Case{"|", {}}, Case{"|||", {}}, Case{"a||b", {"a", "b"}},
                        Case{"a|b|", {"a", "b"}}, Case{" a | b ", {" a ", " b "}}, Case{"x|x", {"x", "x"}}})
    EXPECT_EQ(CUtils::BuildListFromString(c.text, '|'), c.values) << "'" << c.text << "'";
  // An element holding the separator comes back as two.
  auto text = CUtils::BuildStringFromCollection(V{"a|b"}, '|');
  EXPECT_EQ(CUtils::BuildListFromString(text, '|'), (V{"a", "b"}));
}

TEST_F(CUtilsTest, BoolsAreOneAndZero) {
  CUtils::SetBool("t", true);
  CUtils::SetBool("f", false);
  store.SetInt("two", 2);
  EXPECT_EQ(store.GetInt("t"), 1);
  EXPECT_EQ(store.GetInt("f"), 0);
  EXPECT_TRUE(CUtils::GetBool("t"));
  EXPECT_FALSE(CUtils::GetBool("f", true));
  EXPECT_FALSE(CUtils::GetBool("two", true)) << "only exactly 1 is true";
  EXPECT_TRUE(CUtils::GetBool("missing", true));
  EXPECT_FALSE(CUtils::GetBool("missing", false));
}

TEST_F(CUtilsTest, DoublesRoundTripThroughText) {
  // The smallest and largest positive doubles are among the values, and the comparison is exact,
  // so text that loses even the last bit fails.
  for (double d : {0.1, 1.0 / 3, 1.7e9 + 0.1234567, -2.5, 5e-324, 1.7976931348623157e308}) {
    store.SetString("d", CUtils::DoubleToString(d));
    EXPECT_EQ(CUtils::GetDouble("d", 7), d);
  }
  EXPECT_EQ(CUtils::GetDouble("missing", 2.5), 2.5);
  store.SetString("empty", "");
  // The default stands in only for a missing key; a stored text that is no number gives 0, and
  // 12abc is not read as 12.
  EXPECT_EQ(CUtils::GetDouble("empty", 2.5), 0.0);
  store.SetString("junk", "12abc");
  EXPECT_EQ(CUtils::GetDouble("junk", 2.5), 0.0);
}

TEST_F(CUtilsTest, FirstUseGateEitherOpensOrStartsThePeriod) {
  EXPECT_TRUE(CUtils::IsActionAvailable("show_ads", 60, true));
  EXPECT_FALSE(store.HasKey("show_ads_time")) << "an open first-time gate writes nothing";

  // Asking with false stores the current time as the start, so the 60 seconds run from this call:
  // shut at 59.9, open at 60.
  EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60, false));
  EXPECT_EQ(CUtils::GetActionTime("show_ads"), now);
  now += 59.9;
  EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60, false));
  now += 0.1;
  EXPECT_TRUE(CUtils::IsActionAvailable("show_ads", 60, false));
  EXPECT_DOUBLE_EQ(CUtils::GetActionTime("show_ads") + 60, now) << "answering true records nothing";
}

TEST_F(CUtilsTest, GateCountsWholeSeconds) {
  struct Case {
    double elapsed;
    bool open;
  };
  // 59.9 stays shut, so elapsed time is not rounded up to 60, and a negative difference counts as
  // not yet elapsed.
  for (Case c : {Case{59.9, false}, Case{60.0, true}, Case{61.5, true}, Case{-3600, false}}) {
    now = 1.7e9;
    CUtils::SetActionTime("rewarded_video");
    now += c.elapsed;
    EXPECT_EQ(CUtils::IsActionAvailable("rewarded_video", 60), c.open) << c.elapsed;
  }
}

TEST_F(CUtilsTest, ClockSetBackKeepsTheGateShut) {
  now = 1.7e9;
  CUtils::SetActionTime("show_ads");
  now -= 3600;
  EXPECT_LT(CUtils::GetActionDeltaTime("show_ads"), 0);
  EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60));
  // Setting the clock back left the stored time alone, so the gate opens 60 seconds after the
  // original 1.7e9.
  now = 1.7e9 + 59;
  EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60));
  now = 1.7e9 + 60;
  EXPECT_TRUE(CUtils::IsActionAvailable("show_ads", 60));
}

TEST_F(CUtilsTest, DeltaTimeIsZeroWithoutAStoredTime) {
  EXPECT_EQ(CUtils::GetActionDeltaTime("never"), 0.0);
  CUtils::SetActionTime("a");
  now += 12.5;
  EXPECT_DOUBLE_EQ(CUtils::GetActionDeltaTime("a"), 12.5);
}

TEST(WallClockTest, LocalReadingIsUnixTimePlusTheOffset) {
  double local = WallClock::LocalSeconds();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is the zone's offset in seconds, 7200 for UTC+2; the 2 second tolerance covers time
  // passing between the two readings.
  EXPECT_NEAR(local, static_cast<double>(t) + tm.tm_gmtoff, 2.0);
}

}  // namespace
}  // namespace tesserae
