// The picture cache: catalogue pictures are downloaded once and kept as PNG files in
// the data folder, then read from there, also offline. No index, no expiry: a file,
// once written, is that picture from then on.
#include "services/cutils.h"

#include <filesystem>
#include <memory>
#include <utility>

#include "engine/data_folder.h"
#include "engine/http_client.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/world.h"

namespace tesserae {

namespace {

// A picture that has not arrived by then is treated as a failed download.
constexpr double kPictureTimeoutSeconds = 15;

// Hands a routine the world it runs in, without a pause.
struct HostWorld {
  World* world = nullptr;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) noexcept {
    world = h.promise().world;
    return false;
  }
  World* await_resume() const noexcept { return world; }
};

// `co_await HttpGet{request}` sends the request through the host world's client and
// resumes with the response once it has come back. The reply lands in shared state,
// so a routine that ends first (its host gone) leaves nothing dangling.
struct HttpGet {
  struct Reply {
    bool done = false;
    HttpResponse response;
  };
  HttpRequest request;
  std::shared_ptr<Reply> reply = std::make_shared<Reply>();

  bool await_ready() const noexcept { return false; }
  bool await_suspend(Routine::Handle h) {
    World* world = h.promise().world;
    HttpClient* http = world ? world->services.http : nullptr;
    if (!http) {
      reply->response.error = "no HTTP client";
      return false;
    }
    http->Get(std::move(request), [reply = reply](const HttpResponse& r) {
      reply->response = r;
      reply->done = true;
    });
    WaitUntil{[reply = reply] { return reply->done; }}.await_suspend(h);
    return true;
  }
  HttpResponse await_resume() { return std::move(reply->response); }
};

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

bool CUtils::LoadFromLocal(const PictureCallback& callback, const std::string& localPath) {
  std::error_code ec;
  if (localPath.empty() || !std::filesystem::exists(localPath, ec)) return false;
  // A file that does not decode is not a picture: false, so the caller fetches it again.
  ImageResult image = ImageCodec::LoadFile(localPath);
  if (!image) {
    Log::Warning("Couldn't load cached picture " + FileNameOf(localPath) + ": " + image.error);
    return false;
  }
  if (callback) callback(image.texture);
  return true;
}

Routine CUtils::LoadPicture(std::string url, std::string fileName, PictureCallback callback) {
  World* world = co_await HostWorld{};
  if (!world) co_return;
  const std::string localPath = GetLocalPath(*world, fileName);
  if (localPath.empty()) co_return;
  if (LoadFromLocal(callback, localPath)) co_return;

  HttpRequest request{url};
  request.timeoutSeconds = kPictureTimeoutSeconds;
  // Named, not a temporary: GCC 12 destroys a temporary awaitable's members twice.
  HttpGet download{std::move(request)};
  HttpResponse response = co_await download;
  // The client has logged why a request failed. A picture the codec refuses (corrupt,
  // or larger than it accepts) is no better than a failed download.
  ImageResult image;
  if (response.ok) {
    image = ImageCodec::Decode(response.body);
    if (!image) Log::Warning("Couldn't use downloaded picture " + fileName + ": " + image.error);
  }
  if (!image) {
    // Another routine may have fetched it meanwhile.
    LoadFromLocal(callback, localPath);
    co_return;
  }
  if (callback) callback(image.texture);
  // Atomic replace: a failed write leaves any old file whole, and the picture is
  // simply downloaded again next run.
  ImageCodec::SavePng(localPath, *image.texture);
}

}  // namespace tesserae
