/*
 * Takes in records by POST, stores them, and gives them back as a report page, JSON or CSV. Handle
 * sorts requests on a socket thread: records pass through PrepareRecord into the store's
 * asynchronous insert, while reports, exports and game files go to the worker pool. The exchange's
 * shared pointer travels along with the work, and the answer leaves when Done is called on it.
 * Reports need the token or a cookie signed with a key derived from it; Login issues that cookie,
 * Authorized checks it, and the server keeps no session list. Run also drives a background thread
 * that refreshes digests until serving stops.
 */
#include "servers/logserver/LogServer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "servers/logserver/Clock.h"
#include "servers/logserver/Report.h"
#include "servers/logserver/ReportPage.h"
#include "servers/logserver/Rollup.h"

namespace pel::logserver {

namespace {

constexpr const char* kCookieName = "pelmora_report";
// Longest range a report covers in one request, about ten years of days.
constexpr int64_t kMaxRangeDays = 3660;
// How far ahead of the server's clock a device's may run and its records still be dated by it.
constexpr int64_t kMaxClockAheadMillis = 5 * 60 * 1000;

// Returns the 32 raw digest bytes, not hex, so the result may hold zero bytes and must be handled
// by size. It serves both as the stored token digest and as the cookie signing key.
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
  // Reading each byte as unsigned keeps the index in 0 to 15; a signed char of 0x80 or more would
  // shift to a negative index. The byte 0xAF becomes "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Equal-length digests compared in constant time, so neither the token's length nor how many
// of its characters match shows in the answer time.
bool SameSecret(const std::string& presented, const std::string& expectedDigest) {
  // Hashing what was presented gives 32 bytes whatever its length, so the comparison below runs
  // over the same number of bytes for a short guess as for a long one.
  const std::string digest = Sha256(presented);
  return digest.size() == expectedDigest.size() &&
         CRYPTO_memcmp(digest.data(), expectedDigest.data(), digest.size()) == 0;
}

void Reply(HttpResponse& res, int status, const std::string& line) {
  res.Set(status, line + "\n", "text/plain; charset=utf-8");
}

std::string HmacHex(const std::string& key, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
            text.size(), digest, &length)) {
    throw std::runtime_error("HMAC failed");
  }
  return Hex(std::string(reinterpret_cast<const char*>(digest), length));
}

// What every answer carries: the page runs no script, loads nothing from elsewhere and may not
// be framed; nothing is guessed from content.
void SecurityHeaders(HttpResponse& res) {
  // form-action, frame-ancestors and base-uri do not fall back to default-src, so they have to be
  // named here. form-action 'self' is what lets the sign-in form post to this server.
  res.SetHeader("Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; img-src 'self' data:; form-action 'self'; "
                "frame-ancestors 'none'; base-uri 'none'");
  res.SetHeader("X-Content-Type-Options", "nosniff");
  res.SetHeader("X-Frame-Options", "DENY");
  res.SetHeader("Referrer-Policy", "no-referrer");
}

