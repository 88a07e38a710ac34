// Runs the built tesserae-catalogue-server as a child process on a free port and
// talks to it over raw sockets, so odd request paths reach it exactly as written.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image_codec.h"
#include "tests/support/test_files.h"

// Tests the catalogue server from the outside: the fixture starts the real binary, the tests send
// it hand-written HTTP and judge the status, headers and body that come back. SetUp() lays out a
// served folder with decoys beside it; StartServer() spawns the child and takes its port from the
// first line it prints, leaving `port` and `base` for the requests that follow. A child has to be
// reaped, by StopServer() or waitpid(), before another is started or its log is read as complete.
// The last two tests hold many connections from other loopback addresses while RealRequestStatus()
// checks that an ordinary client still gets its answer.
extern char** environ;

namespace tesserae {
namespace {

using testing::ReadText;
using testing::ToolPath;

namespace fs = std::filesystem;

// Has letters of both cases, so the test that changes only the case really sends a different key.
constexpr const char* kKey = "s3cret-Key_42";
// A backstop against a server that never comes up; never reached when it works.
constexpr int kStartupBackstopMs = 30'000;

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// a server is started on it. An existing file is replaced.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The status stays 0 if the connection failed or no complete HTTP/1.1 head came back. No test
// expects 0, so a failed exchange shows up as a wrong status.
struct Reply {
  int status = 0;
  std::string headers;
  std::string body;
};

// One request on its own connection, sent byte for byte as given.
Reply RawGet(int port, const std::string& target, const std::vector<std::string>& headers,
             const std::string& method = "GET") {
  Reply reply;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return reply;
  // Ten seconds without a byte end the recv() loop below, so a server that neither answers nor
  // closes fails the test instead of hanging it.
  timeval backstop{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &backstop, sizeof backstop);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return reply;
  }
  // With "Connection: close" the end of the stream marks the end of the reply, so the loop below
  // needs no Content-Length. The target goes in unescaped and unnormalised, which the path tests
  // depend on.
  std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  for (const auto& h : headers) request += h + "\r\n";
  request += "\r\n";
  // Without MSG_NOSIGNAL, a server that had already closed the connection would end the test
  // process with SIGPIPE.
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string raw;
  char buf[4096];
  for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
  close(fd);
  const size_t end = raw.find("\r\n\r\n");
  if (raw.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) return reply;
  // "HTTP/1.1 " is 9 characters long, so the status digits start at offset 9, and atoi() stops at
  // the space after them: "HTTP/1.1 404 Not Found" gives 404.
  reply.status = std::atoi(raw.c_str() + 9);
  reply.headers = raw.substr(0, end);
  // Skips the four bytes of the blank line; what follows is the body, NUL bytes included.
  reply.body = raw.substr(end + 4);
  return reply;
}

// Gives the header without a line end, since the senders add it.
std::string KeyHeader(const std::string& key = kKey) { return "secret-key: " + key; }

class CatalogueServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tool = ToolPath("tesserae-catalogue-server");
    ASSERT_FALSE(tool.empty()) << "tesserae-catalogue-server is not built next to the tests";
    // mkdtemp() replaces the X's in place, so it needs a writable string, and `pattern` holds the
    // real name only after the call. `top` is set after that, so TearDown() has nothing to remove
    // if the folder was never made.
    std::string pattern = (fs::temp_directory_path() / "tesserae-catalogue-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    top = pattern;
    root = top / "served";
    fs::create_directories(root / "sub");
    // Things beside the served folder that must never come back.
    WriteText(top / "secret.txt", "TOP-SECRET");
    WriteText(top / "outside.png", "TOP-SECRET png");

    // The transparent centre pixel lets ImageBytesArriveIntact check that alpha survives the trip.
    Texture picture(3, 3, Color32{200, 40, 40, 255});
    picture.SetPixel32(1, 1, Color32{0, 0, 0, 0});
    colorPng = ImageCodec::EncodePng(picture);
    ASSERT_FALSE(colorPng.empty());
    std::ofstream(root / "colorImage_rose.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(colorPng.data()), static_cast<std::streamsize>(colorPng.size()));
    // Any bytes at all, NUL and high bytes included, must arrive as they are.
    for (int i = 0; i < 300; ++i) grayBytes.push_back(static_cast<char>(i * 7));
    // As 7 and 256 share no factor, the first 256 steps already give every byte value once, so CR
    // and LF are in the file too.
    WriteText(root / "grayImage_rose.png", grayBytes);
    WriteText(root / "sub" / "nested.jpg", "jpeg bytes");
    // This file and the dot file below do exist in the served folder, so they have to be refused
    // for their names, not for being absent.
    WriteText(root / "notes.txt", "not an image");
    WriteText(root / ".hidden.png", "hidden");
    // link.png and up lead out of the served folder and must be refused; alias.png is a link too
    // but stays inside, so it must be served.
    fs::create_symlink(top / "outside.png", root / "link.png");
    fs::create_symlink(top, root / "up");
    fs::create_symlink(root / "colorImage_rose.png", root / "alias.png");
    // {base} is the placeholder the server has to replace with its own address in the reply.
    WriteText(root / "catalogue.json",
              R"({"items": [{"itemName": "rose", "colorImageUrl": "{base}/colorImage_rose.png", )"
              R"("grayImageUrl": "{base}/grayImage_rose.png", "videoToUnlock": true}]})");
  }

  // Runs even if an assertion in SetUp() failed. The server is stopped before its folder and log
  // are removed, and the error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    StopServer();
    std::error_code ec;
    if (!top.empty()) fs::remove_all(top, ec);
  }

