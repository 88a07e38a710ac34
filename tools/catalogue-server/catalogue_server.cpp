/*
 * Serves one folder's pictures and a key-guarded catalogue document over 127.0.0.1. Bind comes
 * first: it checks the options, opens the folder, takes the port and may write the document; Run
 * then blocks until Stop. Requests arrive at Handle, which settles origin, preflight, key and
 * method in that order before passing on to ServeCatalogue or ServeFile. These read options_,
 * folder_ and port_, which are set before Run, and change only the response. Files are looked up
 * anew for each request, so a document written after the start is found.
 */
#include "tools/catalogue-server/catalogue_server.h"

#include <algorithm>
#include <cctype>

#include "engine/data_folder.h"
#include "engine/log.h"
#include "tools/catalogue-server/catalogue_document.h"

namespace tesserae {

namespace {

std::string LowerExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: /a.b/file has no extension, while /x.PNG
  // gives .png.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// Null means that this kind of file is not served; ServeFile turns it into a 404.
const char* ContentTypeFor(std::string_view path) {
  const std::string ext = LowerExtension(path);
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return nullptr;
}

void Refuse(httplib::Response& response, int status, const char* text) {
  response.status = status;
  response.set_content(std::string(text) + "\n", "text/plain");
}

}  // namespace

CatalogueServer::CatalogueServer(CatalogueServerOptions options) : options_(std::move(options)) {}

bool CatalogueServer::KeyMatches(std::string_view given, std::string_view key) {
  // Without this, an empty given would match an empty key, and any other would take a remainder by
  // zero in the index below.
  if (key.empty()) return false;
  // Walk the whole of what was sent, wrapping over the key, and fold every
  // difference (length included) into one value: no early exit.
  volatile unsigned char diff = given.size() == key.size() ? 0 : 1;
  // The length has to count from the start: "abcabc" against the key "abc" wraps round with no
  // differing byte, and only the initial 1 makes it fail. Because diff is volatile, the compiler
  // must carry out each update.
  for (size_t i = 0; i < given.size(); ++i) {
    diff = static_cast<unsigned char>(
        diff | (static_cast<unsigned char>(given[i]) ^ static_cast<unsigned char>(key[i % key.size()])));
  }
  return diff == 0;
}

// The size test comes first, so front() has a character to read and the name after the slash is
// not empty. "/catalogue.json" passes; "/" and "/.hidden" do not.
bool CatalogueServer::IsValidCataloguePath(std::string_view path) {
  return path.size() > 1 && path.front() == '/' && DataFolder::IsPlainFileName(path.substr(1)) &&
         path.substr(1).front() != '.';
}

std::string CatalogueServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The port fixes the order: with port 0 the system picks one, and only after binding can BaseUrl
// put it into a written document. The request handler captures this, so the object must stay where
// it is; it cannot be copied or moved.
bool CatalogueServer::Bind() {
  if (options_.key.empty()) {
    Log::Error("no catalogue key given");
    return false;
  }
  if (!IsValidCataloguePath(options_.cataloguePath)) {
    Log::Error("catalogue path must be '/' and a plain file name, got " +
               ServedFolder::Printable(options_.cataloguePath));
    return false;
  }
  if (options_.port < 0 || options_.port > 65535) {
    Log::Error("port must be 0 to 65535");
    return false;
  }
  folder_ = ServedFolder::Open(options_.root);
  if (!folder_) return false;

  // Every request is answered by Handle: there are no routes.
  server_ = std::make_unique<FairHttpServer>(
      [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); },
      [](const httplib::Request& request, const httplib::Response& response) {
        Log::Info(ServedFolder::Printable(request.method) + " " + ServedFolder::Printable(request.path) + " " +
                  std::to_string(response.status) + " " + std::to_string(response.body.size()) + " bytes");
      },
      options_.limits);
  port_ = server_->Bind(options_.port);
  if (port_ <= 0) {
    Log::Error("cannot listen on 127.0.0.1:" + std::to_string(options_.port) + " (is the port in use?)");
    // Run and Stop test server_, so dropping it is what makes Run return false after a failed
    // Bind.
    server_.reset();
    return false;
  }

  const std::string catalogueFile = options_.cataloguePath.substr(1);
  if (options_.writeCatalogue) {
    auto document = CatalogueDocument::FromFolder(*folder_, BaseUrl());
    if (!document || !DataFolder(folder_->Root()).WriteFile(catalogueFile, *document)) {
      server_.reset();
      return false;
    }
    Log::Info("wrote " + folder_->Root() + "/" + catalogueFile);
  } else if (folder_->Resolve(options_.cataloguePath).status != ServedFolder::Status::Ok) {
    // Not fatal: the images still serve, and the file may be written later.
    Log::Warning("no " + catalogueFile + " in " + folder_->Root() + "; start with --write-catalogue to make one");
  }
  return true;
}