// Steady time feeds the rate limiter, so setting the wall clock neither refills nor starves a
// client's budget. Its values have no relation to those of NowMillis and must not be mixed with
// them.
int64_t SteadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Walks the "a=1; b=2" list and returns the first match. An absent cookie and one with an empty
// value both give an empty string, which Authorized treats as no cookie.
std::string CookieValue(const HttpRequest& req, const std::string& name) {
  const std::string header = req.Header("Cookie");
  size_t pos = 0;
  while (pos < header.size()) {
    size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(pos, end - pos);
    const size_t first = part.find_first_not_of(' ');
    if (first != std::string::npos) part = part.substr(first);
    // The '=' is part of the prefix compared, so a cookie whose name merely begins with this name
    // does not match.
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

// Text with a comma, quote or line break is wrapped in quotes and its inner quotes doubled: a"b
// becomes "a""b". Other text passes unchanged.
std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Splits "/log/{project}/{name}/{uuid}"; false for any other path.
bool SplitLogPath(std::string_view path, std::string_view& project, std::string_view& name, std::string_view& uuid) {
  // For "/log/p/n/u" the rest is "p/n/u", with slashes at 1 and 3; a third slash refuses the path.
  // Empty parts still split, and judging the contents is left to PrepareRecord. The views point
  // into the given path, so they last no longer than that string.
  if (path.rfind("/log/", 0) != 0) return false;
  std::string_view rest = path.substr(5);
  const size_t a = rest.find('/');
  if (a == std::string_view::npos) return false;
  const size_t b = rest.find('/', a + 1);
  if (b == std::string_view::npos || rest.find('/', b + 1) != std::string_view::npos) return false;
  project = rest.substr(0, a);
  name = rest.substr(a + 1, b - a - 1);
  uuid = rest.substr(b + 1);
  return true;
}

std::optional<int64_t> ParseMillis(const std::string& text) {
  int64_t v = 0;
  const auto* end = text.data() + text.size();
  const auto res = std::from_chars(text.data(), end, v);
  // The whole text must be one non-negative number: "12x" stops before the end, "-5" is below
  // zero, and a value too large for 64 bits sets an error code. ValidSession uses this for seconds
  // as well; nothing here depends on the unit.
  if (text.empty() || res.ec != std::errc() || res.ptr != end || v < 0) return std::nullopt;
  return v;
}

void Finish(const std::shared_ptr<HttpExchange>& ex) {
  // The headers go in before Done, because Done is what has the answer written.
  SecurityHeaders(ex->response);
  ex->Done();
}

}  // namespace

// limiter_ and gameFiles_ are built from the member settings_, not from the parameter, which has
// been moved from by then. This relies on settings_ being declared before them in the class.
LogServer::LogServer(LogServerSettings settings, RecordStore& store)
    : settings_(std::move(settings)),
      store_(store),
      limiter_(settings_.ratePerSecond, settings_.rateBurst),
      gameFiles_(settings_.gameFolder) {
  // With no token both strings stay empty, and an empty tokenDigest_ is how Authorized and Login
  // know that reports are off.
  if (!settings_.reportToken.empty()) {
    tokenDigest_ = Sha256(settings_.reportToken);
    // The prefix makes the signing key differ from tokenDigest_. As the key depends on the token
    // alone, sign-ins survive a restart, and changing the token ends them all.
    sessionKey_ = Sha256("pelmora-report-session\n" + settings_.reportToken);
  }
  HttpSettings http;
  http.host = settings_.host;
  http.port = settings_.port;
  http.workers = std::max(1, settings_.threads);  // reports and exports at once
  // A quarter of the cores, kept within 2 to 4: 4 cores give 2, 12 give 3 and 32 give 4. An
  // unknown core count is reported as 0 and also gives 2.
  http.ioThreads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 2, 4);
  http.maxConnectionsPerAddress = std::max(1, settings_.maxConnectionsPerAddress);
  http.trustedProxies = settings_.trustedProxies;
  http.readTimeoutMs = settings_.readTimeoutMs;
  http.idleTimeoutMs = settings_.idleTimeoutMs;
  http.maxBodyBytes = kMaxBodyBytes;
  http_ = std::make_unique<HttpServer>(http, [this](const std::shared_ptr<HttpExchange>& ex) { Handle(ex); });
}

LogServer::~LogServer() = default;

int LogServer::Bind() { return http_->Bind(); }

bool LogServer::Run() {
  // The days' digests are kept fresh in the background, so a report seldom finds a day to make.
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::thread refresher([&] {
    YieldToIngestion();
    std::unique_lock lock(mutex);
    while (!done) {
      // The lock is not held while digests are made, so Run can set done in the middle of a round;
      // join then waits for that round to end.
      lock.unlock();
      for (const auto& project : settings_.projects) {
        // An exception leaving the thread's function would end the process. Caught per project, a
        // failure is logged, the other projects still get their turn, and the next round tries
        // again.
        try {
          RefreshDigests(store_, project);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "pelmora-logserver: digests of %s not made: %s\n", project.c_str(), e.what());
        }
      }
      lock.lock();
      // The predicate is checked before sleeping, so a stop signalled during the refresh is not
      // missed. The two seconds count from the end of a round, not its start.
      wake.wait_for(lock, std::chrono::seconds(2), [&] { return done; });
    }
  });
  // Blocks until Stop. Only then is the refresher told to finish, and it must be joined before
  // this function returns because it uses the local mutex, condition variable and flag by
  // reference.
  http_->Run();
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  wake.notify_all();
  refresher.join();
  return true;
}

