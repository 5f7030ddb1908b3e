// The browser's transfers: each request is one fetch (emscripten_fetch), which the browser runs
// beside the page; its answer arrives between frames and is handed to its callback in the next
// pump, so callbacks keep the desktop's timing (never inside Send, always in the input phase).
// What the browser decides and the desktop client does itself: redirects are followed by the
// browser, TLS is the browser's (no pinning, its own CAs), a cross-origin URL needs the server's
// CORS consent, and headers the browser forbids (Host, Content-Length, ...) are dropped by it.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "engine/core/Debug.h"
#include "engine/core/Trace.h"
#include "engine/platform/HttpClient.h"

namespace pel {
namespace {

constexpr std::size_t kMaxResponseBytes = 32u << 20;

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::strchr("-_.!#$%&'*+^`|~", c) != nullptr;
  });
}

bool HasLineBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

struct Transfer {
  HttpRequest request;
  Http::Callback done;
  std::vector<std::string> headerText;  // kept alive for the fetch: name, value, name, value
  std::vector<const char*> headerPointers;
  HttpResponse response;
  bool finished = false;
  emscripten_fetch_t* fetch = nullptr;
};

// Why the request cannot be sent, or "".
std::string Check(const HttpRequest& r) {
  if (!IsToken(r.method)) return "invalid method '" + r.method + "'";
  if (r.url.empty()) return "no URL";
  if (HasLineBreak(r.url)) return "invalid URL: it contains a line break";
  // Relative URLs are the page's own origin; otherwise only http and https, as on the desktop.
  if (r.url.find("://") != std::string::npos && !r.url.starts_with("http://") && !r.url.starts_with("https://"))
    return "unsupported protocol in '" + r.url + "'";
  for (auto& [name, value] : r.headers) {
    if (!IsToken(name)) return "invalid header name '" + name + "'";
    if (HasLineBreak(value)) return "invalid value of header '" + name + "': it contains a line break";
  }
  return {};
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

void Finish(emscripten_fetch_t* fetch) {
  auto* t = static_cast<Transfer*>(fetch->userData);
  if (!t) return;  // dropped with the client
  HttpResponse& r = t->response;
  r.statusCode = fetch->status;
  if (fetch->numBytes > kMaxResponseBytes) {
    r.error = "response larger than " + std::to_string(kMaxResponseBytes) + " bytes";
  } else {
    if (fetch->data && fetch->numBytes) r.text.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    if (r.statusCode == 0) {
      // The browser says no more than this: no answer (offline, refused, time-out, CORS).
      r.error = fetch->readyState == 4 && std::strlen(fetch->statusText) ? fetch->statusText
                                                                         : "network error (no answer)";
    } else if (r.statusCode >= 400) {
      r.error = "HTTP " + std::to_string(r.statusCode) +
                (fetch->statusText[0] ? std::string(" ") + fetch->statusText : "");
    } else {
      r.ok = true;
    }
  }
  t->finished = true;
  t->fetch = nullptr;
  emscripten_fetch_close(fetch);
}

}  // namespace

struct HttpClient::Impl {
  std::vector<std::unique_ptr<Transfer>> transfers;  // started or refused, not yet called back
};

HttpClient::HttpClient() : impl_(std::make_unique<Impl>()) {}

HttpClient::~HttpClient() {
  for (auto& t : impl_->transfers)
    if (t->fetch) {
      t->fetch->userData = nullptr;
      emscripten_fetch_close(t->fetch);  // aborts it; no callback follows
    }
}

void HttpClient::Send(HttpRequest request, Http::Callback done) {
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  const std::string refusal = Check(t->request);
  if (!refusal.empty()) {
    t->response.error = refusal;
    t->finished = true;
    impl_->transfers.push_back(std::move(t));
    return;
  }
  const HttpRequest& r = t->request;
  for (auto& [name, value] : r.headers) {
    t->headerText.push_back(name);
    t->headerText.push_back(value);
  }
  for (const std::string& s : t->headerText) t->headerPointers.push_back(s.c_str());
  t->headerPointers.push_back(nullptr);

  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", r.method.c_str());
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  attr.userData = t.get();
  attr.onsuccess = Finish;
  attr.onerror = Finish;
  attr.timeoutMSecs = r.timeoutMs > 0 ? static_cast<unsigned long>(r.timeoutMs) : 0;
  attr.requestHeaders = t->headerPointers.data();
  if (!r.body.empty()) {
    attr.requestData = r.body.data();
    attr.requestDataSize = r.body.size();
  }
  t->fetch = emscripten_fetch(&attr, r.url.c_str());
  if (!t->fetch) {
    t->response.error = "the browser refused to start the request";
    t->finished = true;
  }
  impl_->transfers.push_back(std::move(t));
}

void HttpClient::Pump() {
  std::vector<std::unique_ptr<Transfer>> finished;
  auto& all = impl_->transfers;
  for (auto it = all.begin(); it != all.end();) {
    if ((*it)->finished) {
      finished.push_back(std::move(*it));
      it = all.erase(it);
    } else {
      ++it;
    }
  }
  // Callbacks last: they may send new requests, which join the next pump.
  for (auto& t : finished) {
    TraceFinished(t->request, t->response);
    if (!t->done) continue;
    try {
      t->done(t->response);
    } catch (const std::exception& e) {
      Debug::LogError("[Http] the callback of " + t->request.method + " " + t->request.url + " threw: " + e.what());
    } catch (...) {
      Debug::LogError("[Http] the callback of " + t->request.method + " " + t->request.url + " threw");
    }
  }
}

std::size_t HttpClient::pending() const { return impl_->transfers.size(); }

}  // namespace pel
#endif  // __EMSCRIPTEN__
