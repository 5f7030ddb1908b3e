#pragma once
// HTTP requests from the game loop, over libcurl's multi interface: a request is started at
// once, makes progress once a frame (HttpClient pumps it in the input phase), and its callback
// runs on the main thread in the frame in which it finished, never inside Send. TLS peer and
// host are always verified. Only http and https URLs. GET and HEAD follow redirects (at most 8);
// every other method never does, since a redirected POST would be replayed as a GET and its
// body lost: its 3xx is the answer, a failure naming the new address (HttpResponse::location).
// Each finished request is traced as kind "http" with method, url, status and, when it
// failed, error. Needs a live Runtime; requests still running when it ends are dropped without
// their callbacks. Main thread only.
//
//   Routine Probe() {
//     HttpResponse r = co_await Http::Fetch(HttpRequest("GET", url, "", 6000));
//     if (r.ok) ...
//   }
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Routine.h"

namespace pel {

struct HttpRequest {
  // Constructors, not an aggregate: g++ 12 miscompiles a brace-initialised aggregate temporary
  // inside a co_await expression (Fetch({.url = u}) frees a string that was never allocated),
  // so that form must not compile.
  HttpRequest() = default;
  HttpRequest(std::string method, std::string url, std::string body = {}, long timeoutMs = 30000)
      : method(std::move(method)), url(std::move(url)), body(std::move(body)), timeoutMs(timeoutMs) {}

  std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD, ...
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // names and values without CR/LF
  std::string body;                                          // sent when not empty (and for POST)
  long timeoutMs = 30000;  // the whole request, connection included; 0 or less: no limit
};

struct HttpResponse {
  long statusCode = 0;   // the final HTTP status; 0 when no answer came
  std::string error;     // why it failed: transport error or the HTTP error status line
  std::string text;      // the response body (also of an error status)
  std::string location;  // where a redirect not followed pointed; empty otherwise
  bool ok = false;       // an answer came, its status below 400 and not a redirect left unfollowed
};

class HttpFetch;

class Http {
 public:
  using Callback = std::function<void(const HttpResponse&)>;
  // Starts request; done (may be empty) is called once when it has finished or failed.
  static void Send(HttpRequest request, Callback done);
  // An awaitable for routines: starts request when awaited, resumes with its response.
  static HttpFetch Fetch(HttpRequest request);
};

// co_await gives the HttpResponse. The request starts when the routine suspends on it; if the
// routine ends first, the answer is dropped.
class HttpFetch {
 public:
  explicit HttpFetch(HttpRequest request);
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  HttpResponse await_resume();

 private:
  struct State {
    std::shared_ptr<RoutineSignal> signal = std::make_shared<RoutineSignal>();
    HttpResponse response;
  };
  HttpRequest request_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace pel
