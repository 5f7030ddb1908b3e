/*
 * Maps a request path under /play to one file of the configured folder and returns its bytes, type
 * and headers. Find reduces the path to a plain file name before touching the disk, and a path it
 * cannot serve gives nullopt whatever the reason. The file is read anew on each call, so nothing
 * is cached here.
 */
#include "servers/logserver/GameFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace pel::logserver {
namespace fs = std::filesystem;

std::string GameFiles::ContentType(const std::string& name) {
  const std::string ext = fs::path(name).extension().string();
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".js") return "text/javascript; charset=utf-8";
  if (ext == ".wasm") return "application/wasm";
  if (ext == ".json") return "application/json";
  if (ext == ".png") return "image/png";
  // Also the type of names without an extension and of those in capitals, such as "a.PNG", since
  // the comparison is exact.
  return "application/octet-stream";
}

std::optional<GameFile> GameFiles::Find(const std::string& path) const {
  if (folder_.empty()) return std::nullopt;
  std::string rel;
  if (path == "/play" || path == "/play/") rel = "index.html";
  else if (path.rfind("/play/", 0) == 0) rel = path.substr(6);
  else return std::nullopt;
  // Plain names only, one level: no folders, no climbing out, no hidden files.
  if (rel.empty() || rel.find('/') != std::string::npos || rel.find('\\') != std::string::npos || rel[0] == '.' ||
      rel.find('\0') != std::string::npos)
    return std::nullopt;
  const fs::path file = fs::path(folder_) / rel;
  std::error_code ec;
  // The error_code form makes a missing file a plain nullopt instead of an exception; a directory
  // is turned away too.
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  GameFile out;
  out.body = text.str();
  out.contentType = ContentType(rel);
  out.headers = {{"Cross-Origin-Opener-Policy", "same-origin"},
                 {"Cross-Origin-Embedder-Policy", "require-corp"},
                 {"Cross-Origin-Resource-Policy", "same-origin"},
                 // A new build replaces the files under the same names: the browser asks again.
                 {"Cache-Control", "no-cache"}};
  return out;
}

}  // namespace pel::logserver
