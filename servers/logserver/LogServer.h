#pragma once

#include <memory>
#include <string>
#include <vector>

#include "servers/logserver/RateLimiter.h"
#include "servers/logserver/RecordStore.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pel::logserver {

struct LogServerSettings {
  std::string host = "127.0.0.1";
  int port = 8318;  // 0 takes any free port
  std::vector<std::string> projects = {"pelmora"};
  // The reports' token; empty turns the reports off (ingestion needs none).
  std::string reportToken;
  // Records a second per client address, and how many may come at once.
  double ratePerSecond = 50;
  double rateBurst = 500;
  // Connections served at once (each keep-alive connection holds one).
  int threads = 64;
  // The browser build's folder, served under /play/ (GameFiles); empty: not served.
  std::string gameFolder;
};

// The HTTP face of the log server: record ingestion under /log/, the report page at "/", its
// figures as JSON under /api/ and the records as CSV.
class LogServer {
 public:
  LogServer(LogServerSettings settings, RecordStore& store);
  ~LogServer();
  LogServer(const LogServer&) = delete;
  LogServer& operator=(const LogServer&) = delete;

  // Binds the listening socket and returns the port; throws std::runtime_error when it cannot.
  int Bind();
  // Serves until Stop(); returns false when serving failed.
  bool Run();
  void Stop();

 private:
  void Ingest(const httplib::Request& req, httplib::Response& res);
  bool Authorized(const httplib::Request& req, httplib::Response& res, bool page);
  void Login(const httplib::Request& req, httplib::Response& res);
  void Page(const httplib::Request& req, httplib::Response& res);
  void ApiReport(const httplib::Request& req, httplib::Response& res);
  void Csv(const httplib::Request& req, httplib::Response& res);
  bool ParseRange(const httplib::Request& req, httplib::Response& res, std::string& project, int64_t& fromDay,
                  int64_t& toDay);

  LogServerSettings settings_;
  RecordStore& store_;
  RateLimiter limiter_;
  std::string tokenDigest_;    // SHA-256 of the report token
  std::string sessionCookie_;  // what the login cookie holds in place of the token itself
  std::string sessionDigest_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace pel::logserver
