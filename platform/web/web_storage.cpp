/*
 * Gathers storage failures reported by the page and passes the first on to the game once Start()
 * has run. Failures reach Fail() through the exported C function, or wait in
 * Module.tesseraeStorageError until Start() collects them.
 */
#include "platform/web/web_storage.h"

#include <emscripten/emscripten.h>

#include "engine/log.h"

namespace tesserae {

namespace {
// clang-format off
EM_JS(void, tesserae_web_sync_now, (), { if (Module.tesseraeSync) Module.tesseraeSync(); });
// Returns 0 for no error, else a malloc'd copy that the caller frees; the extra byte holds the
// terminator.
EM_JS(char*, tesserae_web_storage_error, (), {
  const e = Module.tesseraeStorageError || "";
  if (!e) return 0;
  const n = lengthBytesUTF8(e) + 1, p = _malloc(n);
  stringToUTF8(e, p, n);
  return p;
});
// clang-format on
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tesserae_web_storage_failed(const char* reason) {
  WebStorage::instance().Fail(reason ? reason : "unknown");
}

WebStorage& WebStorage::instance() {
  static WebStorage storage;
  return storage;
}

void WebStorage::Start() {
  started_ = true;
  if (char* early = tesserae_web_storage_error()) {
    Fail(early);
    free(early);
  }
  if (failed_) Tell();
}

void WebStorage::Fail(const std::string& reason) {
  if (!failed_) Log::Warning("Browser storage failed (" + reason + "): progress is kept only until the page closes");
  failed_ = true;
  reason_ = reason;
  if (started_) Tell();
}

void WebStorage::Tell() {
  if (told_) return;
  // Set before the callback runs, so a failure raised inside it is not told again.
  told_ = true;
  if (onFirstFailure) onFirstFailure(reason_);
}

void WebStorage::SyncNow() { tesserae_web_sync_now(); }

}  // namespace tesserae
