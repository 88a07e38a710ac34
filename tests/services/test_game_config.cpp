/*
 * Loads configurations from small JSON files in a temporary folder and checks the values, errors
 * and log lines that result. LoadConfig takes a path and ParseConfig the text itself; both return
 * a result with either a config or an error message. An environment variable can override the
 * file's catalogue key, so the fixture clears it before a test and puts back the earlier value
 * afterwards. The captured log is emptied at the same point, so a test that searches it finds its
 * own lines. The last test applies a loaded Config to the component that the rest of a program
 * reaches through a static instance pointer.
 */
#include "services/game_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/world.h"
#include "tests/support/headless_world.h"

namespace tesserae {
namespace {

// The two values differ so that a test can tell which source a key came from, and can search
// errors and log lines for either.
constexpr const char* kFileKey = "file-key-7f3a9c";
constexpr const char* kEnvKey = "env-key-51bd04";

class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEcho(false);
    Log::ClearCaptured();
    // The value is copied before unsetenv, since getenv's pointer refers to the environment's own
    // storage and may not outlive the change. A null result leaves saved_ empty.
    if (const char* v = std::getenv(GameConfig::kCatalogueKeyVariable)) saved_ = v;
    unsetenv(GameConfig::kCatalogueKeyVariable);
    dir_ = testing::MakeTempDir("tesserae-config");
  }
  void TearDown() override {
    // An empty optional means the variable was not set at all. One that was set to an empty text
    // is put back as such, not removed.
    if (saved_)
      setenv(GameConfig::kCatalogueKeyVariable, saved_->c_str(), 1);
    else
      unsetenv(GameConfig::kCatalogueKeyVariable);
    std::filesystem::remove_all(dir_);
  }
  // Writes to the same path on each call, so a later text replaces the earlier one. The temporary
  // stream closes at the end of its statement, so the file is complete before the path is
  // returned.
  std::string Write(const std::string& text) {
    std::string path = dir_ + "/config.json";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  bool LogMentions(const std::string& fragment) {
    for (const std::string& line : Log::Lines())
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }

  std::optional<std::string> saved_;
  std::string dir_;
};

TEST_F(GameConfigTest, NoFileGivesTheDefaults) {
  // An empty path means that no file was asked for and is not an error, unlike a path to a file
  // that does not exist.
  ConfigLoadResult r = GameConfig::LoadConfig("");
  ASSERT_TRUE(r.config) << r.error;
  const Config& c = *r.config;
  EXPECT_EQ(c.adPeriod, 60);
  EXPECT_EQ(c.rewardedVideoPeriod, 300);
  EXPECT_EQ(c.adPeriodLovin, 60);
  EXPECT_TRUE(c.addItemsToTop);
  EXPECT_EQ(c.jsonUrl, "");
  EXPECT_EQ(c.jsonBinSecretKey, "");
  EXPECT_EQ(c.remoteValuesUrl, "") << "no remote values fetch unless configured";
  EXPECT_TRUE(c.ads.enabled);
  EXPECT_FLOAT_EQ(c.ads.fillRate, 1);
  EXPECT_EQ(c.admob.androidBanner, Config{}.admob.androidBanner);
}

TEST_F(GameConfigTest, APartialFileOverridesOnlyItsKeys) {
  // The values differ from the defaults, such as 30 against 60 for adPeriod and 0.25 against 1 for
  // fillRate, so a key that was ignored would show.
  ConfigLoadResult r = GameConfig::LoadConfig(Write(R"({
    "jsonUrl": "http://127.0.0.1:9/catalogue.json",
    "adPeriod": 30,
    "addItemsToTop": false,
    "remoteValuesUrl": "http://127.0.0.1:9/values.txt",
    "admob": {"androidBanner": "pub/banner"},
    "lovin": {"sdkKey": "k"},
    "ads": {"fillRate": 0.25}
  })"));
  ASSERT_TRUE(r.config) << r.error;
  const Config& c = *r.config;
  const Config d;
  EXPECT_EQ(c.jsonUrl, "http://127.0.0.1:9/catalogue.json");
  EXPECT_EQ(c.adPeriod, 30);
  EXPECT_FALSE(c.addItemsToTop);
  EXPECT_EQ(c.remoteValuesUrl, "http://127.0.0.1:9/values.txt");
  EXPECT_EQ(c.admob.androidBanner, "pub/banner");
  // A nested object is merged member by member: admob names only androidBanner here, so iosBanner
  // keeps its default.
  EXPECT_EQ(c.admob.iosBanner, d.admob.iosBanner);
  EXPECT_EQ(c.lovin.sdkKey, "k");
  EXPECT_EQ(c.lovin.interstitialAdUnitId, d.lovin.interstitialAdUnitId);
  EXPECT_FLOAT_EQ(c.ads.fillRate, 0.25f);
  EXPECT_TRUE(c.ads.enabled);
  EXPECT_FLOAT_EQ(c.ads.loadLatency, d.ads.loadLatency);
  EXPECT_EQ(c.rewardedVideoPeriod, d.rewardedVideoPeriod);
  EXPECT_EQ(c.adPeriodLovin, d.adPeriodLovin);
}

TEST_F(GameConfigTest, UnknownKeysAreLoggedAndIgnored) {
  // Keys are matched with their case: adperiod does not set adPeriod, which stays at 60. A nested
  // unknown key is logged with its parent's name and a dot before it.
  ConfigLoadResult r = GameConfig::ParseConfig(R"({"adperiod": 5, "ads": {"latency": 1}})", "test");
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->adPeriod, 60);
  EXPECT_TRUE(Log::Contains("unknown key 'adperiod'"));
  EXPECT_TRUE(Log::Contains("unknown key 'ads.latency'"));
}

