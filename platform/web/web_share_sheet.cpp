/*
 * Gets a file into the in-memory folder, then hands its path, name and type to the page, which
 * reads the bytes, deletes the file and shares or downloads them. The three ways in differ in
 * where the file comes from: a capture of the drawn frame, bytes from the caller, or a file the
 * caller has already written to a temporary path. Each clears lastPath_ first and sets it just
 * before the hand-over, so after an early return it is empty.
 */
#include "platform/web/web_share_sheet.h"

#include <emscripten/emscripten.h>

#include <filesystem>
#include <memory>

#include "engine/data_folder.h"
#include "engine/file_io.h"
#include "engine/image_codec.h"
#include "engine/log.h"
#include "engine/render_backend.h"
#include "engine/texture.h"
#include "engine/world.h"

namespace tesserae {

namespace {
// clang-format off
EM_JS(void, tesserae_web_share_file, (const char* pathText, const char* nameText, const char* typeText, const char* messageText, const char* subjectText), {
  const path = UTF8ToString(pathText), name = UTF8ToString(nameText), type = UTF8ToString(typeText);
  const text = UTF8ToString(messageText), title = UTF8ToString(subjectText);
  const bytes = FS.readFile(path);
  FS.unlink(path);
  const file = new File([bytes], name, { type });
  const download = () => {
    const url = URL.createObjectURL(file);
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  };
  Module.tesseraeLastShare = { name, type, size: bytes.length, via: "" };
  if (navigator.canShare && navigator.canShare({ files: [file] })) {
    Module.tesseraeLastShare.via = "share";
    // The promise settles after the C++ caller has gone on, so a true from ShareFile means handed
    // over, not shared.
    navigator.share({ files: [file], text, title }).catch((e) => {
      // The player closing the sheet is not a failure; anything else falls back.
      if (e && e.name === "AbortError") return;
      Module.tesseraeLastShare.via = "download";
      download();
    });
  } else {
    Module.tesseraeLastShare.via = "download";
    download();
  }
});
// clang-format on

// The type the browser is told, from the name's extension.
const char* MimeType(const std::string& name) {
  // The comparison is case-sensitive, so "a.PNG" gets the general type at the end, as does a name
  // without an extension.
  const std::string ext = std::filesystem::path(name).extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".gif") return "image/gif";
  if (ext == ".pdf") return "application/pdf";
  if (ext == ".db") return "application/vnd.sqlite3";
  return "application/octet-stream";
}

std::string PlainName(const std::string& fileName) {
  // The name becomes part of a path, so one that is not plain is replaced whole; "shared" has no
  // extension and goes out as application/octet-stream.
  return DataFolder::IsPlainFileName(fileName) ? fileName : "shared";
}

// Where the page picks up a file named `name`; the folder made on the way.
std::string PathFor(const std::string& name) {
  std::error_code ec;
  // An error here is not reported; the write into the folder that follows fails instead and is
  // handled there.
  std::filesystem::create_directories(WebShareSheet::kFolder, ec);
  return std::string(WebShareSheet::kFolder) + "/" + name;
}
}  // namespace

void WebShareSheet::CaptureAndShare(const std::string& fileName, const std::string& message,
                                    const std::string& subject) {
  lastPath_.clear();
  RenderBackend* renderer = world_.services.renderer;
  std::shared_ptr<Texture> frame = renderer ? renderer->ReadPixels() : nullptr;
  if (!frame || frame->empty()) {
    Log::Warning("Share: no drawn frame to share");
    return;
  }
  // The extension is added here, so callers pass the bare name: "kite" becomes "kite.png", and a
  // name that is not plain becomes "picture.png".
  const std::string name = (DataFolder::IsPlainFileName(fileName) ? fileName : "picture") + ".png";
  const std::string path = PathFor(name);
  if (!ImageCodec::SavePng(path, *frame)) return;  // the codec has logged why
  lastPath_ = path;
  Log::Info("Share: handing " + name + " to the browser");
  tesserae_web_share_file(path.c_str(), name.c_str(), MimeType(name), message.c_str(), subject.c_str());
}

bool WebShareSheet::ShareFile(const std::string& fileName, std::span<const uint8_t> bytes) {
  lastPath_.clear();
  const std::string name = PlainName(fileName);
  const std::string path = PathFor(name);
  std::string error;
  if (!FileIo::WriteAtomically(path, bytes, error)) {
    Log::Warning("Share: cannot write " + path + ": " + error);
    return false;
  }
  // The path stays readable through lastPath() although the page removes the file itself during
  // the call below.
  lastPath_ = path;
  Log::Info("Share: handing " + name + " to the browser");
  tesserae_web_share_file(path.c_str(), name.c_str(), MimeType(name), "", "");
  return true;
}

// Hidden and numbered, so a file being written never meets one the page is reading.
std::string WebShareSheet::TemporaryPathFor(const std::string& fileName) {
  // The counter goes up before use: the first "kite.gif" gives "/tmp/share/.kite.gif-1.part" and
  // the next one "-2.part". Only the folder is created here; the caller writes the file.
  return PathFor("." + PlainName(fileName) + "-" + std::to_string(++temporaries_) + ".part");
}

bool WebShareSheet::ShareWrittenFile(const std::string& fileName, const std::string& temporaryPath) {
  lastPath_.clear();
  std::error_code ec;
  // The page's FS.readFile throws when the file is missing, so that case is caught before the
  // hand-over.
  if (!std::filesystem::is_regular_file(temporaryPath, ec)) {
    Log::Warning("Share: no file at " + temporaryPath);
    return false;
  }
  const std::string name = PlainName(fileName);
  lastPath_ = temporaryPath;
  Log::Info("Share: handing " + name + " to the browser");
  // The type is taken from the final name, since the temporary one ends in ".part". The page
  // deletes the temporary file, so the caller must not count on it afterwards.
  tesserae_web_share_file(temporaryPath.c_str(), name.c_str(), MimeType(name), "", "");
  return true;
}

}  // namespace tesserae
