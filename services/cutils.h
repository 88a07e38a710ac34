// Small helpers over the preference store: booleans as 1/0, doubles as round-trip
// text, action times with a once-per-period gate, and lists of strings joined by a
// separator. Stateless; main thread. They never flush the store.
#pragma once
#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/image_codec.h"
#include "engine/routine.h"

namespace tesserae {

class Texture;
class World;

// The action-time routines, shared by both utility classes.
class ActionTimes {
 public:
  static double GetCurrentTime();
  static double GetActionTime(const std::string& action);
  static void SetActionTime(const std::string& action);
  static double GetActionDeltaTime(const std::string& action);
  static bool IsActionAvailable(const std::string& action, int time, bool availableFirstTime = false);
};

class CUtils : public ActionTimes {
 public:
  static void SetBool(const std::string& key, bool value);
  static bool GetBool(const std::string& key, bool defaultValue = false);

  // Shortest text that reads back to the identical double ("." as the decimal point).
  static std::string DoubleToString(double target);
  // A missing key gives defaultValue, an empty string 0; text that does not parse
  // logs an error and reads as 0.
  static double GetDouble(const std::string& key, double defaultValue = 0);

  // Scenes: with the fader, fade out, load, fade in; without, load at once.
  static void LoadScene(World& world, int sceneIndex, bool useScreenFader);

  // The picture cache in the data folder (services/cutils_cache.cpp).
  // The data folder is the world's; a name that is not a plain file name gives "".
  using PictureCallback = std::function<void(std::shared_ptr<Texture>)>;
  // How LoadPicture reads the cached file or a download (the cards read copies, beside
  // the game); the routine waits for each answer. Without one, the whole picture at once.
  class PictureReader {
   public:
    // Done (on the main thread) with the picture or the reason there is none.
    struct Answer {
      bool done = false;
      ImageResult image;
      // What is left once the picture is handed over (a download's file to write).
      std::function<void()> then;
    };
    virtual ~PictureReader() = default;
    // The picture in the file at `path`. Dropping the answer drops the read.
    virtual std::shared_ptr<Answer> ReadFile(const std::string& path) = 0;
    // The picture in a download's bytes, which are then kept at `path` (a PNG as it
    // came, any other as a PNG) once they have read as a picture.
    virtual std::shared_ptr<Answer> ReadDownload(std::vector<uint8_t> bytes, const std::string& path) = 0;
  };
  static std::string GetLocalPath(World& world, const std::string& fileName);
  static bool LoadFromLocal(const PictureCallback& callback, const std::string& localPath);
  static Routine LoadPicture(std::string url, std::string fileName, PictureCallback callback,
                             std::shared_ptr<PictureReader> reader = {});

  // Paced advert requests and the banner (services/cutils_ads.cpp).
  static void ShowInterstitialAd();
  static void ShowBannerAd();
  static void CloseBannerAd();

  template <class Collection>
  static std::string BuildStringFromCollection(const Collection& values, char split) {
    std::string out;
    size_t index = 0;
    const size_t count = std::size(values);
    for (const auto& v : values) {
      AppendText(out, v);
      if (index != count - 1) out.push_back(split);
      ++index;
    }
    return out;
  }

  // Two encodings of a list one game or another only adds to, as one: the first's
  // elements, then the second's it lacks.
  static std::string UniteLists(std::string_view first, std::string_view second, char split) {
    std::vector<std::string> all = BuildListFromString(first, split);
    for (std::string& s : BuildListFromString(second, split))
      if (std::find(all.begin(), all.end(), s) == all.end()) all.push_back(std::move(s));
    return BuildStringFromCollection(all, split);
  }

  template <class T = std::string>
  static std::vector<T> BuildListFromString(std::string_view values, char split) {
    std::vector<T> list;
    size_t start = 0;
    while (start <= values.size()) {
      size_t end = values.find(split, start);
      if (end == std::string_view::npos) end = values.size();
      std::string_view piece = values.substr(start, end - start);
      if (!piece.empty()) {
        if constexpr (std::is_same_v<T, std::string>) {
          list.emplace_back(piece);
        } else {
          T v{};
          auto r = std::from_chars(piece.data(), piece.data() + piece.size(), v);
          if (r.ec == std::errc()) list.push_back(v);
        }
      }
      start = end + 1;
    }
    return list;
  }

 private:
  static void AppendText(std::string& out, const std::string& v) { out += v; }
  static void AppendText(std::string& out, std::string_view v) { out += v; }
  static void AppendText(std::string& out, const char* v) {
    if (v) out += v;  // a null element adds nothing
  }
  template <class T>
  requires std::is_arithmetic_v<T>
  static void AppendText(std::string& out, T v) {
    if constexpr (std::is_floating_point_v<T>)
      out += DoubleToString(static_cast<double>(v));
    else
      out += std::to_string(v);
  }
};

}  // namespace tesserae
