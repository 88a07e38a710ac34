/*
 * Checks how a request for an image file gets its answer: from a path set in advance, from a
 * dropped file, or from a chooser program run as a separate process. Each test asks with
 * PickImage, then drives the picker with Poll or WaitForChooser and compares what the callback
 * heard. One request waits at a time, and a request that is replaced or cancelled still gets its
 * callback. The first tests switch the system chooser off; the later ones search a temporary
 * folder of shell scripts, so no real chooser opens.
 */
#include "app/desktop_file_picker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "support/headless_world.h"

namespace tesserae {
namespace {

namespace fs = std::filesystem;

// Collects what each callback heard, in order.
struct Answers {
  std::vector<std::string> heard;
  FilePicker::Callback Callback() {
    // The callback keeps a pointer to this object, so the object must stay where it is and outlive
    // any call to the callback.
    return [this](const std::string& path) { heard.push_back(path); };
  }
};

// With the chooser off, a test behaves the same whether or not the machine has one installed.
DesktopFilePickerOptions NoChooser() {
  DesktopFilePickerOptions o;
  o.useSystemChooser = false;
  return o;
}

TEST(DesktopFilePickerTest, ASetAnswerComesOnTheNextPollAndOnlyOnce) {
  Log::SetEcho(false);
  DesktopFilePicker picker(NoChooser());
  Answers a;
  picker.SetNextAnswer("/photos/cat.png");
  picker.PickImage("Select a PNG image", "image/png", -1, a.Callback());
  EXPECT_TRUE(a.heard.empty()) << "never inside the request";
  picker.Poll();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/photos/cat.png"}));
  picker.Poll();
  EXPECT_EQ(a.heard.size(), 1u);

  // The next request is not answered in advance: it waits.
  picker.PickImage("Select a PNG image", "image/png", -1, a.Callback());
  // The set answer was used up by the first request, so this Poll has nothing to deliver and the
  // request stays pending.
  picker.Poll();
  EXPECT_EQ(a.heard.size(), 1u);
  EXPECT_TRUE(picker.pending());
}

TEST(DesktopFilePickerTest, ADroppedFileAnswersTheWaitingPick) {
  Log::SetEcho(false);
  DesktopFilePicker picker(NoChooser());
  Answers a;
  // The result tells whether a request took the file. A path that comes too early is refused and
  // not kept for the next request, which is why only the later one is heard below.
  EXPECT_FALSE(picker.AnswerPending("/photos/early.png")) << "nothing waits yet";
  picker.PickImage("Select a PNG image", "image/png", -1, a.Callback());
  EXPECT_TRUE(Log::Contains("No file chooser"));
  EXPECT_TRUE(picker.AnswerPending("/photos/dropped.png"));
  // The request stops being pending as soon as the file is taken, before the Poll that precedes
  // the check of the callback.
  EXPECT_FALSE(picker.pending());
  picker.Poll();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/photos/dropped.png"}));
}

TEST(DesktopFilePickerTest, ANewRequestTakesThePlaceOfTheWaitingOne) {
  Log::SetEcho(false);
  DesktopFilePicker picker(NoChooser());
  Answers first, second;
  picker.PickImage("t", "image/png", -1, first.Callback());
  picker.PickImage("t", "image/png", -1, second.Callback());
  picker.AnswerPending("/photos/b.png");
  picker.Poll();
  EXPECT_EQ(first.heard, (std::vector<std::string>{""})) << "cancelled";
  EXPECT_EQ(second.heard, (std::vector<std::string>{"/photos/b.png"}));
}

// The callback calls back into the picker while Poll is still running it. The finished request
// must therefore be cleared before its callback is called, or clearing it afterwards would wipe
// out the new one. The new answer waits for the second Poll.
TEST(DesktopFilePickerTest, ACallbackMayAskAgain) {
  Log::SetEcho(false);
  DesktopFilePicker picker(NoChooser());
  std::vector<std::string> heard;
  picker.SetNextAnswer("");
  picker.PickImage("t", "image/png", -1, [&](const std::string& path) {
    heard.push_back(path);
    picker.SetNextAnswer("/photos/again.png");
    picker.PickImage("t", "image/png", -1, [&](const std::string& p) { heard.push_back(p); });
  });
  picker.Poll();
  EXPECT_EQ(heard, (std::vector<std::string>{""}));
  picker.Poll();
  EXPECT_EQ(heard, (std::vector<std::string>{"", "/photos/again.png"}));
}

// ------------------------------------------------------------------ the chooser process

// A folder of stand-in choosers: shell scripts that note their arguments and answer.
class ChooserTest : public ::testing::Test {
 protected:
  // GoogleTest builds a fresh fixture for each test, so scripts and recorded arguments never carry
  // over from one test to another.
  ChooserTest() : dir(testing::MakeTempDir("tesserae-chooser")) { Log::SetEcho(false); }
  ~ChooserTest() override { fs::remove_all(dir); }