  // Starts the server on a free port; returns false if it did not report one.
  bool StartServer(std::vector<std::string> args, const std::string& envKey = {}) {
    // The child's stdout goes into this pipe, to read the port from, and its stderr into
    // server.log.
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // O_TRUNC empties the log at each start, so ServerLog() tells of the latest server only.
    posix_spawn_file_actions_addopen(&actions, 2, (top / "server.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Port 0 lets the system pick a free port, so parallel runs do not collide. `root` is read at
    // this moment, which lets a test point it elsewhere before starting.
    args.insert(args.begin(), {tool, "--root", root.string(), "--port", "0"});
    std::vector<char*> argv;
    // These pointers lead into the strings of `args`, so `args` must not change from here until
    // the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The test's own environment, minus any key, plus the one asked for.
    std::vector<std::string> env;
    // 23 is the length of the variable's name with its '='. Were an inherited key kept, the test
    // that starts without a key would depend on the shell it runs in.
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TESSERAE_CATALOGUE_KEY=", 23) != 0) env.emplace_back(*e);
    if (!envKey.empty()) env.push_back("TESSERAE_CATALOGUE_KEY=" + envKey);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end. Otherwise a child that exits without printing would
    // never cause an end of file, and the loop below would wait out the whole backstop.
    close(out[1]);
    if (spawned != 0) {
      // After a failed spawn the value of pid is not to be relied on; -1 keeps StopServer() from
      // signalling some other process.
      pid = -1;
      close(out[0]);
      return false;
    }
    // "serving DIR at http://127.0.0.1:PORT/catalogue.json"
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    char c = 0;
    // Reads a byte at a time up to the newline. The time limit starts anew for each byte, and a
    // server that exits first ends the loop at once, because read() then returns 0.
    while (line.find('\n') == std::string::npos && poll(&p, 1, kStartupBackstopMs) > 0 && read(out[0], &c, 1) == 1)
      line += c;
    close(out[0]);
    const size_t at = line.find("http://127.0.0.1:");
    // `pid` stays set here, since a child was spawned even if it reported no address; the caller
    // still has to reap it.
    if (at == std::string::npos) return false;
    port = std::atoi(line.c_str() + at + 17);
    base = "http://127.0.0.1:" + std::to_string(port);
    return port > 0;
  }

  // SIGTERM, then the exit status (0 is a clean stop).
  int StopServer() {
    // With no child left this does nothing, so a test may stop the server itself and TearDown()
    // can still call it again.
    if (pid <= 0) return -1;
    // A child that has already exited keeps its pid until waitpid(), so the signal cannot reach an
    // unrelated process.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    // Death by a signal gives -1, so a test that expects 0 demands that the server catches SIGTERM
    // and exits by itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string ServerLog() { return ReadText(top / "server.log"); }

  std::string tool;
  // `top` is the temporary folder and `root` the served one inside it; whatever lies in `top` but
  // not in `root` must stay out of reach.
  fs::path top, root;
  std::vector<uint8_t> colorPng;
  std::string grayBytes;
  // Above 0 while there is a child still to be reaped, -1 otherwise.
  pid_t pid = -1;
  int port = 0;
  // Has no slash at the end, so a path is appended with its own.
  std::string base;
};

TEST_F(CatalogueServerTest, RightKeyGetsTheCatalogueWithItsOwnAddressFilledIn) {
  ASSERT_TRUE(StartServer({"--key", kKey}));
  const Reply reply = RawGet(port, "/catalogue.json", {KeyHeader()});
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.headers.find("Content-Type: application/json"), std::string::npos);
  const auto document = nlohmann::json::parse(reply.body);
  ASSERT_EQ(document["items"].size(), 1u);
  EXPECT_EQ(document["items"][0]["itemName"], "rose");
  // `base` comes from the line the server printed, so the catalogue must carry the port the system
  // picked, not the 0 that was asked for.
  EXPECT_EQ(document["items"][0]["colorImageUrl"], base + "/colorImage_rose.png");
  EXPECT_EQ(document["items"][0]["grayImageUrl"], base + "/grayImage_rose.png");
  EXPECT_EQ(document["items"][0]["videoToUnlock"], true);
  // The template itself is left as it was.
  EXPECT_NE(ReadText(root / "catalogue.json").find("{base}"), std::string::npos);
}

TEST_F(CatalogueServerTest, KeyMayComeFromTheEnvironment) {
  ASSERT_TRUE(StartServer({}, kKey));
  EXPECT_EQ(RawGet(port, "/catalogue.json", {KeyHeader()}).status, 200);
  // Shows that a key from the environment is enforced and not merely accepted.
  EXPECT_EQ(RawGet(port, "/catalogue.json", {}).status, 401);
}

TEST_F(CatalogueServerTest, WrongOrMissingKeyIsRefusedTheCatalogueButNotItsPictures) {
  ASSERT_TRUE(StartServer({"--key", kKey}));
  const std::string key = kKey;
  // Near misses, each aimed at one careless comparison. "prefix" and "longer" differ from the key
  // by one character at the end, which a comparison over the shorter length would miss; "twice"
  // puts the right key first, so reading only the first header would let it in.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"no header", {}},
      {"empty", {"secret-key: "}},
      {"wrong", {KeyHeader("s3cret-Key_43")}},
      {"prefix", {KeyHeader(key.substr(0, key.size() - 1))}},
      {"longer", {KeyHeader(key + "x")}},
      {"other case", {KeyHeader("S3CRET-KEY_42")}},
      {"other header", {"Authorization: " + key}},
      {"twice", {KeyHeader(), KeyHeader("wrong")}},
  };
  for (const auto& [what, headers] : cases) {
    SCOPED_TRACE(what);
    const Reply catalogue = RawGet(port, "/catalogue.json", headers);
    EXPECT_EQ(catalogue.status, 401);
    EXPECT_EQ(catalogue.body.find("items"), std::string::npos);
    // HEAD has no body to search, so the status alone must show that it is refused as GET is.
    EXPECT_EQ(RawGet(port, "/catalogue.json", headers, "HEAD").status, 401);
    // Pictures are public files: served with any key or none, and the folder's
    // limits hold as they do with the key.
    const Reply picture = RawGet(port, "/colorImage_rose.png", headers);
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.body, std::string(colorPng.begin(), colorPng.end()));
    EXPECT_EQ(RawGet(port, "/nothing.png", headers).status, 404);
    EXPECT_EQ(RawGet(port, "/../secret.txt", headers).status, 403);
  }
  // The server is stopped before the log is read, so that the lines of all the requests are in it.
  EXPECT_EQ(StopServer(), 0);
  // One line a request, and the key never in it.
  const std::string log = ServerLog();
  EXPECT_NE(log.find("GET /catalogue.json 401"), std::string::npos) << log;
  EXPECT_EQ(log.find(kKey), std::string::npos) << log;
}

