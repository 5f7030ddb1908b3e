#include "servers/logserver/LogServer.h"
#include "servers/logserver/GameFiles.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "servers/logserver/Clock.h"
#include "servers/logserver/Report.h"
#include "servers/logserver/ReportPage.h"

namespace pel::logserver {

namespace {

constexpr const char* kCookieName = "pelmora_report";
// Longest range a report covers in one request, about ten years of days.
constexpr int64_t kMaxRangeDays = 3660;

std::string Sha256(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Equal-length digests compared in constant time, so neither the token's length nor how many
// of its characters match shows in the answer time.
bool SameSecret(const std::string& presented, const std::string& expectedDigest) {
  const std::string digest = Sha256(presented);
  return digest.size() == expectedDigest.size() &&
         CRYPTO_memcmp(digest.data(), expectedDigest.data(), digest.size()) == 0;
}

void Reply(httplib::Response& res, int status, const std::string& line) {
  res.status = status;
  res.set_content(line + "\n", "text/plain; charset=utf-8");
}

int64_t SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string CookieValue(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    const size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The HTTP library listens with a backlog of 5 connections, built into it: a burst of clients
// connecting at once (a balancer, a load run) then sees connections reset. Listening again on
// the same socket with a longer backlog is allowed and changes only that.
void WidenBacklog(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    int listening = 0;
    socklen_t len = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) continue;
    sockaddr_storage addr{};
    socklen_t addrLen = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &addrLen) != 0) continue;
    int boundPort = 0;
    if (addr.ss_family == AF_INET) {
      boundPort = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    } else if (addr.ss_family == AF_INET6) {
      boundPort = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    }
    if (boundPort == port) ::listen(fd, SOMAXCONN);
  }
}

}  // namespace

LogServer::LogServer(LogServerSettings settings, RecordStore& store)
    : settings_(std::move(settings)),
      store_(store),
      limiter_(settings_.ratePerSecond, settings_.rateBurst),
      http_(std::make_unique<httplib::Server>()) {
  if (!settings_.reportToken.empty()) {
    tokenDigest_ = Sha256(settings_.reportToken);
    sessionCookie_ = Hex(Sha256("pelmora-report-session\n" + settings_.reportToken));
    sessionDigest_ = Sha256(sessionCookie_);
  }
  const int threads = std::max(1, settings_.threads);
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http_->set_payload_max_length(kMaxBodyBytes);
  http_->set_keep_alive_max_count(100000);
  // Answers are small: without this each one waits for the peer's delayed acknowledgement.
  http_->set_tcp_nodelay(true);

  http_->Post(R"(/log/([^/]*)/([^/]*)/([^/]*))",
              [this](const httplib::Request& req, httplib::Response& res) { Ingest(req, res); });
  http_->Post(R"(/log(/.*)?)", [](const httplib::Request&, httplib::Response& res) {
    Reply(res, 400, "path is not /log/{project}/{name}/{uuid}");
  });
  http_->Get("/", [this](const httplib::Request& req, httplib::Response& res) { Page(req, res); });
  http_->Post("/login", [this](const httplib::Request& req, httplib::Response& res) { Login(req, res); });
  http_->Get("/api/report", [this](const httplib::Request& req, httplib::Response& res) { ApiReport(req, res); });
  http_->Get("/api/records.csv", [this](const httplib::Request& req, httplib::Response& res) { Csv(req, res); });
  http_->Get("/health", [](const httplib::Request&, httplib::Response& res) { Reply(res, 200, "ok"); });
  if (GameFiles files(settings_.gameFolder); files.enabled())
    http_->Get(R"(/play(/.*)?)", [files](const httplib::Request& req, httplib::Response& res) {
      std::optional<GameFile> f = files.Find(req.path);
      if (!f) return Reply(res, 404, "not found");
      for (auto& [name, value] : f->headers) res.set_header(name, value);
      res.set_content(std::move(f->body), f->contentType);
    });
  http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.status == 413) {
      Reply(res, 400, "body larger than 65536 bytes");
    } else if (res.body.empty()) {
      Reply(res, res.status, res.status == 404 ? "not found" : "request refused");
    }
  });
}

LogServer::~LogServer() = default;

int LogServer::Bind() {
  int port = settings_.port;
  if (port == 0) {
    port = http_->bind_to_any_port(settings_.host);
  } else if (!http_->bind_to_port(settings_.host, port)) {
    port = -1;
  }
  if (port <= 0) {
    throw std::runtime_error("cannot listen on " + settings_.host + ":" + std::to_string(settings_.port));
  }
  WidenBacklog(port);
  return port;
}

bool LogServer::Run() { return http_->listen_after_bind(); }

void LogServer::Stop() {
  // The library ignores a stop that comes before it is serving.
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  http_->stop();
}

void LogServer::Ingest(const httplib::Request& req, httplib::Response& res) {
  if (!limiter_.Allow(req.remote_addr, SteadyMillis())) {
    res.set_header("Retry-After", "1");
    Reply(res, 429, "too many records from this address");
    return;
  }
  NewRecord r;
  r.project = req.matches[1];
  r.name = req.matches[2];
  r.uuid = req.matches[3];
  if (std::find(settings_.projects.begin(), settings_.projects.end(), r.project) == settings_.projects.end()) {
    Reply(res, 400, "unknown project");
    return;
  }
  if (!IsRecordName(r.name)) {
    Reply(res, 400, "unknown record name");
    return;
  }
  if (!IsLowerHex32(r.uuid)) {
    Reply(res, 400, "uuid is not 32 lower-case hex digits");
    return;
  }
  if (req.has_header("X-Record-Id")) {
    r.recordId = req.get_header_value("X-Record-Id");
    if (!IsLowerHex32(r.recordId)) {
      Reply(res, 400, "X-Record-Id is not 32 lower-case hex digits");
      return;
    }
  }
  if (const std::string reason = CheckRecordBody(r.name, req.body); !reason.empty()) {
    Reply(res, 400, reason);
    return;
  }
  r.body = req.body;
  r.receivedAt = NowMillis();
  try {
    if (store_.Insert(r) == InsertOutcome::Stored) {
      Reply(res, 201, "stored");
    } else {
      Reply(res, 200, "already stored");
    }
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: record not stored: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
  }
}

