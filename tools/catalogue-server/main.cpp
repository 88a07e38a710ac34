// tesserae-catalogue-server: a local catalogue for playing and testing.
//
//   tesserae-catalogue-server --root DIR [--port N] [--key KEY] [--catalogue /NAME.json]
//                             [--write-catalogue] [--allow-origin ORIGIN]...
//                             [--header-timeout SECONDS] [--keep-alive-timeout SECONDS]
//
// The key comes from --key or, better (it stays out of the process list), from
// TESSERAE_CATALOGUE_KEY. Once it listens, one line goes to stdout:
//   serving DIR at http://127.0.0.1:PORT/catalogue.json
// Stops cleanly on Ctrl-C or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "tools/catalogue-server/catalogue_server.h"

using namespace tesserae;

namespace {

constexpr const char* kUsage =
    "usage: tesserae-catalogue-server --root DIR [--port N] [--key KEY] [--catalogue /NAME.json]\n"
    "                                 [--write-catalogue] [--allow-origin ORIGIN]...\n"
    "                                 [--header-timeout SECONDS] [--keep-alive-timeout SECONDS]\n"
    "  --root DIR           the folder to serve (pictures and the catalogue document)\n"
    "  --port N             port on 127.0.0.1 (default 8765; 0 picks a free one)\n"
    "  --key KEY            the secret-key the catalogue request must send; default: $TESSERAE_CATALOGUE_KEY\n"
    "  --catalogue PATH     where the catalogue document is served (default /catalogue.json)\n"
    "  --write-catalogue    first write that document from the folder's pictures, URLs pointing here;\n"
    "                       without it the file is served as a template, \"{base}\" filled in\n"
    "  --allow-origin ORIGIN  a web page's origin (http://HOST:PORT) whose page may read the answers\n"
    "                       (CORS, the game in a browser); repeat for more\n"
    "  --header-timeout S   a request head must arrive whole within S seconds (default 5)\n"
    "  --keep-alive-timeout S  an idle kept-alive connection is closed after S seconds (default 5)\n";

// Seconds for a time limit: more than 0, at most an hour.
bool ParseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !(value > 0 && value <= 3600)) return false;
  seconds = value;
  return true;
}

bool IsUsableKey(const std::string& key) {
  if (key.empty() || key.front() == ' ' || key.back() == ' ') return false;
  for (unsigned char c : key)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CatalogueServerOptions options;
  bool keyGiven = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "tesserae-catalogue-server: %s needs a value\n%s", a.c_str(), kUsage);
        return nullptr;
      }
      return &args[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--root") {
      const std::string* v = value();
      if (!v) return 2;
      options.root = *v;
    } else if (a == "--port") {
      const std::string* v = value();
      if (!v) return 2;
      int port = -1;
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), port);
      if (ec != std::errc() || end != v->data() + v->size() || port < 0 || port > 65535) {
        std::fprintf(stderr, "tesserae-catalogue-server: --port takes 0 to 65535\n");
        return 2;
      }
      options.port = port;
    } else if (a == "--key") {
      const std::string* v = value();
      if (!v) return 2;
      options.key = *v;
      keyGiven = true;
    } else if (a == "--catalogue") {
      const std::string* v = value();
      if (!v) return 2;
      options.cataloguePath = *v;
    } else if (a == "--write-catalogue") {
      options.writeCatalogue = true;
    } else if (a == "--allow-origin") {
      const std::string* v = value();
      if (!v) return 2;
      if (!CatalogueServer::IsValidOrigin(*v)) {
        std::fprintf(stderr, "tesserae-catalogue-server: --allow-origin takes http(s)://HOST[:PORT], no path\n");
        return 2;
      }
      options.allowedOrigins.push_back(*v);
    } else if (a == "--header-timeout" || a == "--keep-alive-timeout") {
      const std::string* v = value();
      if (!v) return 2;
      double& limit = a == "--header-timeout" ? options.limits.headSeconds : options.limits.keepAliveSeconds;
      if (!ParseSeconds(*v, limit)) {
        std::fprintf(stderr, "tesserae-catalogue-server: %s takes seconds, more than 0 and at most 3600\n", a.c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "tesserae-catalogue-server: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (options.root.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (!keyGiven) {
    if (const char* env = std::getenv("TESSERAE_CATALOGUE_KEY")) options.key = env;
  }
  if (!IsUsableKey(options.key)) {
    std::fprintf(stderr,
                 "tesserae-catalogue-server: no usable key: pass --key KEY or set TESSERAE_CATALOGUE_KEY "
                 "(no control characters, no leading or trailing space)\n");
    return 2;
  }
  if (!CatalogueServer::IsValidCataloguePath(options.cataloguePath)) {
    std::fprintf(stderr, "tesserae-catalogue-server: --catalogue takes '/' and a plain file name\n");
    return 2;
  }

  // A client that hangs up mid-reply must not kill the server.
  signal(SIGPIPE, SIG_IGN);
  // Signals go to one waiting thread, which stops the server from outside any
  // handler; the mask is set before the server's own threads exist, so they inherit it.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  CatalogueServer server(options);
  if (!server.Bind()) return 1;
  std::atomic<bool> signalled{false};
  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&stopSignals, &received);
    signalled = true;
    server.Stop();
  });

  std::printf("serving %s at %s%s\n", options.root.c_str(), server.BaseUrl().c_str(), options.cataloguePath.c_str());
  std::fflush(stdout);
  const bool listened = server.Run();
  // Wakes the waiter if the server stopped on its own; a thread still waiting is
  // alive, so the kill reaches it.
  if (!signalled) pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  Log::Info("catalogue server stopped");
  return listened ? 0 : 1;
}