bool CatalogueServer::Run() {
  if (!server_) return false;
  return server_->Run();
}

void CatalogueServer::Stop() {
  if (server_) server_->Stop();
}

bool CatalogueServer::IsValidOrigin(std::string_view origin) {
  std::string_view rest;
  if (origin.rfind("http://", 0) == 0)
    rest = origin.substr(7);
  else if (origin.rfind("https://", 0) == 0)
    rest = origin.substr(8);
  else
    return false;
  if (rest.empty() || rest.front() == ':') return false;
  return std::all_of(rest.begin(), rest.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
  });
}

bool CatalogueServer::AllowOrigin(const httplib::Request& request, httplib::Response& response) const {
  if (request.get_header_value_count("Origin") != 1) return false;
  const std::string origin = request.get_header_value("Origin");
  const auto& allowed = options_.allowedOrigins;
  // Set before the list is searched, so an origin that is not listed gets it as well: a cache must
  // not give one origin's answer to another.
  response.set_header("Vary", "Origin");
  if (std::find(allowed.begin(), allowed.end(), origin) == allowed.end()) return false;
  response.set_header("Access-Control-Allow-Origin", origin);
  return true;
}

void CatalogueServer::Handle(const httplib::Request& request, httplib::Response& response) const {
  response.set_header("Cache-Control", "no-store");
  // False does not refuse an ordinary request. One without an Origin, or from an origin not
  // listed, goes through the same checks and is answered without the header that lets a page read
  // it.
  const bool crossOrigin = AllowOrigin(request, response);
  // A preflight carries no key: it asks whether the real request may send one.
  if (request.method == "OPTIONS" && request.has_header("Access-Control-Request-Method")) {
    if (!crossOrigin) {
      Refuse(response, 403, "origin not allowed");
      return;
    }
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, HEAD");
    response.set_header("Access-Control-Allow-Headers", "secret-key");
    response.set_header("Access-Control-Max-Age", "600");
    return;
  }
  // The key guards the catalogue document alone; pictures are public files, as a
  // static host serves them, and the game sends the key with the catalogue only.
  const bool catalogue = request.path == options_.cataloguePath;
  // Exactly one key header; two could be read differently by a proxy and by us.
  if (catalogue && (request.get_header_value_count("secret-key") != 1 ||
                    !KeyMatches(request.get_header_value("secret-key"), options_.key))) {
    Refuse(response, 401, "missing or wrong secret-key");
    return;
  }
  // Comes after the key check, so a POST to the catalogue gets 401 without the key and 405 with
  // it.
  if (request.method != "GET" && request.method != "HEAD") {
    response.set_header("Allow", "GET, HEAD");
    Refuse(response, 405, "only GET");
    return;
  }
  if (catalogue) {
    ServeCatalogue(response);
    return;
  }
  ServeFile(request.path, response);
}

void CatalogueServer::ServeCatalogue(httplib::Response& response) const {
  auto lookup = folder_->Resolve(options_.cataloguePath);
  std::string error = lookup.reason;
  std::optional<std::string> text;
  // error starts as the lookup's reason and is then handed to ReadWhole, so one warning serves
  // both failures; the client is told only that there is no document.
  if (lookup.status == ServedFolder::Status::Ok) text = ServedFolder::ReadWhole(lookup.path, error);
  if (!text) {
    Log::Warning("catalogue document unavailable: " + error);
    Refuse(response, 404, "no catalogue document");
    return;
  }
  response.status = 200;
  response.set_content(CatalogueDocument::FillTemplate(*text, BaseUrl()), "application/json");
}

void CatalogueServer::ServeFile(const std::string& path, httplib::Response& response) const {
  auto lookup = folder_->Resolve(path);
  if (lookup.status == ServedFolder::Status::Forbidden) {
    Log::Warning("refused " + ServedFolder::Printable(path) + ": " + lookup.reason);
    Refuse(response, 403, "forbidden");
    return;
  }
  // Checked on the name asked for and on the file it lands on, so a link named
  // x.png cannot hand out some other kind of file.
  const char* type = ContentTypeFor(path);
  // The status is tested first, so lookup.path is used only after Ok. A .json file has no type
  // here and gets 404 even when it exists.
  if (lookup.status != ServedFolder::Status::Ok || !type || !ContentTypeFor(lookup.path)) {
    Refuse(response, 404, "not found");
    return;
  }
  std::string error;
  auto bytes = ServedFolder::ReadWhole(lookup.path, error);
  if (!bytes) {
    Log::Warning("cannot read " + ServedFolder::Printable(path) + ": " + error);
    Refuse(response, 404, "not found");
    return;
  }
  response.status = 200;
  response.body = std::move(*bytes);  // pictures can be big; set_content would copy
  // Needed because the body was assigned directly; set_content would have set the type itself.
  response.set_header("Content-Type", type);
}

}  // namespace tesserae
