// A local stand-in for the remote picture catalogue: serves one folder over HTTP on
// 127.0.0.1 only. A request for the catalogue path must carry the "secret-key"
// header with the key, or it gets 401 before anything else is looked at; GET (or
// HEAD) of it answers the catalogue document with "{base}" filled in. GET of a
// .png/.jpg/.jpeg path answers that file's bytes to anyone, as a static host serves
// pictures. Nothing else is served.
// Cross-origin (CORS), for the game in a browser page: a request whose Origin is one of
// allowedOrigins gets "Access-Control-Allow-Origin" with that origin on every answer
// (401s included, so the page can read them), and its preflight (OPTIONS with
// Access-Control-Request-Method) is answered 204, allowing GET and HEAD with the
// "secret-key" header, before the key is looked at (a preflight never carries it).
// Any other origin gets no CORS header, so its page cannot read a thing.
// One log line a request: method, path, status, size. Never the key. Connections
// are taken by FairHttpServer, with its time limits and bounds per client address.
#pragma once
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/catalogue-server/fair_http_server.h"
#include "tools/catalogue-server/served_folder.h"

namespace tesserae {

struct CatalogueServerOptions {
  std::string root;
  int port = 8765;  // 0 picks a free one
  std::string key;
  // Where the catalogue document is served; the file of the same name in the folder.
  std::string cataloguePath = "/catalogue.json";
  // Write that file from the folder's pictures first, with URLs pointing here.
  bool writeCatalogue = false;
  // Time limits and connection bounds, so slow or idle clients cannot starve others.
  HttpServerLimits limits;
  // Origins ("http://127.0.0.1:8080": scheme, host and port if not the default) whose
  // pages may read the answers.
  std::vector<std::string> allowedOrigins;
};

class CatalogueServer {
 public:
  explicit CatalogueServer(CatalogueServerOptions options);
  CatalogueServer(const CatalogueServer&) = delete;
  CatalogueServer& operator=(const CatalogueServer&) = delete;

  // Checks the options and the folder, binds 127.0.0.1 and, if asked, writes the
  // catalogue document. False (and logged) on any failure; then Run() does nothing.
  bool Bind();
  int Port() const { return port_; }
  // "http://127.0.0.1:PORT": what "{base}" becomes.
  std::string BaseUrl() const;

  // Answers requests until Stop(). Blocks; false if it could not listen.
  bool Run();
  // Safe from any thread, also before Run().
  void Stop();

  // The key check, in time that depends on the length of `given` only, so timing
  // tells nothing about the key. An empty key matches nothing.
  static bool KeyMatches(std::string_view given, std::string_view key);
  // A catalogue path is "/" followed by a plain file name.
  static bool IsValidCataloguePath(std::string_view path);
  // An origin as a browser sends it: http or https, a host, an optional port, no path.
  static bool IsValidOrigin(std::string_view origin);

 private:
  void Handle(const httplib::Request& request, httplib::Response& response) const;
  // Adds the CORS headers when the request's origin is allowed; true if it was.
  bool AllowOrigin(const httplib::Request& request, httplib::Response& response) const;
  void ServeCatalogue(httplib::Response& response) const;
  void ServeFile(const std::string& path, httplib::Response& response) const;

  CatalogueServerOptions options_;
  std::optional<ServedFolder> folder_;
  std::unique_ptr<FairHttpServer> server_;
  int port_ = -1;
};

}  // namespace tesserae
