// The picture cache: catalogue pictures are downloaded once and kept as PNG files in
// the data folder, then read from there, also offline. No index, no expiry: a file,
// once written, is that picture from then on.
#include "services/cutils.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "engine/data_folder.h"
#include "engine/http_get.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/game_config.h"

namespace tesserae {

namespace {

// A picture that has not arrived by then is treated as a failed download.
constexpr double kPictureTimeoutSeconds = 15;

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string CUtils::GetLocalPath(World& world, const std::string& fileName) {
  if (!world.services.dataFolder) {
    Log::Warning("No data folder: picture files cannot be kept");
    return {};
  }
  // Names may come from the catalogue: one that is not a plain file name is refused
  // (and logged) there, and gives no path.
  return world.services.dataFolder->Path(fileName).value_or(std::string());
}

namespace {

// The whole picture, read at once.
class WholePictures : public CUtils::PictureReader {
 public:
  std::shared_ptr<Answer> ReadFile(const std::string& path) override {
    auto answer = std::make_shared<Answer>();
    answer->image = ImageCodec::LoadFile(path, GameConfig::MaxTiles());
    answer->done = true;
    return answer;
  }
  std::shared_ptr<Answer> ReadDownload(std::vector<uint8_t> bytes, const std::string& path) override {
    auto answer = std::make_shared<Answer>();
    answer->image = ImageCodec::Decode(bytes, GameConfig::MaxTiles());
    answer->done = true;
    // Atomic replace: a failed write leaves any old file whole, and the picture is
    // simply downloaded again next run.
    if (answer->image) answer->then = [path, texture = answer->image.texture] { ImageCodec::SavePng(path, *texture); };
    return answer;
  }
};

bool Exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec);
}

}  // namespace

bool CUtils::LoadFromLocal(const PictureCallback& callback, const std::string& localPath) {
  if (!Exists(localPath)) return false;
  // A file that does not decode is not a picture: false, so the caller fetches it again.
  ImageResult image = ImageCodec::LoadFile(localPath, GameConfig::MaxTiles());
  if (!image) {
    Log::Warning("Couldn't load cached picture " + FileNameOf(localPath) + ": " + image.error);
    return false;
  }
  if (callback) callback(image.texture);
  return true;
}

Routine CUtils::LoadPicture(std::string url, std::string fileName, PictureCallback callback,
                            std::shared_ptr<PictureReader> reader) {
  World* world = co_await HostWorld{};
  if (!world) co_return;
  const std::string localPath = GetLocalPath(*world, fileName);
  if (localPath.empty()) co_return;
  if (!reader) reader = std::make_shared<WholePictures>();
  // The cached file, if there is one; a file that does not decode is fetched again.
  auto readCached = [&]() -> std::shared_ptr<PictureReader::Answer> {
    return Exists(localPath) ? reader->ReadFile(localPath) : nullptr;
  };
  std::shared_ptr<PictureReader::Answer> answer = readCached();
  if (answer) {
    // Named, as the download below is.
    WaitUntil cached{[answer] { return answer->done; }};
    co_await cached;
    if (answer->image) {
      if (callback) callback(answer->image.texture);
      co_return;
    }
    Log::Warning("Couldn't load cached picture " + fileName + ": " + answer->image.error);
  }

  HttpRequest request{url};
  request.timeoutSeconds = kPictureTimeoutSeconds;
  // Named, not a temporary: GCC 12 destroys a temporary awaitable's members twice.
  HttpGet download{std::move(request)};
  HttpResponse response = co_await download;
  // The client has logged why a request failed. A picture the codec refuses (corrupt,
  // or larger than it accepts) is no better than a failed download.
  if (response.ok) {
    answer = reader->ReadDownload(std::move(response.body), localPath);
    WaitUntil decoded{[answer] { return answer->done; }};
    co_await decoded;
    if (answer->image) {
      if (callback) callback(answer->image.texture);
      if (answer->then) answer->then();
      co_return;
    }
    Log::Warning("Couldn't use downloaded picture " + fileName + ": " + answer->image.error);
  }
  // Another routine may have fetched it meanwhile.
  answer = readCached();
  if (!answer) co_return;
  WaitUntil again{[answer] { return answer->done; }};
  co_await again;
  if (!answer->image) {
    Log::Warning("Couldn't load cached picture " + fileName + ": " + answer->image.error);
  } else if (callback) {
    callback(answer->image.texture);
  }
}

}  // namespace tesserae