// A browser page reads across origins only what the server allows it to: allowed
// origins get their preflight for the key header and a CORS header on every answer,
// refusals included; other origins get neither, and the key is still checked.
TEST_F(CatalogueServerTest, AllowedOriginsMayReadAcrossOriginsAndOthersMayNot) {
  const std::string page = "http://127.0.0.1:8080";
  ASSERT_TRUE(StartServer({"--key", kKey, "--allow-origin", page, "--allow-origin", "https://play.example"}));
  const std::string allowOrigin = "Access-Control-Allow-Origin: ";
  const std::vector<std::string> preflight = {"Access-Control-Request-Method: GET",
                                              "Access-Control-Request-Headers: secret-key"};

  // The preflight carries no key, because a browser only asks here whether it may send that
  // header. The server therefore has to answer it before any key check.
  auto ask = preflight;
  ask.push_back("Origin: " + page);
  const Reply allowed = RawGet(port, "/catalogue.json", ask, "OPTIONS");
  EXPECT_EQ(allowed.status, 204);
  EXPECT_NE(allowed.headers.find(allowOrigin + page), std::string::npos) << allowed.headers;
  EXPECT_NE(allowed.headers.find("Access-Control-Allow-Headers: secret-key"), std::string::npos);
  EXPECT_NE(allowed.headers.find("Access-Control-Allow-Methods: GET, HEAD"), std::string::npos);

  // `status` and `readable` are independent: another origin with the right key still gets 200, but
  // without the header that would let a browser hand the reply to the page.
  struct Case {
    const char* what;
    std::string target;
    std::vector<std::string> headers;
    int status;
    bool readable;
  };
  // The look-alike is the allowed origin with more text after the port, which a prefix match would
  // let in. "two origins" puts the allowed one first, so a server that looks only at the first
  // would wrongly allow it.
  const std::vector<Case> cases = {
      {"catalogue with the key", "/catalogue.json", {"Origin: " + page, KeyHeader()}, 200, true},
      {"catalogue without it", "/catalogue.json", {"Origin: " + page}, 401, true},
      {"a picture", "/colorImage_rose.png", {"Origin: https://play.example"}, 200, true},
      {"a missing picture", "/nothing.png", {"Origin: " + page}, 404, true},
      {"another origin, with the key", "/catalogue.json", {"Origin: http://127.0.0.1:9999", KeyHeader()}, 200, false},
      {"an origin that only starts alike", "/catalogue.json", {"Origin: " + page + ".evil", KeyHeader()}, 200, false},
      {"two origins", "/catalogue.json", {"Origin: " + page, "Origin: http://x", KeyHeader()}, 200, false},
      {"no origin (not a page)", "/catalogue.json", {KeyHeader()}, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply reply = RawGet(port, c.target, c.headers);
    EXPECT_EQ(reply.status, c.status);
    // Searches for the header's name alone, so an unwanted header with any value, "*" included,
    // fails the check.
    EXPECT_EQ(reply.headers.find(allowOrigin) != std::string::npos, c.readable) << reply.headers;
  }

  ask = preflight;
  ask.push_back("Origin: http://127.0.0.1:9999");
  const Reply refused = RawGet(port, "/catalogue.json", ask, "OPTIONS");
  EXPECT_EQ(refused.status, 403);
  // The shortened name covers the origin, headers and methods variants in one search.
  EXPECT_EQ(refused.headers.find("Access-Control-Allow"), std::string::npos);
  // An OPTIONS that is no preflight is just a method the server does not serve.
  EXPECT_EQ(RawGet(port, "/colorImage_rose.png", {"Origin: " + page}, "OPTIONS").status, 405);
}

TEST_F(CatalogueServerTest, AnOriginThatIsNotOneIsRefusedAtStart) {
  // In turn: no scheme, a slash after the port, a scheme other than HTTP, no host, and the
  // wildcard.
  for (const char* bad : {"127.0.0.1:8080", "http://127.0.0.1:8080/", "ftp://host", "http://", "*"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(StartServer({"--key", kKey, "--allow-origin", bad}));
    // The refused child still has to be reaped, and the next round would overwrite its pid.
    StopServer();
  }
}

TEST_F(CatalogueServerTest, PathsThatLeaveTheFolderAreRefused) {
  ASSERT_TRUE(StartServer({"--key", kKey}));
  // %252e decodes to %2e, and only a second decoding would turn it into a dot. The two targets
  // built from `top` are absolute paths after one and two slashes: joining an absolute path to a
  // folder with std::filesystem drops the folder.
  const std::vector<std::string> targets = {
      "/../secret.txt",
      "/../outside.png",
      "/%2e%2e/outside.png",
      "/%2E%2E%2Foutside.png",
      "/..%2foutside.png",
      "/sub/../../outside.png",
      "/sub/%2e%2e/%2e%2e/outside.png",
      "/%252e%252e/outside.png",
      "/./colorImage_rose.png",
      // append, not "/" + string: GCC 12 at -O3 warns falsely on that (-Wrestrict).
      (top / "outside.png").string(),
      std::string("/").append((top / "outside.png").string()),
      "/..\\outside.png",
      "/%5c..%5coutside.png",
      "/link.png",
      "/up/outside.png",
      "/up/secret.txt",
      "/outside.png%00.png",
      "/.hidden.png",
      "/notes.txt",
      "../outside.png",
      "http://127.0.0.1/../outside.png",
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const Reply reply = RawGet(port, target, {KeyHeader()});
    // Which of the three refusals comes back is left open here; what counts is that none of the
    // decoys' contents do.
    EXPECT_TRUE(reply.status == 403 || reply.status == 404 || reply.status == 400) << reply.status;
    EXPECT_EQ(reply.body.find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(reply.body.find("not an image"), std::string::npos);
    // The target "/.hidden.png" holds this word as well, so a refusal that repeats the path would
    // fail too.
    EXPECT_EQ(reply.body.find("hidden"), std::string::npos);
  }
  EXPECT_EQ(RawGet(port, "/../outside.png", {KeyHeader()}).status, 403);
  // link.png itself lies inside the folder, so a 403 shows that the link's destination is what
  // gets judged.
  EXPECT_EQ(RawGet(port, "/link.png", {KeyHeader()}).status, 403);
  EXPECT_EQ(RawGet(port, "/nothing.png", {KeyHeader()}).status, 404);
}

TEST_F(CatalogueServerTest, ImageBytesArriveIntact) {
  ASSERT_TRUE(StartServer({"--key", kKey}));
  const Reply color = RawGet(port, "/colorImage_rose.png", {KeyHeader()});
  ASSERT_EQ(color.status, 200);
  EXPECT_NE(color.headers.find("Content-Type: image/png"), std::string::npos);
  EXPECT_EQ(color.body, std::string(colorPng.begin(), colorPng.end()));
  auto decoded = ImageCodec::Decode(color.body);
  ASSERT_TRUE(decoded);
  // The transparent centre pixel drawn in SetUp().
  EXPECT_EQ(decoded.texture->GetPixel32(1, 1), (Color32{0, 0, 0, 0}));

  EXPECT_EQ(RawGet(port, "/grayImage_rose.png", {KeyHeader()}).body, grayBytes);
  // Links that stay inside the folder, and subfolders, are fine.
  EXPECT_EQ(RawGet(port, "/alias.png", {KeyHeader()}).body, std::string(colorPng.begin(), colorPng.end()));
  const Reply nested = RawGet(port, "/sub/nested.jpg", {KeyHeader()});
  EXPECT_EQ(nested.status, 200);
  EXPECT_EQ(nested.body, "jpeg bytes");
  EXPECT_NE(nested.headers.find("Content-Type: image/jpeg"), std::string::npos);
  EXPECT_EQ(RawGet(port, "/colorImage_rose.png", {KeyHeader()}, "POST").status, 405);
}

TEST_F(CatalogueServerTest, WritesTheCatalogueFromThePicturesWithItsOwnAddress) {
  WriteText(root / "colorImage_tulip.png", "c");
  WriteText(root / "grayImage_tulip.png", "g");
  // Listed in library.json below but without a grey picture, so it must be left out of the
  // catalogue.
  WriteText(root / "colorImage_lonely.png", "no grey twin");
  WriteText(root / "library.json", R"({"pictures": [{"name": "tulip", "size": 16, "colors": 3, "locked": false},)"
                                   R"( {"name": "rose", "size": 3, "colors": 1, "locked": true},)"
                                   R"( {"name": "lonely", "size": 3, "colors": 1, "locked": false}]})");
  // SetUp() has already put a catalogue.json there, so the server has to overwrite it.
  ASSERT_TRUE(StartServer({"--key", kKey, "--write-catalogue"}));

  const Reply reply = RawGet(port, "/catalogue.json", {KeyHeader()});
  ASSERT_EQ(reply.status, 200);
  const auto served = nlohmann::json::parse(reply.body);
  EXPECT_EQ(served, nlohmann::json::parse(ReadText(root / "catalogue.json")));
  // The order is that of library.json, tulip before rose, not alphabetical, and "locked" comes out
  // as "videoToUnlock".
  const nlohmann::json expected = {{"items",
                                    {{{"itemName", "tulip"},
                                      {"colorImageUrl", base + "/colorImage_tulip.png"},
                                      {"grayImageUrl", base + "/grayImage_tulip.png"},
                                      {"videoToUnlock", false}},
                                     {{"itemName", "rose"},
                                      {"colorImageUrl", base + "/colorImage_rose.png"},
                                      {"grayImageUrl", base + "/grayImage_rose.png"},
                                      {"videoToUnlock", true}}}}};
  EXPECT_EQ(served, expected);
  for (const auto& item : served["items"]) {
    const std::string url = item["colorImageUrl"];
    // Cutting `base` off the full address leaves the request target, such as
    // "/colorImage_tulip.png".
    EXPECT_EQ(RawGet(port, url.substr(base.size()), {KeyHeader()}).status, 200) << url;
  }
}

TEST_F(CatalogueServerTest, RefusesToStartWithoutAKeyOrAFolder) {
  EXPECT_FALSE(StartServer({}));
  int status = 0;
  // Waits without a signal, unlike StopServer(): SIGTERM could end the child before it exits by
  // itself and so hide its exit status.
  waitpid(pid, &status, 0);
  // The child is reaped, so its pid must not be signalled again by TearDown().
  pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ServerLog().find("no usable key"), std::string::npos);

  // Changes what StartServer() passes as --root. TearDown() removes `top`, so the cleanup is not
  // affected.
  root = top / "missing";
  EXPECT_FALSE(StartServer({"--key", kKey}));
  waitpid(pid, &status, 0);
  pid = -1;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(ServerLog().find("is not a folder"), std::string::npos);
}

// ---------------------------------------------------------------- slow and idle clients

// A connection to the server from `source`, another loopback address than the real
// client's 127.0.0.1, so the bound per address falls on these alone.
int ConnectFrom(const char* source, int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The port stays 0, so the system picks a source port and only the address is fixed.
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the server sent, read until it closes the connection, or until a reply with
// its whole body has come, or `waitMs` without a byte.
std::string ReadWhatComes(int fd, int waitMs, bool* closed = nullptr) {
  std::string raw;
  if (closed) *closed = false;
  for (;;) {
    const size_t end = raw.find("\r\n\r\n");
    if (end != std::string::npos) {
      const size_t length = raw.find("Content-Length: ");
      // "Content-Length: " is 16 characters long. If the head ends at 100 and the length is 20,
      // the reply is whole at 124 bytes. Returning then matters for kept-alive connections, where
      // waiting for the close would use up `waitMs`; `closed` stays false in that case.
      if (length != std::string::npos && raw.size() >= end + 4 + std::stoul(raw.substr(length + 16))) return raw;
    }
    pollfd p{fd, POLLIN, 0};
    // A wait of 0 only takes what has already arrived. The time starts anew after each chunk.
    if (poll(&p, 1, waitMs) <= 0) return raw;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    // A reset connection counts as closed, just like an orderly end.
    if (n <= 0) {
      if (closed) *closed = true;
      return raw;
    }
    raw.append(buf, static_cast<size_t>(n));
  }
}

// 0 for an empty or foreign reply, so a timeout can be told from any real status.
int StatusOf(const std::string& raw) { return raw.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(raw.c_str() + 9) : 0; }

// The bound a real request must be answered within while the others wait; the
// clients below hold their connections much longer than this.
constexpr int kAnswerBoundMs = 2000;
constexpr int kPerAddress = 8;       // HttpServerLimits::maxPerAddress
constexpr int kConnections = 64;     // HttpServerLimits::maxConnections
constexpr int kBackstopMs = 20'000;  // never reached when the server keeps its limits

// A real request from 127.0.0.1, with its answer due within kAnswerBoundMs.
int RealRequestStatus(int port) {
  // Gives -1 if no connection was made and 0 if no reply came in time, so a starved client differs
  // from a refused one.
  const int fd = ConnectFrom("127.0.0.1", port);
  if (fd < 0) return -1;
  const std::string request = "GET /catalogue.json HTTP/1.1\r\nHost: 127.0.0.1\r\n" + KeyHeader() + "\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const int status = StatusOf(ReadWhatComes(fd, kAnswerBoundMs));
  close(fd);
  return status;
}

// Connections that send a request line and then header lines, never the blank line
// that ends the head. What each got: 0 while it is held, -1 closed without a word.
struct SlowClients {
  std::vector<int> fds;
  std::vector<int> statuses;

  // With `servedFirst`, each connection has a whole request answered before its slow
  // one begins, so it is known to hold a worker.
  bool Open(const char* source, int port, int count, bool servedFirst = false) {
    for (int i = 0; i < count; ++i) {
      const int fd = ConnectFrom(source, port);
      if (fd < 0) return false;
      if (servedFirst) {
        const std::string whole = "GET /colorImage_rose.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        send(fd, whole.data(), whole.size(), MSG_NOSIGNAL);
        if (StatusOf(ReadWhatComes(fd, kAnswerBoundMs)) != 200) return false;
      }
      const std::string start = "GET /catalogue.json HTTP/1.1\r\n";
      send(fd, start.data(), start.size(), MSG_NOSIGNAL);
      fds.push_back(fd);
      statuses.push_back(0);
    }
    return true;
  }
  // One more header line on every held connection.
  void Trickle() {
    for (size_t i = 0; i < fds.size(); ++i)
      if (statuses[i] == 0) send(fds[i], "X-Slow: 1\r\n", 11, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  // Takes what came without waiting; the number still held.
  size_t Collect() {
    size_t held = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (statuses[i] != 0) continue;
      bool closed = false;
      const std::string reply = ReadWhatComes(fds[i], 0, &closed);
      if (!reply.empty() || closed) {
        statuses[i] = reply.empty() ? -1 : StatusOf(reply);
      } else {
        ++held;
      }
    }
    return held;
  }
  // Until one of the held connections hears from the server, or `paceMs`: the
  // clients' pace between lines.
  void AwaitAnyAnswer(int paceMs) {
    std::vector<pollfd> polls;
    for (size_t i = 0; i < fds.size(); ++i)
      if (statuses[i] == 0) polls.push_back({fds[i], POLLIN, 0});
    poll(polls.data(), polls.size(), paceMs);
  }
  long Count(int status) const { return std::count(statuses.begin(), statuses.end(), status); }
  ~SlowClients() {
    for (int fd : fds) close(fd);
  }
};

TEST_F(CatalogueServerTest, ClientsTricklingHeaderLinesNeitherStarveOthersNorKeepTheirConnections) {
  // Lines come far more often than the head's limit: only a limit on the whole
  // head, not on each read, ends these.
  ASSERT_TRUE(StartServer({"--key", kKey, "--header-timeout", "1"}));
  SlowClients slow;
  constexpr int kSlow = 20;
  ASSERT_TRUE(slow.Open("127.0.0.2", port, kSlow)) << "no connection from 127.0.0.2";
  for (int round = 0; slow.Collect() > 0; ++round) {
    ASSERT_LT(round * 50, kBackstopMs) << "held past any limit";
    EXPECT_EQ(RealRequestStatus(port), 200) << "round " << round;
    slow.Trickle();
    slow.AwaitAnyAnswer(50);
  }
  // Past the bound at once; the rest dropped when their head was not done in time,
  // though each kept sending.
  EXPECT_EQ(slow.Count(503), kSlow - kPerAddress);
  EXPECT_EQ(slow.Count(408), kPerAddress);
  EXPECT_EQ(StopServer(), 0);
  EXPECT_NE(ServerLog().find("refusing connections from 127.0.0.2"), std::string::npos);
}

// Eight addresses at their bound hold every worker with heads that will not end
// for a minute; a client from another address is still answered, at once, by the
// busiest address giving up a connection.
TEST_F(CatalogueServerTest, AddressesHoldingEveryWorkerGiveWayToAnotherClient) {
  ASSERT_TRUE(StartServer({"--key", kKey, "--header-timeout", "60"}));
  SlowClients slow;
  for (int a = 2; a < 2 + kConnections / kPerAddress; ++a) {
    const std::string source = "127.0.0." + std::to_string(a);
    ASSERT_TRUE(slow.Open(source.c_str(), port, kPerAddress, true)) << "no connection from " << source;
  }
  ASSERT_EQ(slow.Collect(), static_cast<size_t>(kConnections));
  constexpr int kRequests = 3;
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(RealRequestStatus(port), 200) << "request " << i;
  slow.Trickle();
  const size_t held = slow.Collect();
  // A held connection gave way (503, or closed if it was between requests) at least
  // for the first request, one at most for each; the rest still wait, far from
  // their limit.
  const long gaveWay = kConnections - static_cast<long>(held);
  EXPECT_GE(gaveWay, 1);
  EXPECT_LE(gaveWay, kRequests);
  EXPECT_EQ(slow.Count(503) + slow.Count(-1), gaveWay);
  EXPECT_EQ(StopServer(), 0);
  EXPECT_NE(ServerLog().find("every worker is held"), std::string::npos);
}

TEST_F(CatalogueServerTest, IdleKeptAliveConnectionsNeitherStarveOthersNorStayOpen) {
  // Long enough that the first ones are still idle while the rest are turned away.
  ASSERT_TRUE(StartServer({"--key", kKey, "--keep-alive-timeout", "2"}));
  std::vector<int> idle;
  int answered = 0;
  int refused = 0;
  constexpr int kIdle = 40;
  for (int i = 0; i < kIdle; ++i) {
    const int fd = ConnectFrom("127.0.0.3", port);
    ASSERT_GE(fd, 0) << "no connection from 127.0.0.3";
    const std::string request = "GET /colorImage_rose.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    const int status = StatusOf(ReadWhatComes(fd, kAnswerBoundMs));
    answered += status == 200;
    refused += status == 503;
    idle.push_back(fd);
  }
  EXPECT_EQ(answered, kPerAddress);
  EXPECT_EQ(refused, kIdle - kPerAddress);
  EXPECT_EQ(RealRequestStatus(port), 200);
  // The kept-alive ones are closed once idle for the keep-alive limit.
  int closedCount = 0;
  for (int fd : idle) {
    bool closed = false;
    ReadWhatComes(fd, kBackstopMs, &closed);
    closedCount += closed;
    close(fd);
  }
  EXPECT_EQ(closedCount, kIdle);
  EXPECT_EQ(RealRequestStatus(port), 200);
}

TEST_F(CatalogueServerTest, TimeLimitsTakeSecondsWithinAnHour) {
  for (const char* bad : {"0", "-1", "abc", "3601", "1s", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(StartServer({"--key", kKey, "--header-timeout", bad}));
    StopServer();
  }
}

}  // namespace
}  // namespace tesserae