void LogServer::Stop() { http_->Stop(); }

void LogServer::Handle(const std::shared_ptr<HttpExchange>& ex) {
  const HttpRequest& req = ex->request;
  HttpResponse& res = ex->response;
  const std::string& path = req.path;
  // Records and the small answers are made here, without waiting; what reads the database
  // waits on a worker.
  auto offload = [this, &ex](void (LogServer::*page)(const HttpRequest&, HttpResponse&)) {
    // ex is copied into the job, which keeps the request and response alive after Handle has
    // returned.
    http_->Offload([this, ex, page] {
      (this->*page)(ex->request, ex->response);
      Finish(ex);
    });
  };
  if (req.method == "POST") {
    std::string_view project, name, uuid;
    // Branches that return here answer later by themselves. The others fill the response and fall
    // through to the single Finish at the end, so a new branch must do one or the other, not both.
    if (SplitLogPath(path, project, name, uuid)) return Ingest(ex, project, name, uuid);
    if (path == "/log" || path.rfind("/log/", 0) == 0) {
      Reply(res, 400, "path is not /log/{project}/{name}/{uuid}");
    } else if (path == "/login") {
      Login(req, res);
    } else if (path == "/logout") {
      Logout(req, res);
    } else {
      Reply(res, 404, "not found");
    }
  } else if (req.method == "GET" && path == "/") {
    return offload(&LogServer::Page);
  } else if (req.method == "GET" && path == "/api/report") {
    return offload(&LogServer::ApiReport);
  } else if (req.method == "GET" && path == "/api/records.csv") {
    return offload(&LogServer::Csv);
  } else if (req.method == "GET" && path == "/health") {
    Reply(res, 200, "ok");
  } else if (req.method == "GET" && gameFiles_.enabled() && (path == "/play" || path.rfind("/play/", 0) == 0)) {
    return ServeGameFile(ex);
  } else {
    Reply(res, 404, "not found");
  }
  Finish(ex);
}

// The browser build's files, read on a worker (its package is megabytes). They carry their own
// headers instead of the report page's policy, which forbids the scripts the game is made of.
void LogServer::ServeGameFile(const std::shared_ptr<HttpExchange>& ex) {
  // Ends in Done rather than Finish, since Finish would add the policy that blocks scripts. The
  // two headers that suit game files too are therefore set by hand below.
  http_->Offload([this, ex] {
    HttpResponse& res = ex->response;
    if (std::optional<GameFile> file = gameFiles_.Find(ex->request.path)) {
      res.Set(200, std::move(file->body), file->contentType);
      for (auto& [name, value] : file->headers) res.SetHeader(name, value);
    } else {
      Reply(res, 404, "not found");
    }
    res.SetHeader("X-Content-Type-Options", "nosniff");
    res.SetHeader("Referrer-Policy", "no-referrer");
    ex->Done();
  });
}