bool LogServer::Authorized(const httplib::Request& req, httplib::Response& res, bool page) {
  if (tokenDigest_.empty()) {
    Reply(res, 403, "reports are off: the server has no report token");
    return false;
  }
  const std::string auth = req.get_header_value("Authorization");
  if (auth.rfind("Bearer ", 0) == 0 && SameSecret(auth.substr(7), tokenDigest_)) return true;
  const std::string cookie = CookieValue(req, kCookieName);
  if (!cookie.empty() && SameSecret(cookie, sessionDigest_)) return true;
  res.status = 401;
  if (page) {
    res.set_content(RenderLoginPage(!auth.empty() || !cookie.empty()), "text/html; charset=utf-8");
  } else {
    res.set_header("WWW-Authenticate", "Bearer");
    res.set_content("report token missing or wrong\n", "text/plain; charset=utf-8");
  }
  return false;
}

void LogServer::Login(const httplib::Request& req, httplib::Response& res) {
  // Guessing tokens costs the same budget as sending records.
  if (!limiter_.Allow(req.remote_addr, SteadyMillis())) {
    Reply(res, 429, "too many attempts from this address");
    return;
  }
  if (tokenDigest_.empty()) {
    Reply(res, 403, "reports are off: the server has no report token");
    return;
  }
  httplib::Params form;
  httplib::detail::parse_query_text(req.body, form);
  const auto it = form.find("token");
  if (it == form.end() || !SameSecret(it->second, tokenDigest_)) {
    res.status = 401;
    res.set_content(RenderLoginPage(true), "text/html; charset=utf-8");
    return;
  }
  res.set_header("Set-Cookie", std::string(kCookieName) + "=" + sessionCookie_ + "; Path=/; HttpOnly; SameSite=Strict");
  res.set_redirect("/", 303);
}

bool LogServer::ParseRange(const httplib::Request& req, httplib::Response& res, std::string& project, int64_t& fromDay,
                           int64_t& toDay) {
  project = req.has_param("project") ? req.get_param_value("project") : settings_.projects.front();
  if (std::find(settings_.projects.begin(), settings_.projects.end(), project) == settings_.projects.end()) {
    Reply(res, 400, "unknown project");
    return false;
  }
  toDay = DayOfMillis(NowMillis());
  if (req.has_param("to") && !req.get_param_value("to").empty()) {
    const auto d = DateToDay(req.get_param_value("to"));
    if (!d) {
      Reply(res, 400, "to is not a date (YYYY-MM-DD)");
      return false;
    }
    toDay = *d;
  }
  fromDay = toDay - 29;
  if (req.has_param("from") && !req.get_param_value("from").empty()) {
    const auto d = DateToDay(req.get_param_value("from"));
    if (!d) {
      Reply(res, 400, "from is not a date (YYYY-MM-DD)");
      return false;
    }
    fromDay = *d;
  }
  if (fromDay > toDay) {
    Reply(res, 400, "from is after to");
    return false;
  }
  if (toDay - fromDay + 1 > kMaxRangeDays) {
    Reply(res, 400, "range longer than " + std::to_string(kMaxRangeDays) + " days");
    return false;
  }
  return true;
}

void LogServer::Page(const httplib::Request& req, httplib::Response& res) {
  if (!Authorized(req, res, true)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  try {
    const Report report = BuildReport(store_, project, from, to, DayOfMillis(NowMillis()));
    res.set_header("Cache-Control", "no-store");
    res.set_content(RenderReportPage(report, settings_.projects), "text/html; charset=utf-8");
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: report failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
  }
}

void LogServer::ApiReport(const httplib::Request& req, httplib::Response& res) {
  if (!Authorized(req, res, false)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  try {
    const Report report = BuildReport(store_, project, from, to, DayOfMillis(NowMillis()));
    res.set_header("Cache-Control", "no-store");
    res.set_content(ReportToJson(report), "application/json");
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: report failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
  }
}

void LogServer::Csv(const httplib::Request& req, httplib::Response& res) {
  if (!Authorized(req, res, false)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  std::string out = "id,received_at,project,name,uuid,record_id,body\r\n";
  try {
    store_.ForEachInRange(project, from * kMillisPerDay, (to + 1) * kMillisPerDay, [&](const StoredRecord& r) {
      out += std::to_string(r.id) + "," + MillisToIso(r.receivedAt) + "," + CsvCell(r.project) + "," + CsvCell(r.name) +
             "," + r.uuid + "," + r.recordId + "," + CsvCell(r.body) + "\r\n";
    });
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: export failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
    return;
  }
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Disposition",
                 "attachment; filename=\"" + project + "-" + DayToDate(from) + "-" + DayToDate(to) + ".csv\"");
  res.set_content(out, "text/csv; charset=utf-8");
}

}  // namespace pel::logserver
