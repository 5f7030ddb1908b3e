#pragma once
// The game's browser build served by the log server under /play/, so the page and the records
// it sends share one origin (no CORS). Every answer carries the headers that make the page
// cross-origin isolated (COOP same-origin, COEP require-corp, CORP same-origin), which the
// threaded build needs and the single-threaded one does not mind. Independent of the HTTP
// layer: the server asks Find for a path and sends what it gets.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pel::logserver {

struct GameFile {
  std::string body;
  std::string contentType;
  std::vector<std::pair<std::string, std::string>> headers;  // isolation and caching
};

class GameFiles {
 public:
  // folder: what the web build made (index.html, pelmora.js, .wasm, .data); empty: none served.
  explicit GameFiles(std::string folder) : folder_(std::move(folder)) {}
  bool enabled() const { return !folder_.empty(); }
  // The file for a request path under /play ("/play/" and "/play" are index.html); nothing for
  // a path outside the folder, a hidden name, or a missing file.
  std::optional<GameFile> Find(const std::string& path) const;
  static std::string ContentType(const std::string& name);

 private:
  std::string folder_;
};

}  // namespace pel::logserver