// False means the refusal is already in res and the caller has only to finish the exchange; r may
// then be partly filled. The limiter comes first, so malformed requests use up the address's
// budget too.
bool LogServer::PrepareRecord(const HttpRequest& req, HttpResponse& res, std::string_view project,
                              std::string_view name, std::string_view uuid, NewRecord& r) {
  if (!limiter_.Allow(req.remoteAddress, SteadyMillis())) {
    res.SetHeader("Retry-After", "1");
    Reply(res, 429, "too many records from this address");
    return false;
  }
  r.project = project;
  r.name = name;
  r.uuid = uuid;
  if (std::find(settings_.projects.begin(), settings_.projects.end(), r.project) == settings_.projects.end()) {
    Reply(res, 400, "unknown project");
    return false;
  }
  if (!IsRecordName(r.name)) {
    Reply(res, 400, "unknown record name");
    return false;
  }
  if (!IsLowerHex32(r.uuid)) {
    Reply(res, 400, "uuid is not 32 lower-case hex digits");
    return false;
  }
  // Asking whether the header is present, rather than whether it is empty, sends a present but
  // empty id to the format check instead of treating it as absent.
  if (req.HasHeader("X-Record-Id")) {
    r.recordId = req.Header("X-Record-Id");
    if (!IsLowerHex32(r.recordId)) {
      Reply(res, 400, "X-Record-Id is not 32 lower-case hex digits");
      return false;
    }
  }
  if (const std::string reason = CheckRecordBody(r.name, req.body); !reason.empty()) {
    Reply(res, 400, reason);
    return false;
  }
  r.body = req.body;
  // The clock is read once, so the window below and both stored times refer to the same moment.
  r.receivedAt = NowMillis();
  r.datedAt = r.receivedAt;
  // The record's making time dates it when it is plausible: a device clock far ahead, or a time
  // older than any outbox keeps, is not believed, and the record keeps its receipt time.
  if (req.HasHeader("X-Record-Time")) {
    // A time that does not parse is no reason to refuse the record; it just keeps its receipt
    // time.
    const auto made = ParseMillis(req.Header("X-Record-Time"));
    if (made && *made <= r.receivedAt + kMaxClockAheadMillis &&
        *made >= r.receivedAt - settings_.recordMaxAgeDays * kMillisPerDay) {
      // A record made two hours ago keeps that time, while one from a clock three minutes ahead is
      // pulled back to its receipt, so datedAt is never later than receivedAt.
      r.datedAt = std::min(*made, r.receivedAt);
    }
  }
  return true;
}

void LogServer::Ingest(const std::shared_ptr<HttpExchange>& ex, std::string_view project, std::string_view name,
                       std::string_view uuid) {
  NewRecord r;
  if (!PrepareRecord(ex->request, ex->response, project, name, uuid, r)) return Finish(ex);
  // Answered when the record's commit is over, from the store's thread.
  store_.InsertAsync(std::move(r), [ex](InsertOutcome outcome, std::exception_ptr error) {
    // Runs after Ingest has returned; the captured ex keeps the exchange alive until then. A
    // record sent again is answered 200 instead of 201, so a client that missed the first answer
    // still sees success.
    if (!error) {
      Reply(ex->response, outcome == InsertOutcome::Stored ? 201 : 200,
            outcome == InsertOutcome::Stored ? "stored" : "already stored");
    } else {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmora-logserver: record not stored: %s\n", e.what());
      }
      Reply(ex->response, 503, "storage unavailable");
    }
    Finish(ex);
  });
}

// The cookie is the issue time in seconds, a dot, and 64 hex digits of HMAC over that time. It
// carries its own proof, so nothing has to be stored to check it later.
std::string LogServer::SessionCookie(int64_t issuedSeconds) const {
  const std::string issued = std::to_string(issuedSeconds);
  return issued + "." + HmacHex(sessionKey_, issued);
}

bool LogServer::ValidSession(const std::string& cookie) const {
  const size_t dot = cookie.find('.');
  if (dot == std::string::npos) return false;
  const auto issued = ParseMillis(cookie.substr(0, dot));
  if (!issued) return false;
  // The whole cookie is rebuilt from the parsed time and compared, which also refuses other
  // spellings of the same number, such as leading zeros. Sizes are compared first because
  // CRYPTO_memcmp reads the given length from both sides.
  const std::string expected = SessionCookie(*issued);
  if (expected.size() != cookie.size() || CRYPTO_memcmp(expected.data(), cookie.data(), cookie.size()) != 0) {
    return false;
  }
  const int64_t now = NowMillis() / 1000;
  // The 60 seconds allow for the server's clock being set back slightly after sign-in. With the
  // default 12 hours, an age of 43199 seconds passes and 43200 does not.
  return *issued <= now + 60 && now - *issued < settings_.sessionSeconds;
}

