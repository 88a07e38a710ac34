#include "platform/web/web_file_picker.h"

#include <emscripten/emscripten.h>

#include <filesystem>
#include <utility>

#include "engine/log.h"

namespace tesserae {

namespace {

WebFilePicker* livePicker = nullptr;

// clang-format off
// Opens a file chooser offering `accept` (every file when empty); the file goes to
// `folder` under a name of our own (only its extension is kept), then
// tesserae_web_picked says where, or "" on cancel.
EM_JS(void, tesserae_web_choose_file, (const char* folderText, const char* acceptText), {
  const folder = UTF8ToString(folderText), accept = UTF8ToString(acceptText);
  const answer = (path) => { Module.ccall("tesserae_web_picked", null, ["string"], [path]); };
  const input = document.createElement("input");
  input.type = "file";
  if (accept) input.accept = accept;
  input.style.display = "none";
  let answered = false;
  const once = (path) => { if (!answered) { answered = true; input.remove(); answer(path); } };
  input.addEventListener("cancel", () => once(""));
  input.addEventListener("change", async () => {
    const file = input.files && input.files[0];
    if (!file) { once(""); return; }
    const dot = file.name.lastIndexOf(".");
    const ext = dot >= 0 ? file.name.slice(dot + 1).toLowerCase() : "";
    const path = folder + "/picked-" + Date.now() + (/^[a-z0-9]{1,5}$/.test(ext) ? "." + ext : "");
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      FS.mkdirTree(folder);
      FS.writeFile(path, bytes);
      once(path);
    } catch (e) {
      console.warn("Couldn't read the chosen file: " + e);
      once("");
    }
  });
  document.body.appendChild(input);
  input.click();
});
// clang-format on

// Pictures by their types. Anything else (a backup) is offered among every file: a
// phone's chooser knows no type for it and would hide it, and the game checks what
// it is given anyway.
const char* AcceptFor(const std::string& mimeType) {
  return mimeType.starts_with("image/") ? "image/png,image/jpeg,.png,.jpg,.jpeg" : "";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_picked(const char* path) {
  if (livePicker) livePicker->Answer(path ? path : "");
}

WebFilePicker::WebFilePicker() { livePicker = this; }

WebFilePicker::~WebFilePicker() {
  // A newer picker may have taken livePicker over; it must keep getting the page's answers.
  if (livePicker == this) livePicker = nullptr;
}

void WebFilePicker::PickImage(const std::string& /*title*/, const std::string& mimeType, int /*maxSize*/,
                              Callback callback) {
  if (callback_) {
    Log::Warning("Gallery pick: one is already waiting; this one is ignored");
    return;
  }
  callback_ = std::move(callback);
  answer_.reset();
  if (nextAnswer_) {
    answer_ = std::exchange(nextAnswer_, std::nullopt);
    return;
  }
  tesserae_web_choose_file(kFolder, AcceptFor(mimeType));
}

void WebFilePicker::SetNextAnswer(const std::string& path) { nextAnswer_ = path; }

void WebFilePicker::Answer(const std::string& path) {
  if (!callback_) return;
  answer_ = path;
}

void WebFilePicker::Poll() {
  if (!callback_ || !answer_) return;
  Callback callback = std::exchange(callback_, nullptr);
  std::string path = *std::exchange(answer_, std::nullopt);
  callback(path);
  // Every taker reads the file before it returns; the page's copy would only hold
  // memory (a backup can be many megabytes).
  if (path.starts_with(std::string(kFolder) + "/")) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
}

}  // namespace tesserae
