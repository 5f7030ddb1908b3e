// The browser build served by the real server under /play/, with the headers that isolate the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LogServerFixture.h"

namespace pel::logserver::test {
namespace {

namespace fs = std::filesystem;

// Starts the server with a game folder that has another file beside it, requests a list of paths,
// and compares the status, body and headers of each answer. Files directly in the folder must come
// back with their type and the isolation headers; hidden, nested, absent and outside paths must
// give 404. The other case starts the server with no game folder and expects 404 under the same
// prefix.
TEST(GameFiles, ThePlayFolderIsServedIsolatedAndNothingOutsideItIs) {
  const fs::path dir = fs::temp_directory_path() / ("pelmora-game-files-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same id may have left, so only the files written here
  // are in the folder.
  fs::remove_all(dir);
  fs::create_directories(dir / "game" / "sub");
  std::ofstream(dir / "game" / "index.html") << "<!DOCTYPE html>page";
  std::ofstream(dir / "game" / "pelmora.js") << "var Module;";
  // The explicit length is needed because the text begins with a zero byte; without it the string
  // would be empty.
  std::ofstream(dir / "game" / "pelmora.wasm", std::ios::binary) << std::string("\0asm", 4);
  std::ofstream(dir / "game" / ".secret") << "hidden";
  std::ofstream(dir / "game" / "sub" / "inner.js") << "inner";
  std::ofstream(dir / "outside.txt") << "outside";
  ServerProcess server("sqlite:" + (dir / "records.sqlite").string(), {"--game", (dir / "game").string()});
  auto client = server.Client();

  struct Case {
    const char* path;
    int status;
    const char* type;  // for 200
    std::string body;
  };
  const Case cases[] = {
      {"/play/", 200, "text/html; charset=utf-8", "<!DOCTYPE html>page"},
      {"/play", 200, "text/html; charset=utf-8", "<!DOCTYPE html>page"},
      {"/play/pelmora.js", 200, "text/javascript; charset=utf-8", "var Module;"},
      {"/play/pelmora.wasm", 200, "application/wasm", std::string("\0asm", 4)},
      {"/play/missing.js", 404, "", ""},
      {"/play/.secret", 404, "", ""},
      {"/play/sub/inner.js", 404, "", ""},
      {"/play/../outside.txt", 404, "", ""},
      {"/play/%2e%2e/outside.txt", 404, "", ""},
      {"/playground", 404, "", ""},
  };
  for (const Case& c : cases) {
    auto res = client->Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    if (c.status != 200) {
      // An error answer that merely repeated a path containing this word would fail here too.
      EXPECT_EQ(res->body.find("outside"), std::string::npos) << c.path;
      EXPECT_EQ(res->body.find("hidden"), std::string::npos) << c.path;
      continue;
    }
    EXPECT_EQ(res->body, c.body) << c.path;
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
    // Browsers isolate a page only when this header and the embedder policy below arrive together,
    // which shared memory between threads depends on.
    EXPECT_EQ(res->get_header_value("Cross-Origin-Opener-Policy"), "same-origin") << c.path;
    EXPECT_EQ(res->get_header_value("Cross-Origin-Embedder-Policy"), "require-corp") << c.path;
    EXPECT_EQ(res->get_header_value("Cross-Origin-Resource-Policy"), "same-origin") << c.path;
  }
  fs::remove_all(dir);
}

TEST(GameFiles, WithoutAGameFolderNothingIsServedUnderPlay) {
  const fs::path dir = fs::temp_directory_path() / ("pelmora-no-game-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ServerProcess server("sqlite:" + (dir / "records.sqlite").string());
  auto res = server.Client()->Get("/play/");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pel::logserver::test