// On false the refusal is already in res, and callers must return without touching it. A bearer
// token that does not match is not final: a valid cookie still lets the request in.
bool LogServer::Authorized(const HttpRequest& req, HttpResponse& res, bool page) {
  if (tokenDigest_.empty()) {
    Reply(res, 403, "reports are off: the server has no report token");
    return false;
  }
  const std::string auth = req.Header("Authorization");
  if (auth.rfind("Bearer ", 0) == 0 && SameSecret(auth.substr(7), tokenDigest_)) return true;
  const std::string cookie = CookieValue(req, kCookieName);
  if (!cookie.empty() && ValidSession(cookie)) return true;
  if (page) {
    // The flag is true when some credential came with the request and was refused, and false for a
    // visitor who presented none.
    res.Set(401, RenderLoginPage(!auth.empty() || !cookie.empty()), "text/html; charset=utf-8");
  } else {
    res.SetHeader("WWW-Authenticate", "Bearer");
    res.Set(401, "report token missing or wrong\n", "text/plain; charset=utf-8");
  }
  return false;
}

void LogServer::Login(const HttpRequest& req, HttpResponse& res) {
  // Guessing tokens costs the same budget as sending records.
  if (!limiter_.Allow(req.remoteAddress, SteadyMillis())) {
    Reply(res, 429, "too many attempts from this address");
    return;
  }
  if (tokenDigest_.empty()) {
    Reply(res, 403, "reports are off: the server has no report token");
    return;
  }
  std::optional<std::string> token;
  for (const auto& [name, value] : ParseQuery(req.body)) {
    // If the form repeats the field, the first value counts.
    if (name == "token" && !token) token = value;
  }
  if (!token || !SameSecret(*token, tokenDigest_)) {
    res.Set(401, RenderLoginPage(true), "text/html; charset=utf-8");
    return;
  }
  // Max-Age matches the lifetime ValidSession enforces, so browser and server drop the sign-in
  // together. HttpOnly keeps the cookie from scripts, and SameSite=Strict keeps it off requests
  // started by other sites.
  res.SetHeader("Set-Cookie", std::string(kCookieName) + "=" + SessionCookie(NowMillis() / 1000) +
                                  "; Path=/; Max-Age=" + std::to_string(settings_.sessionSeconds) +
                                  "; HttpOnly; SameSite=Strict");
  res.SetHeader("Location", "/");
  // 303 makes the browser follow with a GET of "/", this time sending the new cookie.
  Reply(res, 303, "signed in");
}

