/*
 * Runs the HTTP client against real loopback peers and checks what comes back. A request goes out
 * through Http::Send or an awaited Http::Fetch, and the answer arrives only while frames run, so
 * each test pumps frames until its condition holds. It then compares the response with what the
 * server's handlers counted and with the "http" trace records. The handlers run off the test's
 * thread and share the fixture's counter and strings with it, so the strings are read only once an
 * answer has come back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "LoopbackServer.h"
#include "engine/core/Component.h"
#include "engine/core/Trace.h"
#include "engine/platform/Http.h"
#include "engine/platform/HttpClient.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Adds the pair unchecked, so a malformed name or value gets as far as the client, which is what
// has to refuse it.
HttpRequest WithHeader(std::string url, std::string name, std::string value) {
  HttpRequest r("GET", std::move(url));
  r.headers.emplace_back(std::move(name), std::move(value));
  return r;
}

class HttpTest : public EngineTest {
 protected:
  // Routes are registered before Start(), so none is added while the server is already serving. A
  // failed Start() is fatal here, and GoogleTest then skips the test body.
  void SetUp() override {
    EngineTest::SetUp();
    server_->Post("/log/pelmora/login/u1", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      seenContentType_ = req.get_header_value("Content-Type");
      seenBody_ = req.body;
      res.status = 201;
      res.set_content("stored " + std::to_string(req.body.size()) + " bytes", "text/plain");
    });
    server_->Get("/hello", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content("hello", "text/plain");
    });
    server_->Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.status = 404;
      res.set_content("no such page", "text/plain");
    });
    server_->Get("/moved", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_redirect("/hello");
    });
    // Each handler captures status by value: it runs long after this loop variable is gone.
    for (int status : {301, 302, 303, 307, 308})
      server_->Post("/moved/" + std::to_string(status),
                    [this, status](const httplib::Request&, httplib::Response& res) {
                      ++hits_;
                      res.set_redirect("/log/pelmora/login/u1", status);
                    });
    // A header that is absent reads as "", so "X-Pel: a" alone answers "a|", while a smuggled
    // "Injected: yes" would show up after the bar as "a|yes".
    server_->Get("/echo-headers", [this](const httplib::Request& req, httplib::Response& res) {
      ++hits_;
      res.set_content(req.get_header_value("X-Pel") + "|" + req.get_header_value("Injected"), "text/plain");
    });
    ASSERT_TRUE(server_.Start());
  }

  // Sends and runs frames (with a little real time between them) until the callback ran.
  HttpResponse SendAndWait(HttpRequest req, double seconds = 10) {
    std::optional<HttpResponse> got;
    Http::Send(std::move(req), [&](const HttpResponse& r) { got = r; });
    EXPECT_FALSE(got) << "called back inside Send";
    FramesUntil([&] { return got.has_value(); }, seconds);
    EXPECT_TRUE(got) << "no answer within " << seconds << " s";
    // After a time-out this gives a default response, so the caller's checks fail normally instead
    // of reading an empty optional.
    return got.value_or(HttpResponse{});
  }
  // The condition is tested before the clock, so one that already holds returns true without
  // running a frame. The deadline is looked at only between frames; a single slow frame can
  // overrun it.
  bool FramesUntil(const std::function<bool()>& done, double seconds) {
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (Clock::now() > end) return false;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  LoopbackServer server_;
  // Atomic because handlers add to it on server threads while the test thread reads or resets it.
  std::atomic<int> hits_{0};
  std::string seenContentType_, seenBody_;
  ScopedTraceCapture trace_;
};

TEST_F(HttpTest, APostDeliversItsBodyAndHeadersAndGivesTheStatusAndBodyBack) {
  HttpRequest req;
  req.method = "POST";
  req.url = server_.Url("/log/pelmora/login/u1");
  req.headers = {{"Content-Type", "application/json"}};
  req.body = R"({"uuid":"u1","ts":1700000000})";
  // Passes a copy: req is still needed below to compare its body and URL with what the server and
  // the trace saw.
  HttpResponse r = SendAndWait(req);

  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.statusCode, 201);
  // The body is 29 characters long, so the count echoed by the handler shows that nothing was cut
  // off or added on the way.
  EXPECT_EQ(r.text, "stored 29 bytes");
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(seenBody_, req.body);
  EXPECT_EQ(seenContentType_, "application/json");

  auto records = trace_.OfKind("http");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("method"), "POST");
  EXPECT_EQ(records[0].Text("url"), req.url);
  EXPECT_EQ(records[0].Text("status"), "201");
  // A successful request has no error field at all in its record, rather than an empty one.
  EXPECT_EQ(records[0].Find("error"), nullptr);
  EXPECT_EQ(rt().Service<HttpClient>().pending(), 0u);
}

TEST_F(HttpTest, AnErrorStatusFailsWithItsStatusLineAndKeepsTheBody) {
  // A 404 is a complete answer from the server, yet ok is false; status and body must still be
  // there for a caller that wants to know why.
  HttpResponse r = SendAndWait(HttpRequest("GET", server_.Url("/missing")));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.statusCode, 404);
  EXPECT_EQ(r.error, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(r.text, "no such page");
  auto records = trace_.OfKind("http");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("status"), "404");
  EXPECT_EQ(records[0].Text("error"), "HTTP/1.1 404 Not Found");
}

TEST_F(HttpTest, AGetFollowsRedirects) {
  HttpResponse r = SendAndWait(HttpRequest("GET", server_.Url("/moved")));
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_EQ(r.text, "hello");
  // The location is left empty once a redirect has been followed; it is filled only when one was
  // refused, as in the next test.
  EXPECT_EQ(r.location, "");
  EXPECT_EQ(hits_, 2);
}

// A followed 301/302/303 would turn the POST into a GET and lose its body.
TEST_F(HttpTest, APostNeverFollowsARedirectAndFailsNamingTheNewAddress) {
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    // The counter adds up over the whole test, so each status starts again from zero.
    hits_ = 0;
    HttpResponse r = SendAndWait(HttpRequest("POST", server_.Url("/moved/" + std::to_string(status)), "{}"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.statusCode, status);
    // The handler redirects to a bare path; the response gives it back resolved to a full URL,
    // host and port included.
    EXPECT_EQ(r.location, server_.Url("/log/pelmora/login/u1"));
    EXPECT_NE(r.error.find("not followed (to " + r.location + ")"), std::string::npos) << r.error;
    // The one hit is /moved/<status> itself. Following a 307 or 308 with the POST kept would have
    // reached the login handler and made it 2.
    EXPECT_EQ(hits_, 1) << "the new address was not asked";
  }
}

TEST_F(HttpTest, ASilentServerFailsAtTheTimeOutWhileFramesKeepRunning) {
  SilentPort silent;
  ASSERT_GT(silent.port(), 0);
  auto start = Clock::now();
  long long firstFrame = rt().frameCount();
  HttpResponse r = SendAndWait(
      HttpRequest("POST", "http://127.0.0.1:" + std::to_string(silent.port()) + "/log", "{}", 400));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();

  EXPECT_FALSE(r.ok);
  // No status line ever arrived, so the code stays 0; the error text alone tells what happened.
  EXPECT_EQ(r.statusCode, 0);
  EXPECT_NE(r.error.find("Timeout"), std::string::npos) << r.error;
  // The request's limit is 400 ms. The lower bound leaves 10 ms for clock rounding, and the upper
  // one leaves room for a heavily loaded machine.
  EXPECT_GE(seconds, 0.39);
  EXPECT_LT(seconds, 5.0);
  // The loop was never blocked: frames went on, a millisecond apart, while the request waited.
  EXPECT_GT(rt().frameCount() - firstFrame, 50);
  auto records = trace_.OfKind("http");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("error"), r.error);
  EXPECT_EQ(records[0].Text("status"), "0");
}

TEST_F(HttpTest, AClosedPortFailsWithAnErrorText) {
  HttpResponse r = SendAndWait(HttpRequest("GET", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.statusCode, 0);
  EXPECT_NE(r.error.find("connect"), std::string::npos) << r.error;
  // The same failure reads the same in every run: curl's "after N ms" is left out.
  EXPECT_EQ(r.error.find(" ms"), std::string::npos) << r.error;
  EXPECT_EQ(r.error.find("milliseconds"), std::string::npos) << r.error;
  auto records = trace_.OfKind("http");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Text("error"), r.error);
}

TEST_F(HttpTest, AServerWithAnUntrustedCertificateIsRefused) {
  SelfSignedCertificate cert;
  int tlsHits = 0;
  LoopbackServer tls(std::make_unique<httplib::SSLServer>(cert.cert, cert.key));
  tls->Get("/", [&](const httplib::Request&, httplib::Response& res) {
    ++tlsHits;
    res.set_content("secret", "text/plain");
  });
  ASSERT_TRUE(tls.Start());
  HttpResponse r = SendAndWait(HttpRequest("GET", tls.Url("/", "https")));
  EXPECT_FALSE(r.ok);
  // The handshake breaks off before the request is sent, so the error speaks of the certificate,
  // the handler never runs and no body comes back.
  EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(tlsHits, 0);
  // Joins the serving thread. The destructor's own Stop() then finds nothing joinable and returns
  // at once.
  tls.Stop();
}

TEST_F(HttpTest, RequestsThatCannotBeSentSafelyFailWithoutReachingTheServer) {
  struct Case {
    const char* name;
    HttpRequest req;
    const char* error;
  };
  // The first three cases aim at the live server, so only the client's own checks keep them from
  // arriving there. The others have a URL that leads to no server at all.
  const Case cases[] = {
      {"header smuggling", WithHeader(server_.Url("/echo-headers"), "X-Pel", "a\r\nInjected: yes"),
       "invalid value of header 'X-Pel'"},
      {"bad header name", WithHeader(server_.Url("/echo-headers"), "X Pel", "a"), "invalid header name"},
      {"bad method", HttpRequest("GE T", server_.Url("/hello")), "invalid method"},
      {"file url", HttpRequest("GET", "file:///etc/passwd"), "Unsupported protocol"},
      {"no url", HttpRequest("GET", ""), "no URL"},
  };
  for (const auto& c : cases) {
    HttpResponse r = SendAndWait(c.req);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.text, "") << c.name;
  }
  // Refused requests still answer through the callback and still leave one trace record each: six
  // cases, six records. The count is taken before the well-formed request below adds to it.
  EXPECT_EQ(hits_, 0);
  EXPECT_EQ(trace_.Count("http"), static_cast<int>(std::size(cases)));

  // The same header, well-formed, does arrive.
  HttpResponse ok = SendAndWait(WithHeader(server_.Url("/echo-headers"), "X-Pel", "a"));
  EXPECT_EQ(ok.text, "a|");
}

// Stores the response of one awaited fetch and the frame in which the routine went on; resumedAt
// stays -1 if it never does.
class Fetcher : public Component {
 public:
  std::optional<HttpResponse> response;
  long long resumedAt = -1;
  // Takes the URL by value: the coroutine keeps its own copy, while a reference to the caller's
  // temporary would dangle if read after a suspension.
  Routine Get(std::string url) {
    HttpResponse r = co_await Http::Fetch(HttpRequest("GET", std::move(url), "", 5000));
    resumedAt = Runtime::Current().frameCount();
    response = std::move(r);
  }
};

TEST_F(HttpTest, ARoutineAwaitingFetchResumesWithTheResponse) {
  auto* f = rt().CreateObject("fetcher")->AddComponent<Fetcher>();
  long long started = rt().frameCount();
  f->StartRoutine(f->Get(server_.Url("/hello")));
  EXPECT_FALSE(f->response);
  ASSERT_TRUE(FramesUntil([&] { return f->response.has_value(); }, 10));
  EXPECT_TRUE(f->response->ok) << f->response->error;
  EXPECT_EQ(f->response->text, "hello");
  // Strictly greater: the routine must go on in a later frame, not inside StartRoutine.
  EXPECT_GT(f->resumedAt, started);
  EXPECT_EQ(trace_.Count("http"), 1);
}

TEST_F(HttpTest, ARoutineEndedBeforeTheAnswerIsNotResumed) {
  auto* obj = rt().CreateObject("fetcher");
  auto* f = obj->AddComponent<Fetcher>();
  f->StartRoutine(f->Get(server_.Url("/hello")));
  rt().SetActive(obj, false);  // ends its routines
  // The response never comes in this test, so the wait is on the trace record, which shows that
  // the request itself still ran to its end. The two frames after it give a wrongly resumed
  // routine time to show.
  ASSERT_TRUE(FramesUntil([&] { return trace_.Count("http") == 1; }, 10));
  Frames(2);
  EXPECT_FALSE(f->response);
  EXPECT_EQ(hits_, 1);
}

TEST_F(HttpTest, RequestsStillRunningWhenTheRuntimeEndsAreDroppedWithoutCallbacks) {
  SilentPort silent;
  bool called = false;
  Http::Send(HttpRequest("GET", "http://127.0.0.1:" + std::to_string(silent.port()) + "/", "", 0),
             [&](const HttpResponse&) { called = true; });
  Frames(3);
  // The silent peer never answers, so the request is certain to be in flight when Restart() ends
  // the runtime under it.
  EXPECT_EQ(rt().Service<HttpClient>().pending(), 1u);
  Restart();
  Frames(3);
  EXPECT_FALSE(called);
  EXPECT_EQ(trace_.Count("http"), 0);
}

TEST_F(HttpTest, ACallbackMaySendTheNextRequest) {
  std::vector<std::string> order;
  // The second request is sent while the first one's callback is still running. Both lambdas refer
  // to the test's own `order`, which lives until both have run; the inner one uses nothing of
  // `first`, which belongs to the outer call.
  Http::Send(HttpRequest("GET", server_.Url("/hello")), [&](const HttpResponse& first) {
    order.push_back("first " + first.text);
    Http::Send(HttpRequest("GET", server_.Url("/missing")),
               [&](const HttpResponse& second) { order.push_back("second " + std::to_string(second.statusCode)); });
  });
  ASSERT_TRUE(FramesUntil([&] { return order.size() == 2; }, 10));
  EXPECT_EQ(order[0], "first hello");
  EXPECT_EQ(order[1], "second 404");
}

}  // namespace
}  // namespace pel::test