// One bad file: name becomes the end of the test's name, so it must hold only characters
// GoogleTest accepts there, and errorMentions is a part of the message, not the whole.
struct BadCase {
  const char* name;
  const char* json;
  const char* errorMentions;
};

class GameConfigBadFile : public GameConfigTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GameConfigBadFile, IsAClearErrorAndNoConfig) {
  std::string path = Write(GetParam().json);
  ConfigLoadResult r = GameConfig::LoadConfig(path);
  EXPECT_FALSE(r.config);
  // The error has to name the file as well as the fault.
  EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
  EXPECT_NE(r.error.find(GetParam().errorMentions), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GameConfigBadFile,
    ::testing::Values(
        BadCase{"EmptyFile", "", "line 1, column 1"},
        BadCase{"StrayWord", "{\"jsonUrl\": \"x\",\n  oops}", "line 2, column 3"},
        BadCase{"Unterminated", "{\"jsonUrl\": \"x\"", "not valid JSON"},
        BadCase{"ArrayNotObject", "[1, 2]", "one JSON object"},
        BadCase{"AdPeriodAsText", R"({"adPeriod": "60"})", "'adPeriod' must be a whole number"},
        BadCase{"NegativeAdPeriod", R"({"adPeriod": -1})", "'adPeriod'"},
        BadCase{"AdPeriodWithExponent", R"({"adPeriod": 1e12})", "'adPeriod'"},
        BadCase{"AdPeriodPastInt", R"({"adPeriod": 99999999999})", "'adPeriod'"},
        BadCase{"AddItemsToTopAsNumber", R"({"addItemsToTop": 1})", "'addItemsToTop' must be true or false"},
        BadCase{"SecretKeyAsNumber", R"({"jsonBinSecretKey": 5})", "'jsonBinSecretKey' must be a string"},
        BadCase{"AdmobAsText", R"({"admob": "x"})", "'admob' must be an object"},
        BadCase{"FillRateAboveOne", R"({"ads": {"fillRate": 1.5}})", "'ads.fillRate' must be a number from 0 to 1"},
        BadCase{"NegativeLoadLatency", R"({"ads": {"loadLatency": -1}})", "'ads.loadLatency'"},
        BadCase{"NumberBeyondDoubleUnderAnUnknownKey", R"({"foo": 1e400})", "beyond the range of a double"},
        BadCase{"NumberBeyondDoubleAsAdPeriod", R"({"adPeriod": -1e400})", "beyond the range of a double"},
        BadCase{"NestedTooDeep",
                "{\"foo\": "
                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
                "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
                "nested more than 64 levels deep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameConfigTest, AMissingFileIsAnError) {
  ConfigLoadResult r = GameConfig::LoadConfig(dir_ + "/absent.json");
  EXPECT_FALSE(r.config);
  EXPECT_NE(r.error.find("absent.json"), std::string::npos);
  EXPECT_NE(r.error.find("cannot be read"), std::string::npos) << r.error;
}

TEST_F(GameConfigTest, AnOversizedFileIsRefused) {
  // The text is valid JSON and 15 bytes over the limit, the 13 before the letters and the 2 after
  // them, so its size is the only reason to refuse it.
  ConfigLoadResult r =
      GameConfig::LoadConfig(Write("{\"jsonUrl\": \"" + std::string(GameConfig::kMaxFileBytes, 'a') + "\"}"));
  EXPECT_FALSE(r.config);
  EXPECT_NE(r.error.find("larger than"), std::string::npos) << r.error;
}

TEST_F(GameConfigTest, CatalogueKeyComesFromTheFileWithoutTheEnvironment) {
  // This relies on SetUp having cleared the variable, which would otherwise win over the file.
  ConfigLoadResult r = GameConfig::LoadConfig(Write(std::string(R"({"jsonBinSecretKey": ")") + kFileKey + "\"}"));
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->jsonBinSecretKey, kFileKey);
}

TEST_F(GameConfigTest, EnvironmentKeyWinsOverTheFileAndWorksWithoutOne) {
  setenv(GameConfig::kCatalogueKeyVariable, kEnvKey, 1);
  ConfigLoadResult r = GameConfig::LoadConfig(Write(std::string(R"({"jsonBinSecretKey": ")") + kFileKey + "\"}"));
  ASSERT_TRUE(r.config) << r.error;
  EXPECT_EQ(r.config->jsonBinSecretKey, kEnvKey);
  // The environment is consulted even when there is no file to read.
  ConfigLoadResult bare = GameConfig::LoadConfig("");
  ASSERT_TRUE(bare.config);
  EXPECT_EQ(bare.config->jsonBinSecretKey, kEnvKey);
  setenv(GameConfig::kCatalogueKeyVariable, "", 1);
  EXPECT_EQ(GameConfig::LoadConfig("").config->jsonBinSecretKey, "") << "an empty variable counts as unset";
}

TEST_F(GameConfigTest, NeitherKeyIsEverLoggedOrQuotedInAnError) {
  setenv(GameConfig::kCatalogueKeyVariable, kEnvKey, 1);
  // The unknown member makes the loader log something about a document that also holds the key,
  // which gives the key a chance to leak into the log.
  std::string good = std::string(R"({"jsonBinSecretKey": ")") + kFileKey + R"(", "unknown": 1})";
  ASSERT_TRUE(GameConfig::LoadConfig(Write(good)).config);
  // Broken right after the key, where a parser's message would quote what it read.
  for (std::string bad :
       {std::string(R"({"jsonBinSecretKey": ")") + kFileKey + "\" x}",
        std::string(R"({"jsonBinSecretKey": ")") + kFileKey, std::string(R"({")") + kFileKey + "\": 1 x"}) {
    // The three texts break at different points: a stray x after the key's value, a string that
    // never closes, and the key used as a member name with a stray x after its number.
    ConfigLoadResult r = GameConfig::LoadConfig(Write(bad));
    ASSERT_FALSE(r.config) << bad;
    EXPECT_EQ(r.error.find(kFileKey), std::string::npos) << r.error;
  }
  EXPECT_FALSE(LogMentions(kFileKey));
  EXPECT_FALSE(LogMentions(kEnvKey));
  // Finding the variable's name also shows that the log was capturing, so the two checks above do
  // not pass merely because it was empty.
  EXPECT_TRUE(Log::Contains(GameConfig::kCatalogueKeyVariable)) << "where the key came from is logged, not the key";
}

TEST_F(GameConfigTest, TheComponentCarriesTheLoadedValuesAndIsTheInstance) {
  World world;
  Config c;
  c.jsonUrl = "http://127.0.0.1:9/c.json";
  c.adPeriodLovin = 7;
  auto* config = world.CreateObject("App")->AddComponent<GameConfig>();
  config->Apply(c);
  EXPECT_EQ(GameConfig::instance, config);
  EXPECT_EQ(GameConfig::instance->jsonUrl, c.jsonUrl);
  EXPECT_EQ(GameConfig::instance->adPeriodLovin, 7);
  // Destroying the object at once lets the next line check that the component clears the static
  // pointer, which would otherwise dangle.
  world.DestroyImmediate(config->gameObject());
  EXPECT_EQ(GameConfig::instance, nullptr);
}

}  // namespace
}  // namespace tesserae