// Needs no valid session, as it only tells the browser to drop its cookie. Name and path have to
// match those Login set, or the browser would keep the old one.
void LogServer::Logout(const HttpRequest&, HttpResponse& res) {
  // The browser forgets the cookie; a copy taken elsewhere still lapses with its time.
  res.SetHeader("Set-Cookie", std::string(kCookieName) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
  res.SetHeader("Location", "/");
  Reply(res, 303, "signed out");
}

bool LogServer::ParseRange(const HttpRequest& req, HttpResponse& res, std::string& project, int64_t& fromDay,
                           int64_t& toDay) {
  // The list of projects must not be empty: front() is evaluated even when the parameter is given.
  project = req.Param("project").value_or(settings_.projects.front());
  if (std::find(settings_.projects.begin(), settings_.projects.end(), project) == settings_.projects.end()) {
    Reply(res, 400, "unknown project");
    return false;
  }
  toDay = DayOfMillis(NowMillis());
  // An empty value, as a blank form field sends, counts as not given.
  if (const auto to = req.Param("to"); to && !to->empty()) {
    const auto d = DateToDay(*to);
    if (!d) {
      Reply(res, 400, "to is not a date (YYYY-MM-DD)");
      return false;
    }
    toDay = *d;
  }
  // Both ends are included, so 29 days back makes 30 days. It counts from the chosen end: "to" of
  // 31 March alone starts the range on 2 March.
  fromDay = toDay - 29;
  if (const auto from = req.Param("from"); from && !from->empty()) {
    const auto d = DateToDay(*from);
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
  // The +1 counts both end days, so a range with equal ends is one day long.
  if (toDay - fromDay + 1 > kMaxRangeDays) {
    Reply(res, 400, "range longer than " + std::to_string(kMaxRangeDays) + " days");
    return false;
  }
  return true;
}

Report LogServer::MakeReport(const std::string& project, int64_t fromDay, int64_t toDay) {
  // Blocks the calling worker until a slot is free. The guard below gives the slot back on return
  // and also when BuildReport throws; without that, one failed report would hold up later ones for
  // good.
  reportSlots_.acquire();
  struct Slot {
    std::counting_semaphore<kReportsAtOnce>& slots;
    ~Slot() { slots.release(); }
  } slot{reportSlots_};
  return BuildReport(store_, project, fromDay, toDay, DayOfMillis(NowMillis()), settings_.levelCount);
}

void LogServer::Page(const HttpRequest& req, HttpResponse& res) {
  // Access is checked before the parameters, so a caller without it learns nothing about projects
  // or dates. The true asks for the sign-in form as the refusal; ApiReport and Csv pass false and
  // get plain text.
  if (!Authorized(req, res, true)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  try {
    const Report report = MakeReport(project, from, to);
    res.SetHeader("Cache-Control", "no-store");
    res.Set(200, RenderReportPage(report, settings_.projects), "text/html; charset=utf-8");
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: report failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
  }
}

void LogServer::ApiReport(const HttpRequest& req, HttpResponse& res) {
  if (!Authorized(req, res, false)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  try {
    const Report report = MakeReport(project, from, to);
    // Keeps browsers and caches in between from storing figures that were released only after a
    // sign-in.
    res.SetHeader("Cache-Control", "no-store");
    res.Set(200, ReportToJson(report), "application/json");
  } catch (const StoreError& e) {
    std::fprintf(stderr, "pelmora-logserver: report failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
  }
}

void LogServer::Csv(const HttpRequest& req, HttpResponse& res) {
  if (!Authorized(req, res, false)) return;
  std::string project;
  int64_t from, to;
  if (!ParseRange(req, res, project, from, to)) return;
  // The export goes through an unnamed temporary file and leaves it a piece at a time, so a
  // year of records costs the server disk for a moment, not memory.
  std::FILE* file = std::tmpfile();
  if (!file) {
    Reply(res, 503, "no room for the export");
    return;
  }
  std::string line = "id,received_at,dated_at,project,name,uuid,record_id,body\r\n";
  bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  try {
    // The end passed is the start of the day after "to", so that the last day is covered in full:
    // with from and to both 10, the bounds are the starts of days 10 and 11.
    store_.ForEachInRange(project, from * kMillisPerDay, (to + 1) * kMillisPerDay, [&](const StoredRecord& r) {
      line = std::to_string(r.id) + "," + MillisToIso(r.receivedAt) + "," + MillisToIso(r.datedAt) + "," +
             CsvCell(r.project) + "," + CsvCell(r.name) + "," + r.uuid + "," + r.recordId + "," + CsvCell(r.body) +
             "\r\n";
      // Once a write falls short, written stays false and later records are no longer written; the
      // check after the loop turns this into a 503.
      written = written && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    });
  } catch (const StoreError& e) {
    std::fclose(file);
    std::fprintf(stderr, "pelmora-logserver: export failed: %s\n", e.what());
    Reply(res, 503, "storage unavailable");
    return;
  }
  // Writes are buffered, so a full disk may show only at this flush. It has to happen while the
  // answer can still become an error, before the 200 is set.
  if (!written || std::fflush(file) != 0) {
    std::fclose(file);
    Reply(res, 503, "no room for the export");
    return;
  }
  // The position is at the end after writing, and the answer is to be sent from the file's start.
  std::rewind(file);
  res.SetHeader("Cache-Control", "no-store");
  res.SetHeader("Content-Disposition",
                "attachment; filename=\"" + project + "-" + DayToDate(from) + "-" + DayToDate(to) + ".csv\"");
  res.status = 200;
  res.contentType = "text/csv; charset=utf-8";
  // From here the response owns the file, which is closed once sent; the failure paths above close
  // it themselves.
  res.file = file;
}

}  // namespace pel::logserver
