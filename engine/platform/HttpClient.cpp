#include "engine/platform/HttpClient.h"

// The desktop transfers, over libcurl; the browser has its own in HttpClientWeb.cpp.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"

namespace pel {
namespace {

constexpr std::size_t kMaxResponseBytes = 32u << 20;  // a game never needs more; a bad peer could send it
constexpr long kMaxRedirects = 8;

struct Transfer {
  HttpRequest request;
  Http::Callback done;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  std::string statusLine;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::string refusal;  // why the request was never started
  bool tooLarge = false;

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  if (t->body.size() + n > kMaxResponseBytes) {
    t->tooLarge = true;
    return 0;  // aborts the transfer with a write error
  }
  t->body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  std::string_view line(data, n);
  // Each response of a redirect chain starts with its status line; the last one is kept.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    t->statusLine.assign(line);
  }
  return n;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c == '\'' || c == '*' || c == '+' ||
           c == '^' || c == '`' || c == '|' || c == '~';
  });
}

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos || s.find('\0') != s.npos;
}

// Sets the transfer up; returns why it cannot be sent, or "" when it is ready.
std::string Configure(Transfer& t) {
  const HttpRequest& r = t.request;
  if (!IsToken(r.method)) return "invalid method '" + r.method + "'";
  if (r.url.empty()) return "no URL";
  if (HasLineBreak(r.url)) return "invalid URL: it contains a line break";
  bool hasExpect = false;
  for (auto& [name, value] : r.headers) {
    if (!IsToken(name)) return "invalid header name '" + name + "'";
    // A line break in a value would let it smuggle further headers into the request.
    if (HasLineBreak(value)) return "invalid value of header '" + name + "': it contains a line break";
    if (curl_strequal(name.c_str(), "Expect")) hasExpect = true;
    std::string line = name + (value.empty() ? ";" : ": " + value);  // "Name;" sends an empty value
    curl_slist* next = curl_slist_append(t.headers, line.c_str());
    if (!next) return "out of memory";
    t.headers = next;
  }
  // No "Expect: 100-continue" round trip before larger bodies: it costs a second with peers
  // that do not answer it.
  if (!hasExpect) {
    curl_slist* next = curl_slist_append(t.headers, "Expect:");
    if (!next) return "out of memory";
    t.headers = next;
  }

  t.easy = curl_easy_init();
  if (!t.easy) return "could not create a transfer";
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  if (curl_easy_setopt(e, CURLOPT_URL, r.url.c_str()) != CURLE_OK) return "invalid URL";
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (r.method == "GET" || r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  }
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (r.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, r.timeoutMs);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);

  auto withBody = [&] {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());  // t owns the text until cleanup
  };
  if (r.method == "GET" && r.body.empty()) {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (r.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (r.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    withBody();
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    if (!r.body.empty()) withBody();
  }
  return {};
}

// curl's detail with its "after 7 ms" / "after 7001 milliseconds" taken out: the same failure
// reads the same in every run, so traces of headless runs stay replayable.
// Scanned by hand: g++ 12's <regex> does not build warning-free under the sanitizers.
std::string WithoutTiming(const std::string& detail) {
  // The length of " after <digits> ms" or " after <digits> milliseconds" at i, or 0.
  auto timingAt = [&](std::size_t i) -> std::size_t {
    if (detail.compare(i, 7, " after ") != 0) return 0;
    std::size_t j = i + 7;
    while (j < detail.size() && detail[j] >= '0' && detail[j] <= '9') ++j;
    if (j == i + 7) return 0;
    for (std::string_view unit : {" milliseconds", " ms"})
      if (detail.compare(j, unit.size(), unit) == 0) return j + unit.size() - i;
    return 0;
  };
  std::string out;
  for (std::size_t i = 0; i < detail.size();) {
    if (std::size_t n = timingAt(i)) i += n;
    else out += detail[i++];
  }
  return out;
}

HttpResponse Outcome(Transfer& t, CURLcode result) {
  HttpResponse r;
  if (!t.refusal.empty()) {
    r.error = t.refusal;
    return r;
  }
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.statusCode);
  r.text = std::move(t.body);
  if (result != CURLE_OK) {
    if (t.tooLarge) {
      r.error = "response larger than " + std::to_string(kMaxResponseBytes) + " bytes";
    } else {
      r.error = curl_easy_strerror(result);
      if (t.errorBuffer[0] && r.error != t.errorBuffer) r.error += " (" + WithoutTiming(t.errorBuffer) + ")";
    }
  } else if (r.statusCode >= 400) {
    r.error = t.statusLine.empty() ? "HTTP " + std::to_string(r.statusCode) : t.statusLine;
  } else if (r.statusCode >= 300 && r.statusCode < 400) {
    // A 3xx as the final answer (a method that never follows, or nowhere to go) is no success.
    char* to = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &to) == CURLE_OK && to) r.location = to;
    r.error = (t.statusLine.empty() ? "HTTP " + std::to_string(r.statusCode) : t.statusLine) + ", not followed" +
              (r.location.empty() ? std::string() : " (to " + r.location + ")");
  } else {
    r.ok = r.statusCode > 0;
    if (!r.ok) r.error = "no HTTP status";
  }
  return r;
}

