// The picture cache: catalogue pictures are downloaded once and kept as PNG files in
// the data folder, then read from there, also offline. No index, no expiry: a file,
// once written, is that picture from then on.
#include "services/cutils.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "engine/data_folder.h"
#include "engine/file_io.h"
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

bool CUtils::LoadFromLocal(const PictureCallback& callback, const std::string& localPath, const PictureSide& side) {
  std::error_code ec;
  if (localPath.empty() || !std::filesystem::exists(localPath, ec)) return false;
  // A file that does not decode is not a picture: false, so the caller fetches it again.
  ImageResult image = side ? ImageCodec::LoadThumbnail(localPath, side(), GameConfig::MaxTiles())
                           : ImageCodec::LoadFile(localPath, GameConfig::MaxTiles());
  if (!image) {
    Log::Warning("Couldn't load cached picture " + FileNameOf(localPath) + ": " + image.error);
    return false;
  }
  if (callback) callback(image.texture);
  return true;
}

Routine CUtils::LoadPicture(std::string url, std::string fileName, PictureCallback callback, PictureSide side) {
  World* world = co_await HostWorld{};
  if (!world) co_return;
  const std::string localPath = GetLocalPath(*world, fileName);
  if (localPath.empty()) co_return;
  if (LoadFromLocal(callback, localPath, side)) co_return;

  HttpRequest request{url};
  request.timeoutSeconds = kPictureTimeoutSeconds;
  // Named, not a temporary: GCC 12 destroys a temporary awaitable's members twice.
  HttpGet download{std::move(request)};
  HttpResponse response = co_await download;
  // The client has logged why a request failed. A picture the codec refuses (corrupt,
  // or larger than it accepts) is no better than a failed download.
  ImageResult image;
  if (response.ok) {
    image = side ? ImageCodec::DecodeThumbnail(response.body, side(), GameConfig::MaxTiles())
                 : ImageCodec::Decode(response.body, GameConfig::MaxTiles());
    if (!image) Log::Warning("Couldn't use downloaded picture " + fileName + ": " + image.error);
  }
  if (!image) {
    // Another routine may have fetched it meanwhile.
    LoadFromLocal(callback, localPath, side);
    co_return;
  }
  if (callback) callback(image.texture);
  // Atomic replace: a failed write leaves any old file whole, and the picture is
  // simply downloaded again next run.
  if (!side) {
    ImageCodec::SavePng(localPath, *image.texture);
  } else if (ImageCodec::IsPng(response.body)) {
    // Its every row has just been decoded, so it is kept as it came: making a PNG of a
    // big picture again costs far more than the reading did.
    std::string error;
    if (!FileIo::WriteAtomically(localPath, response.body, error))
      Log::Error("Couldn't save image: " + localPath + ": " + error);
  } else if (ImageResult whole = ImageCodec::Decode(response.body, GameConfig::MaxTiles())) {
    ImageCodec::SavePng(localPath, *whole.texture);  // the cache keeps PNG files only
  }
}

}  // namespace tesserae
