// The desktop's share sheet: the drawn frame saved as a PNG where pictures are kept,
// or in the data folder, and a toast saying where, or that it could not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/app_object_builder.h"
#include "app/desktop_share_sheet.h"
#include "engine/image_codec.h"
#include "engine/render_backend.h"
#include "engine/texture.h"
#include "engine/world.h"
#include "services/toast.h"
#include "tests/support/headless_world.h"
#include "tests/support/scoped_env.h"

namespace tesserae {
namespace {

using testing::ScopedEnv;

namespace fs = std::filesystem;

// A renderer that keeps a fixed frame.
class KeptFrame : public RenderBackend {
 public:
  // Null until a test sets it. ReadPixels hands out this same texture, so the saved file can be
  // compared with it directly.
  std::shared_ptr<Texture> frame;
  void Render(World&) override {}
  std::shared_ptr<Texture> ReadPixels() override { return frame; }
};

// The fixture prepares the renderer and its frame but does not install them. A test that wants a
// drawn frame sets the world's renderer itself, which leaves the first test without one.
class DesktopShareSheetTest : public ::testing::Test {
 protected:
  DesktopShareSheetTest() : sheet(hw.world()), picturesRoot(testing::MakeTempDir("tesserae-shots")) {
    AppObjectBuilder::Build(hw.world(), Config{});  // the toast
    // The two marked pixels sit at opposite corners of the 4 x 2 frame and differ in colour, so a
    // file saved mirrored, upside down or turned round would not compare equal.
    frame->SetPixel32(0, 0, {255, 0, 0, 255});
    frame->SetPixel32(3, 1, {0, 0, 255, 255});
    renderer.frame = frame;
  }
  ~DesktopShareSheetTest() override {
    // The renderer is declared after the world and so is destroyed before it. Clearing the pointer
    // keeps the world from holding a dead renderer while it shuts down.
    hw.world().services.renderer = nullptr;
    std::error_code ec;
    // The error code form does not throw when removal fails, and an exception leaving a destructor
    // would end the program.
    fs::remove_all(picturesRoot, ec);
  }
  // Before "::" the compiler looks only for types and namespaces, so Toast::instance still means
  // the class although this method has the same name.
  std::string Toast() { return Toast::instance ? Toast::instance->shownMessage() : std::string(); }

  // The order matters: the sheet is constructed from this world, so the world must be declared
  // first, and it is then destroyed last.
  testing::HeadlessWorld hw;
  DesktopShareSheet sheet;
  std::string picturesRoot;
  KeptFrame renderer;
  std::shared_ptr<Texture> frame = Texture::Create(4, 2, {10, 20, 30, 255});
};

TEST_F(DesktopShareSheetTest, WithoutADrawnFrameNothingIsSavedAndTheToastSaysSo) {
  sheet.picturesFolder = picturesRoot + "/Pictures";
  sheet.CaptureAndShare("screenshot", "", "");
  EXPECT_EQ(Toast(), "Couldn't save the picture");
  EXPECT_TRUE(sheet.lastSavedPath().empty());
  // The folder is not created before there is a picture to put in it.
  EXPECT_FALSE(fs::exists(picturesRoot + "/Pictures"));
}

TEST_F(DesktopShareSheetTest, TheFrameIsSavedInAPicturesFolderMadeForItWithATimestampedName) {
  hw.world().services.renderer = &renderer;
  sheet.picturesFolder = picturesRoot + "/Pictures";
  sheet.CaptureAndShare("screenshot", "", "");
  const fs::path saved = sheet.lastSavedPath();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.parent_path(), fs::path(picturesRoot + "/Pictures"));
  // Searching backwards from position 0 can match only at the start, so this asks whether the name
  // begins with the prefix.
  EXPECT_EQ(saved.filename().string().rfind("screenshot-", 0), 0u) << saved;
  EXPECT_EQ(saved.extension(), ".png");
  EXPECT_EQ(Toast(), "Saved to " + saved.string());
  ImageResult back = ImageCodec::LoadFile(saved.string());
  ASSERT_TRUE(back);
  // PNG is lossless, so all eight pixels must come back exactly and in the same order.
  EXPECT_EQ(back.texture->GetPixels32(), frame->GetPixels32());

  // A second capture in the same second takes a name of its own.
  sheet.CaptureAndShare("screenshot", "", "");
  EXPECT_NE(sheet.lastSavedPath(), saved.string());
  EXPECT_TRUE(fs::exists(saved));
}

TEST_F(DesktopShareSheetTest, AnUnusablePicturesFolderFallsBackToTheDataFolder) {
  hw.world().services.renderer = &renderer;
  // A folder can't be made beneath a plain file, whatever the user's permissions, so this fails
  // reliably even for root.
  std::ofstream(picturesRoot + "/file") << "x";
  sheet.picturesFolder = picturesRoot + "/file/Pictures";  // under a plain file
  // Joined to a folder, this name would climb into its parent, so both the saved file's folder and
  // its name are checked.
  sheet.CaptureAndShare("../escape", "", "");
  const fs::path saved = sheet.lastSavedPath();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.parent_path(), fs::path(hw.dataDir()));
  // A name that is not plain is not used for the file.
  EXPECT_EQ(saved.filename().string().rfind("screenshot-", 0), 0u) << saved;
}

TEST(DesktopShareSheet, ThePicturesFolderComesFromXdgWhenAbsoluteElseFromHome) {
  // HOME stays set for the whole test, while each block below gives the XDG variable a value of
  // its own.
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv xdg("XDG_PICTURES_DIR", "/data/shots");
    EXPECT_EQ(DesktopShareSheet::ResolvePicturesFolder(), "/data/shots");
  }
  {
    // A relative path would depend on where the program was started, so it is passed over and HOME
    // decides, just as when the variable is unset.
    ScopedEnv xdg("XDG_PICTURES_DIR", "relative/shots");
    EXPECT_EQ(DesktopShareSheet::ResolvePicturesFolder(), "/home/player/Pictures");
  }
  {
    ScopedEnv xdg("XDG_PICTURES_DIR", nullptr);
    EXPECT_EQ(DesktopShareSheet::ResolvePicturesFolder(), "/home/player/Pictures");
    // With neither variable there is nothing to build a path from, and the result must not turn
    // into "/Pictures" at the root.
    ScopedEnv noHome("HOME", nullptr);
    EXPECT_EQ(DesktopShareSheet::ResolvePicturesFolder(), "");
  }
}

}  // namespace
}  // namespace tesserae