void TraceFinished(const HttpRequest& req, const HttpResponse& res) {
  TraceRecord rec;
  rec.kind = "http";
  rec.fields.emplace_back("method", req.method);
  rec.fields.emplace_back("url", req.url);
  rec.fields.emplace_back("status", static_cast<long long>(res.statusCode));
  if (!res.ok) rec.fields.emplace_back("error", res.error);
  Trace::Record(std::move(rec));
}

}  // namespace

struct HttpClient::Impl {
  CURLM* multi = nullptr;
  std::vector<std::unique_ptr<Transfer>> running;  // added to multi
  std::vector<std::unique_ptr<Transfer>> refused;  // answered with their refusal in the next pump
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->multi = curl_multi_init();
  if (!impl_->multi) Debug::LogError("[Http] could not create the transfer pool; every request will fail");
}

HttpClient::~HttpClient() {
  for (auto& t : impl_->running) curl_multi_remove_handle(impl_->multi, t->easy);
  impl_->running.clear();
  if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void HttpClient::Send(HttpRequest request, Http::Callback done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  t->refusal = impl_->multi ? Configure(*t) : "no transfer pool";
  if (t->refusal.empty()) {
    if (CURLMcode mc = curl_multi_add_handle(impl_->multi, t->easy); mc != CURLM_OK)
      t->refusal = curl_multi_strerror(mc);
  }
  // Refused requests still answer through the pump, so a callback never runs inside Send.
  (t->refusal.empty() ? impl_->running : impl_->refused).push_back(std::move(t));
}

void HttpClient::Pump() {
  if (impl_->running.empty() && impl_->refused.empty()) return;
  std::vector<std::pair<std::unique_ptr<Transfer>, HttpResponse>> finished;
  for (auto& t : impl_->refused) {
    HttpResponse r = Outcome(*t, CURLE_OK);
    finished.emplace_back(std::move(t), std::move(r));
  }
  impl_->refused.clear();

  if (!impl_->running.empty()) {
    int stillRunning = 0;
    curl_multi_perform(impl_->multi, &stillRunning);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(impl_->running.begin(), impl_->running.end(),
                             [&](const std::unique_ptr<Transfer>& t) { return t->easy == msg->easy_handle; });
      if (it == impl_->running.end()) continue;
      CURLcode result = msg->data.result;  // msg is invalid once the handle is removed
      curl_multi_remove_handle(impl_->multi, (*it)->easy);
      HttpResponse r = Outcome(**it, result);
      finished.emplace_back(std::move(*it), std::move(r));
      impl_->running.erase(it);
    }
  }

  // Callbacks last: they may send new requests, which join the next pump.
  for (auto& [t, response] : finished) {
    TraceFinished(t->request, response);
    if (!t->done) continue;
    try {
      t->done(response);
    } catch (const std::exception& e) {
      Debug::LogError("[Http] the callback of " + t->request.method + " " + t->request.url + " threw: " + e.what());
    } catch (...) {
      Debug::LogError("[Http] the callback of " + t->request.method + " " + t->request.url + " threw");
    }
  }
}

std::size_t HttpClient::pending() const { return impl_->running.size() + impl_->refused.size(); }

}  // namespace pel
#endif  // __EMSCRIPTEN__
