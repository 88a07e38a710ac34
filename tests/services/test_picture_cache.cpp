// The picture cache against a loopback server: downloaded once, kept as PNG, read
// back offline; failures leave no file and make no callback.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/game_object.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/cutils.h"
#include "tests/support/crc32.h"
#include "tests/support/headless_world.h"
#include "tests/support/host.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_names.h"

namespace tesserae {
namespace {

using testing::Crc32;
using testing::Host;

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// 3 × 2, every pixel different, so a flipped or shuffled picture shows.
std::shared_ptr<Texture> Pattern() {
  // Red gives the column (0, 40, 80) and green the row (0, 100). Alpha stays at 255, so
  // transparency plays no part in the comparisons.
  auto t = Texture::Create(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      t->SetPixel32(x, y, {static_cast<uint8_t>(40 * x), static_cast<uint8_t>(100 * y), 200, 255});
  return t;
}

// 8 × 8 of one grey, top row first, as TurboJPEG takes it.
Bytes GreyJpeg() {
  Bytes grey(64, 128);
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means tightly packed rows. With a null buffer and no flags TurboJPEG allocates
  // the output itself, which is why it goes back through tjFree once the bytes are copied out.
  EXPECT_EQ(tjCompress2(handle, grey.data(), 8, 0, 8, TJPF_GRAY, &jpeg, &size, TJSAMP_GRAY, 95, 0), 0);
  Bytes bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return bytes;
}

// A PNG signature and a valid IHDR claiming width × height, and nothing after it.
Bytes PngHeaderClaiming(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  // A PNG chunk's CRC covers its type and data but not the length before them, so the start is
  // noted here, at offset 12, after the signature and the length.
  const size_t typeStart = png.size();
  auto push = [&](uint32_t v) {
    // PNG integers are big-endian: 9000 is 0x2328 and goes out as 00 00 23 28.
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(v >> shift));
  };
  png.insert(png.end(), {'I', 'H', 'D', 'R'});
  push(width);
  push(height);
  // Eight bits a channel, RGBA, then the standard compression and filter methods and no
  // interlacing. With width and height this makes the 13 bytes the length field announces.
  png.insert(png.end(), {8, 6, 0, 0, 0});
  // The checksum is right, so the claimed size is what is left to object to, not a damaged header.
  push(Crc32(png.data() + typeStart, png.size() - typeStart));
  return png;
}

// Each test gets its own server, world and host. Handlers run on the server's threads and touch
// the fixture through `this`, while the coroutine moves on only when a test runs frames.
class PictureCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The captured log is shared through static functions, so lines from an earlier test could
    // otherwise satisfy a Log::Contains here.
    Log::ClearCaptured();
    Bytes png = ImageCodec::EncodePng(*Pattern());
    Serve("/color.png", std::string(png.begin(), png.end()), "image/png");
    Bytes jpeg = GreyJpeg();
    Serve("/photo.jpg", std::string(jpeg.begin(), jpeg.end()), "image/jpeg");
    Bytes huge = PngHeaderClaiming(9000, 9000);
    Serve("/huge.png", std::string(huge.begin(), huge.end()), "image/png");
    Serve("/garbage", "<html>not a picture</html>", "text/html");
    // Answered only once the test lets it go: a download that is surely still under way.
    std::shared_future<void> letGo = release.get_future().share();
    // The handler has to be copyable to be stored, which a shared_future allows and a plain future
    // would not.
    server.Server().Get("/held.png", [this, letGo, body = std::string(png.begin(), png.end())](const httplib::Request&,
                                                                                               httplib::Response& res) {
      letGo.wait();
      // Counted after the wait, so a hit on this route means the answer was let go, not merely
      // asked for.
      ++hits;
      res.set_content(body, "image/png");
    });
    server.Server().Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.status = 404;
      res.set_content("not found", "text/plain");
    });
    ASSERT_TRUE(server.Start());
    host = hw.world().CreateObject("LibraryItem")->AddComponent<Host>();
  }
  void TearDown() override { Release(); }  // a held answer must not keep the server from stopping
  // May be called more than once: a test releases early and TearDown calls it again, and a second
  // set_value on the same promise would throw.
  void Release() {
    if (!released) release.set_value();
    released = true;
  }
  void Serve(const std::string& path, std::string body, const char* type) {
    // The handler owns its copy of the body, but `type` is kept as a bare pointer, so pass a
    // string literal or something else that outlives the server.
    server.Server().Get(path, [this, body = std::move(body), type](const httplib::Request&, httplib::Response& res) {
      ++hits;
      res.set_content(body, type);
    });
  }
  // Joined by hand and not through CUtils, so the tests have an independent path to compare with.
  std::string PathOf(const std::string& fileName) { return hw.dataDir() + "/" + fileName; }
  std::string Unreachable() {
    return "http://127.0.0.1:" + std::to_string(test::LoopbackServer::ClosedPort()) + "/color.png";
  }
  // Starts LoadPicture on the host and runs frames until its request is over.
  void Load(const std::string& url, const std::string& fileName) {
    // Whether the file exists is noted inside the callback, because the order of handing over and
    // saving can't be told afterwards.
    host->StartCoroutine(CUtils::LoadPicture(url, fileName, [this, fileName](std::shared_ptr<Texture> t) {
      received.push_back(std::move(t));
      fileExistedAtCallback.push_back(fs::exists(PathOf(fileName)));
    }));
    Settle();
  }
  void Settle() {
    // The bound ends the loop even if a request never finishes, and the yield gives the server's
    // threads a chance to answer between frames.
    for (long i = 0; i < 10'000'000 && hw.platform().http().InFlight() > 0; ++i) {
      hw.Frames(1);
      std::this_thread::yield();
    }
    // One frame more after the count reaches zero, so work the routine does after its request gets
    // a turn. With nothing in flight this is the one frame that runs.
    hw.Frames(1);
  }
  void WriteFile(const std::string& fileName, const Bytes& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // caller goes on.
    std::ofstream(PathOf(fileName), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  test::LoopbackServer server;
  testing::HeadlessWorld hw;
  // Belongs to the world, so it has to be fetched anew after a restart.
  Host* host = nullptr;
  std::promise<void> release;
  bool released = false;
  // Atomic because the server's threads add to it while the test's thread reads it.
  std::atomic<int> hits{0};
  std::vector<std::shared_ptr<Texture>> received;
  std::vector<bool> fileExistedAtCallback;
};

TEST_F(PictureCacheTest, ACachedFileIsUsedInTheFirstStepWithoutAnyRequest) {
  ASSERT_TRUE(ImageCodec::SavePng(PathOf("colorImage_cat.png"), *Pattern()));
  for (const std::string& url : {Unreachable(), std::string()}) {
    received.clear();
    // No frame runs between this call and the check, so the callback must come from the part of
    // the routine that runs inside StartCoroutine.
    host->StartCoroutine(CUtils::LoadPicture(url, "colorImage_cat.png",
                                             [&](std::shared_ptr<Texture> t) { received.push_back(std::move(t)); }));
    ASSERT_EQ(received.size(), 1u) << "called within the first step";
    EXPECT_EQ(received[0]->GetPixels32(), Pattern()->GetPixels32());
  }
  // Frames run only now, to bring out a late request or a second callback. The list was cleared at
  // the top of each pass, so it still holds one picture.
  Settle();
  EXPECT_EQ(hits, 0);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(PictureCacheTest, FirstRunDownloadsCallsBackBeforeTheFileExistsThenNeverAsksAgain) {
  Load(server.Url("/color.png"), "colorImage_cat.png");
  ASSERT_EQ(received.size(), 1u);
  // The picture is handed over first and saved after, so a slow disk doesn't delay showing it.
  EXPECT_EQ(fileExistedAtCallback, std::vector<bool>{false});
  EXPECT_EQ(received[0]->GetPixels32(), Pattern()->GetPixels32());
  ImageResult onDisk = ImageCodec::LoadFile(PathOf("colorImage_cat.png"));
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk.texture->GetPixels32(), Pattern()->GetPixels32());
  EXPECT_EQ(hits, 1);

  hw.Restart();
  // The old host went with the old world, and the new one stands for a second run over the same
  // data folder.
  host = hw.world().CreateObject("LibraryItem")->AddComponent<Host>();
  Load(server.Url("/color.png"), "colorImage_cat.png");
  EXPECT_EQ(hits, 1) << "the second run reads the file";
  EXPECT_EQ(received.size(), 2u);
  // The hits and both lists run on across the restart: the flags are now false from the download,
  // then true from the cached file.
  EXPECT_EQ(fileExistedAtCallback.back(), true);
}

TEST_F(PictureCacheTest, AJpegReplyIsCachedAsPng) {
  Load(server.Url("/photo.jpg"), "grayImage_dog.png");
  ASSERT_EQ(received.size(), 1u);
  std::ifstream in(PathOf("grayImage_dog.png"), std::ios::binary);
  // Starts as eight zeros, so a missing or short file fails the comparison with the signature.
  Bytes head(8);
  in.read(reinterpret_cast<char*>(head.data()), 8);
  EXPECT_EQ(head, (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  ImageResult onDisk = ImageCodec::LoadFile(PathOf("grayImage_dog.png"));
  ASSERT_TRUE(onDisk);
  EXPECT_EQ(onDisk.texture->width(), 8);
  // Compared with the picture handed over, not with the grey that went in: JPEG may change values,
  // but PNG keeps what was decoded exactly.
  EXPECT_EQ(onDisk.texture->GetPixels32(), received[0]->GetPixels32());
}

struct FailedDownload {
  const char* path;
  const char* logged;  // a line that says why, or "" for the client's own line
};

class PictureCacheFailure : public PictureCacheTest, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(PictureCacheFailure, WritesNoFileAndCallsNothing) {
  Load(server.Url(GetParam().path), "colorImage_x.png");
  // The server was reached, and asked once: the failure comes from the reply, and it isn't
  // retried.
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(fs::exists(PathOf("colorImage_x.png")));
  // A half-written temporary file would be as wrong as a finished one.
  EXPECT_FALSE(fs::exists(PathOf("colorImage_x.png.tmp")));
  EXPECT_TRUE(Log::Contains(GetParam().logged)) << GetParam().path;
}

// The three replies fail for different reasons: the status, the size claimed in the header, and
// bytes that are no picture at all.
INSTANTIATE_TEST_SUITE_P(
    Replies, PictureCacheFailure,
    ::testing::Values(FailedDownload{"/missing", "HTTP status 404"},
                      // 9000 × 9000 is past the codec's limit: refused from the header.
                      FailedDownload{"/huge.png", "Couldn't use downloaded picture colorImage_x.png"},
                      FailedDownload{"/garbage", "Couldn't use downloaded picture colorImage_x.png"}),
    [](const auto& info) { return testing::NamePart(info.param.path); });

TEST_F(PictureCacheTest, AnUnreachableServerWritesNoFileAndCallsNothing) {
  Load(Unreachable(), "colorImage_x.png");
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(fs::exists(PathOf("colorImage_x.png")));
}

TEST_F(PictureCacheTest, ACorruptCachedFileIsNotHandedOverButDownloadedAgainAndReplaced) {
  // The file exists and begins like a PNG but can't be decoded, so a check for existence alone
  // would accept it.
  WriteFile("colorImage_cat.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  ASSERT_FALSE(
      CUtils::LoadFromLocal([&](std::shared_ptr<Texture> t) { received.push_back(t); }, PathOf("colorImage_cat.png")));
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(Log::Contains("Couldn't load cached picture colorImage_cat.png: "));

  Load(server.Url("/color.png"), "colorImage_cat.png");
  // The one hit shows that LoadPicture went on to the network although a file of that name was
  // there.
  EXPECT_EQ(hits, 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0]->GetPixels32(), Pattern()->GetPixels32());
  ImageResult onDisk = ImageCodec::LoadFile(PathOf("colorImage_cat.png"));
  ASSERT_TRUE(onDisk) << "the broken file was replaced";
  EXPECT_EQ(onDisk.texture->GetPixels32(), Pattern()->GetPixels32());
}

TEST_F(PictureCacheTest, AFailedDownloadLeavesAFileAlreadyCachedAlone) {
  // A corrupt file stays as it was when the download fails too: nothing saved is lost.
  Bytes corrupt{0x89, 'P', 'N', 'G', 9, 9};
  WriteFile("colorImage_cat.png", corrupt);
  Load(server.Url("/missing"), "colorImage_cat.png");
  EXPECT_TRUE(received.empty());
  std::ifstream in(PathOf("colorImage_cat.png"), std::ios::binary);
  // Stream iterators over the raw buffer skip no whitespace, so this compares the file byte for
  // byte.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), corrupt);
}

TEST_F(PictureCacheTest, ANameThatIsNotAPlainFileNameEndsWithoutRequestOrCallback) {
  for (const char* name : {"../escape.png", "a/b.png", "", ".."}) {
    EXPECT_EQ(CUtils::GetLocalPath(hw.world(), name), "") << name;
    // The address would work, so the zero hits below are due to the name alone.
    Load(server.Url("/color.png"), name);
  }
  EXPECT_EQ(hits, 0);
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(Log::Contains("refused data file name"));
  EXPECT_FALSE(fs::exists(hw.dataDir() + "/../escape.png"));
}

TEST_F(PictureCacheTest, GetLocalPathJoinsTheDataFolder) {
  EXPECT_EQ(CUtils::GetLocalPath(hw.world(), "colorImage_cat.png"), PathOf("colorImage_cat.png"));
}

TEST_F(PictureCacheTest, TheRoutineEndsQuietlyWhenItsHostGoesMidDownload) {
  host->StartCoroutine(CUtils::LoadPicture(server.Url("/held.png"), "colorImage_cat.png",
                                           [&](std::shared_ptr<Texture> t) { received.push_back(t); }));
  // Destroy takes effect at the end of a frame, so the request is already under way when the host
  // goes.
  hw.world().Destroy(host->gameObject());
  hw.Frames(1);  // the host is gone at the end of the frame; the answer is held till then
  Release();
  Settle();
  // The server did answer, so the missing callback and file are due to the routine having ended,
  // not to a request that was never sent.
  EXPECT_EQ(hits, 1);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(fs::exists(PathOf("colorImage_cat.png")));
}

}  // namespace
}  // namespace tesserae
