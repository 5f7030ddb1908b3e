#pragma once

#include <memory>
#include <semaphore>
#include <string>
#include <vector>

#include "servers/logserver/GameFiles.h"
#include "servers/logserver/HttpServer.h"
#include "servers/logserver/RateLimiter.h"
#include "servers/logserver/RecordStore.h"
#include "servers/logserver/Report.h"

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
  // Reports and exports made at once; records and open connections take no thread.
  int threads = 8;
  // Open connections one client address may hold.
  int maxConnectionsPerAddress = 256;
  // Addresses of balancers in front of the server (see HttpSettings).
  std::vector<std::string> trustedProxies;
  // A request must arrive whole within this time from its first byte; a keep-alive connection
  // may wait this long for its next request.
  int readTimeoutMs = 10'000;
  int idleTimeoutMs = 60'000;
  // How long a sign-in to the reports lasts.
  int64_t sessionSeconds = 12 * 3600;
  // A record is dated by its making time (the client's X-Record-Time) when that lies no further
  // back than this and no further ahead than a few minutes; else by its receipt.
  int64_t recordMaxAgeDays = 90;
  // Levels the game has; a start of the level after the last means the game was finished.
  int levelCount = 32;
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
  void Handle(const std::shared_ptr<HttpExchange>& ex);
  void ServeGameFile(const std::shared_ptr<HttpExchange>& ex);
  void Ingest(const std::shared_ptr<HttpExchange>& ex, std::string_view project, std::string_view name,
              std::string_view uuid);
  bool PrepareRecord(const HttpRequest& req, HttpResponse& res, std::string_view project, std::string_view name,
                     std::string_view uuid, NewRecord& r);
  bool Authorized(const HttpRequest& req, HttpResponse& res, bool page);
  void Login(const HttpRequest& req, HttpResponse& res);
  void Logout(const HttpRequest& req, HttpResponse& res);
  void Page(const HttpRequest& req, HttpResponse& res);
  void ApiReport(const HttpRequest& req, HttpResponse& res);
  void Csv(const HttpRequest& req, HttpResponse& res);
  bool ParseRange(const HttpRequest& req, HttpResponse& res, std::string& project, int64_t& fromDay, int64_t& toDay);
  Report MakeReport(const std::string& project, int64_t fromDay, int64_t toDay);
  std::string SessionCookie(int64_t issuedSeconds) const;
  bool ValidSession(const std::string& cookie) const;

  LogServerSettings settings_;
  RecordStore& store_;
  RateLimiter limiter_;
  GameFiles gameFiles_;
  std::string tokenDigest_;  // SHA-256 of the report token
  std::string sessionKey_;   // signs the sign-in cookies, derived from the token
  std::unique_ptr<HttpServer> http_;
  // Reports are made one at a time; others wait their turn. Each keeps a core busy (and on
  // PostgreSQL a database backend too, which no nice reaches): eight at once took the cores
  // records need, and two still slowed them on a busy machine.
  static constexpr int kReportsAtOnce = 1;
  std::counting_semaphore<kReportsAtOnce> reportSlots_{kReportsAtOnce};
};

}  // namespace pel::logserver
