#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pel::logserver {

// One request as the handler sees it: the path without its query, the query's parameters
// decoded, header names compared without regard to case.
struct HttpRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string remoteAddress;

  bool HasHeader(std::string_view name) const;
  std::string Header(std::string_view name) const;  // empty when absent
  std::optional<std::string> Param(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  // When set, the body is this file's content from its start, sent a piece at a time (large
  // exports), and the file is closed once sent.
  std::FILE* file = nullptr;

  void SetHeader(std::string name, std::string value);
  void Set(int code, std::string text, std::string type);
};

struct HttpSettings {
  std::string host = "127.0.0.1";
  int port = 0;  // 0 takes any free port
  // Workers for the handlers' work that waits (reports, exports); connections and records take
  // no worker.
  int workers = 8;
  int ioThreads = 2;
  // From a request's first byte to its last; a client slower than this is cut off.
  int readTimeoutMs = 10'000;
  // How long a keep-alive connection may wait for its next request.
  int idleTimeoutMs = 60'000;
  // How long one piece of an answer may take to leave (a reader that stopped reading).
  int writeTimeoutMs = 30'000;
  // Open connections one client address may hold; further ones are closed at once.
  int maxConnectionsPerAddress = 256;
  // Balancers in front (nginx): their connections are not capped, and the client address they
  // pass in X-Real-IP is taken as the request's.
  std::vector<std::string> trustedProxies;
  size_t maxBodyBytes = 64 * 1024;
  size_t maxHeaderBytes = 16 * 1024;
};

// One request and its answer. The handler fills the response and calls Done, at once or later
// from any thread (when the database has answered); the answer is written then.
class HttpExchange {
 public:
  HttpRequest request;
  HttpResponse response;
  void Done();

  // Set by the server: writes the answer.
  std::function<void(HttpExchange&)> done_;
};

// Called on a thread that serves sockets: it must not wait. Work that waits goes to Offload.
using HttpHandler = std::function<void(const std::shared_ptr<HttpExchange>&)>;

// An event-driven HTTP/1.1 server: sockets are served by a few threads that only move bytes,
// handlers run on a pool of workers. A connection costs a socket and its buffers, whatever
// its client does.
class HttpServer {
 public:
  HttpServer(HttpSettings settings, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; returns the port. Throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop(); the requests being handled then are finished and answered first.
  void Run();
  // May be called from any thread, also before Run.
  void Stop();

  // Connections open now (for tests and the load report).
  int64_t OpenConnections() const;

  // Runs work that may wait (a report, an export) on the server's pool of workers.
  // Runs `work` on a worker; workers run at a lower priority than the threads records pass through.
  void Offload(std::function<void()> work);

  struct Impl;  // the sockets' side, shared with the connections

 private:
  std::unique_ptr<Impl> impl_;
};

// Decodes %XX escapes and, in a query or form, '+' as a space.
std::string UrlDecode(std::string_view text, bool plusIsSpace);
// "a=1&b=2" as name, value pairs, decoded.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view text);

// Lowers the calling thread's priority below that of the threads records pass through (once).
void YieldToIngestion();

}  // namespace pel::logserver