  void Script(const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    // The stream is a temporary and closes at the end of this statement. That matters because
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }
  // Each argument on its own line, as the stand-in wrote them.
  std::vector<std::string> Arguments() {
    std::ifstream in(dir + "/args.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  DesktopFilePickerOptions Options() {
    DesktopFilePickerOptions o;
    // Only the test's folder is searched, so a chooser installed on the machine is not found, and
    // without the display requirement the scripts also run where there is no screen.
    o.searchPath = dir;
    o.requireDisplay = false;
    return o;
  }
  // The quoted "$@" keeps an argument with spaces whole, and printf writes it unchanged where echo
  // might treat a leading dash or a backslash specially.
  std::string Record() { return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + dir + "/args.txt"; }

  std::string dir;
};

TEST_F(ChooserTest, ZenityIsStartedWithAnArgumentListAndItsAnswerIsThePath) {
  Script("zenity", Record() + "\necho /home/me/Pictures/cat.png");
  DesktopFilePicker picker(Options());
  Answers a;
  // Quotes and a command substitution reach the chooser as text: no shell reads them.
  const std::string title = "Select a PNG image \"$(touch " + dir + "/pwned)\"; ls";
  picker.PickImage(title, "image/png", -1, a.Callback());
  ASSERT_TRUE(picker.chooserRunning());
  picker.WaitForChooser();
  // The script's echo ends its output with a newline, which must not become part of the path.
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/home/me/Pictures/cat.png"}));
  // The title is joined to its option, so spaces and quotes in it cannot split it into more
  // arguments. The filter offers JPEG files too, although the request names only image/png.
  EXPECT_EQ(Arguments(),
            (std::vector<std::string>{"--file-selection", "--title=" + title,
                                      "--file-filter=PNG and JPEG images | *.png *.PNG *.jpg *.jpeg *.JPG *.JPEG"}));
  // The file would exist if a shell had run the substitution inside the title.
  EXPECT_FALSE(fs::exists(dir + "/pwned"));
  EXPECT_FALSE(picker.chooserRunning());
}

TEST_F(ChooserTest, ClosingTheChooserIsACancel) {
  Script("zenity", "exit 1");
  DesktopFilePicker picker(Options());
  Answers a;
  picker.PickImage("t", "image/png", -1, a.Callback());
  picker.WaitForChooser();
  EXPECT_EQ(a.heard, (std::vector<std::string>{""}));
  EXPECT_TRUE(Log::Contains("File chooser closed without a file"));
}

TEST_F(ChooserTest, KdialogIsTheSecondChoice) {
  // No zenity script is written here, so the search has to go on to kdialog.
  Script("kdialog", Record() + "\necho /tmp/dog.png");
  DesktopFilePicker picker(Options());
  Answers a;
  picker.PickImage("Select a PNG image", "image/png", -1, a.Callback());
  picker.WaitForChooser();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/tmp/dog.png"}));
  const std::vector<std::string> args = Arguments();
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "--title");
  EXPECT_EQ(args[1], "Select a PNG image");
  EXPECT_EQ(args[2], "--getopenfilename");
  // The order is the reverse of zenity's filter: the patterns come first and the label follows the
  // bar.
  EXPECT_EQ(args[4], "*.png *.PNG *.jpg *.jpeg *.JPG *.JPEG|PNG and JPEG images");
}

TEST_F(ChooserTest, ADropClosesTheOpenChooser) {
  // With exec the sleep takes the place of the shell, so the process the picker started is the one
  // that has to be ended, and no child is left behind.
  Script("zenity", "exec sleep 60");
  DesktopFilePicker picker(Options());
  Answers a;
  picker.PickImage("t", "image/png", -1, a.Callback());
  ASSERT_TRUE(picker.chooserRunning());
  picker.Poll();
  EXPECT_TRUE(a.heard.empty()) << "the player is still choosing";
  EXPECT_TRUE(picker.AnswerPending("/photos/dropped.png"));
  EXPECT_FALSE(picker.chooserRunning());
  picker.Poll();
  // Exactly one answer: ending the chooser must not add a cancel after the dropped file.
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/photos/dropped.png"}));
}

TEST_F(ChooserTest, OnlyAbsoluteFoldersAreSearched) {
  Script("zenity", "echo x");
  const fs::path cwd = fs::current_path();
  fs::current_path(dir);
  // The working folder holds a zenity script at this point, so taking ".", or the empty entry
  // after the last colon, as a place to search would find it.
  EXPECT_EQ(DesktopFilePicker::FindProgram("zenity", ".:relative:"), "");
  // The working folder belongs to the whole process, so it is put back before anything else is
  // checked.
  fs::current_path(cwd);
  EXPECT_EQ(DesktopFilePicker::FindProgram("zenity", "/nonexistent:" + dir), dir + "/zenity");
  fs::create_directories(dir + "/sub/kdialog");  // a folder is no program
  // Folders usually carry execute permission as well, so testing that permission alone would
  // accept this one.
  EXPECT_EQ(DesktopFilePicker::FindProgram("kdialog", dir + "/sub"), "");
}

TEST_F(ChooserTest, WithNoChooserInstalledAPickWaitsForADropAndEachRequestSaysSo) {
  DesktopFilePickerOptions options = Options();
  int told = 0;
  options.onNoChooser = [&told] { ++told; };
  DesktopFilePicker picker(options);
  Answers a;
  picker.PickImage("t", "image/png", -1, a.Callback());
  EXPECT_FALSE(picker.chooserRunning());
  EXPECT_TRUE(Log::Contains("neither zenity nor kdialog is installed"));
  EXPECT_EQ(told, 1);
  picker.PickImage("t", "image/png", -1, a.Callback());  // the first is cancelled
  EXPECT_EQ(told, 2);
  // This Poll lets the first request's cancel arrive. After the clear, anything heard could only
  // come from the second request, which must still be waiting.
  picker.Poll();
  a.heard.clear();
  picker.Poll();
  EXPECT_TRUE(a.heard.empty());
  picker.AnswerPending("/photos/x.png");
  picker.Poll();
  EXPECT_EQ(a.heard, (std::vector<std::string>{"/photos/x.png"}));
}

}  // namespace
}  // namespace tesserae
