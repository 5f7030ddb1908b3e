/*
 * Serves HTTP/1 with one accept loop and a set of I/O contexts, each run by one thread. An
 * accepted connection becomes a Session that goes through waiting, header, body, handler and
 * write, and starts again while keep-alive holds. The handler gets an HttpExchange and may answer
 * at once or later from another thread; Done posts the answer back to the connection's own
 * context. The answering count spans from a request read to its answer written, and the shutdown
 * in Run waits on it. Bind must come before Run, which blocks until Stop.
 */
#include "servers/logserver/HttpServer.h"

#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace pel::logserver {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::string_view View(beast::string_view v) { return std::string_view(v.data(), v.size()); }

// Header names compare without regard to case. The sizes are checked first because strncasecmp is
// bounded by a's length alone and the views need not end in a null.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool HttpRequest::HasHeader(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) return true;
  }
  return false;
}

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (SameName(n, name)) return v;
  }
  return {};
}

std::optional<std::string> HttpRequest::Param(std::string_view name) const {
  for (const auto& [n, v] : params) {
    if (n == name) return v;
  }
  return std::nullopt;
}

void HttpResponse::SetHeader(std::string name, std::string value) {
  for (auto& [n, v] : headers) {
    if (SameName(n, name)) {
      v = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
}

void HttpResponse::Set(int code, std::string text, std::string type) {
  status = code;
  body = std::move(text);
  contentType = std::move(type);
}

// The callback is moved out before it runs, so the exchange's hold on the connection ends with
// this call. The check for an empty callback lets OnBody's catch block call Done after a handler
// that had already answered.
void HttpExchange::Done() {
  auto done = std::move(done_);
  if (done) done(*this);
}

// A percent sign without two hex digits after it is kept as text, so malformed input is not an
// error: "%41+%4" becomes "A %4" when plusIsSpace is set.
std::string UrlDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size()) {
      const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += plusIsSpace && c == '+' ? ' ' : c;
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('&', pos);
    if (end == std::string_view::npos) end = text.size();
    // The text is cut at & and = before decoding, so an escaped %26 or %3D stays inside its value.
    // "a=1&&b=2=3&c" gives a with 1, b with 2=3 and c with an empty value.
    const std::string_view part = text.substr(pos, end - pos);
    if (!part.empty()) {
      const size_t eq = part.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(UrlDecode(part, true), std::string());
      } else {
        out.emplace_back(UrlDecode(part.substr(0, eq), true), UrlDecode(part.substr(eq + 1), true));
      }
    }
    pos = end + 1;
  }
  return out;
}

struct HttpServer::Impl {
  HttpSettings settings;
  HttpHandler handler;

  // Declared before the I/O context: sessions it still holds when it goes give their address
  // back here.
  std::mutex addressMutex;
  std::unordered_map<std::string, int> perAddress;
  std::atomic<int64_t> open{0};
  std::atomic<int64_t> answering{0};  // requests read and not yet answered
  std::atomic<bool> stopping{false};
  std::mutex stopMutex;
  std::condition_variable stopped;
  bool running = false;
  bool stopRequested = false;

  // One I/O context per thread, each run by that thread alone: a connection lives on one of them
  // from accept to close, so its steps need no strand, and a request read, handed to the store
  // and answered wakes no other I/O thread.
  std::vector<std::unique_ptr<net::io_context>> contexts;
  size_t nextContext = 0;
  tcp::acceptor acceptor;
  std::unique_ptr<net::thread_pool> workers;

  static std::vector<std::unique_ptr<net::io_context>> MakeContexts(int n) {
    std::vector<std::unique_ptr<net::io_context>> out;
    for (int i = 0; i < n; ++i) out.push_back(std::make_unique<net::io_context>(1));
    return out;
  }

  // A count of zero or less still gives one I/O thread and one worker, so contexts.front() exists
  // for the acceptor. Members initialise in declaration order, so settings must stay declared
  // above those sized from it.
  Impl(HttpSettings s, HttpHandler h)
      : settings(std::move(s)),
        handler(std::move(h)),
        contexts(MakeContexts(std::max(1, settings.ioThreads))),
        acceptor(*contexts.front()),
        workers(std::make_unique<net::thread_pool>(static_cast<size_t>(std::max(1, settings.workers)))) {}

  bool Trusted(const std::string& address) const {
    return std::find(settings.trustedProxies.begin(), settings.trustedProxies.end(), address) !=
           settings.trustedProxies.end();
  }

  // Takes a place for one connection; each true must be matched by one Leave with the same
  // address, which ~Session does. Listed proxies count in open but are not limited, since many
  // clients can share a proxy's address.
  bool Admit(const std::string& address) {
    if (Trusted(address)) {
      ++open;
      return true;
    }
    std::lock_guard lock(addressMutex);
    int& count = perAddress[address];
    if (count >= settings.maxConnectionsPerAddress) {
      // With a limit of 0 the lookup above has just made an empty entry; it is erased so that
      // refused addresses do not pile up in the map.
      if (count == 0) perAddress.erase(address);
      return false;
    }
    ++count;
    ++open;
    return true;
  }

  void Leave(const std::string& address) {
    if (Trusted(address)) {
      --open;
      return;
    }
    std::lock_guard lock(addressMutex);
    const auto it = perAddress.find(address);
    if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
    --open;
  }

  void Accept();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(HttpServer::Impl& server, tcp::socket socket, std::string address)
      : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
  // Runs when the last pending step lets go of its shared_ptr: each asynchronous call captures
  // self, and Close starts no new one.
  ~Session() { server_.Leave(address_); }

  void Start() { WaitForRequest(); }

 private:
  using Ms = std::chrono::milliseconds;

  // A keep-alive connection waits for its next request's first byte for the idle time; from
  // then on the whole request must come within the read time.
  void WaitForRequest() {
    if (server_.stopping) return Close();
    // A client may send its next request early, and the last read may have taken some of it. Those
    // bytes are parsed at once, since waiting for more could sit out the idle time.
    if (buffer_.size() > 0) return ReadHeader();
    stream_.expires_after(Ms(server_.settings.idleTimeoutMs));
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
      if (ec) return self->Close();
      self->buffer_.commit(n);
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    // A parser takes a single message, so each request gets a new one. The timer set here also
    // covers ReadBody, which must not restart it.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(server_.settings.maxHeaderBytes));
    parser_->body_limit(server_.settings.maxBodyBytes);
    stream_.expires_after(Ms(server_.settings.readTimeoutMs));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHeader(ec); });
  }

  void OnHeader(beast::error_code ec) {
    if (ec) return Failed(ec);
    const auto length = parser_->content_length();
    // A declared length over the limit is refused before the body, and before a waiting client is
    // told to go on. A chunked body declares none and meets body_limit while it is read.
    if (length && *length > server_.settings.maxBodyBytes) return Failed(http::error::body_limit);
    const auto& req = parser_->get();
    if (SameName(View(req[http::field::expect]), "100-continue")) {
      // The client may hold its body back until this interim answer, so ReadBody starts after the
      // write. The lambda keeps cont alive, which async_write takes by reference.
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
      http::async_write(stream_, *cont, [self = shared_from_this(), cont](beast::error_code wec, size_t) {
        if (wec) return self->Close();
        self->ReadBody();
      });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->OnBody(ec); });
  }

  void OnBody(beast::error_code ec) {
    if (ec) return Failed(ec);
    stream_.expires_never();
    auto msg = parser_->release();
    parser_.reset();
    auto exchange = std::make_shared<HttpExchange>();
    HttpRequest* req = &exchange->request;
    req->method = std::string(msg.method_string());
    const std::string_view target = View(msg.target());
    const size_t q = target.find('?');
    // Without a ? the position is npos and substr takes the whole target. The path stays
    // percent-encoded, while ParseQuery decodes the parameters.
    req->path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req->params = ParseQuery(target.substr(q + 1));
    for (const auto& field : msg)
      req->headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    req->body = std::move(msg.body());
    req->remoteAddress = address_;
    // X-Real-IP counts only from a listed proxy, as any client could send it. address_ keeps the
    // peer's own address, so Leave gives back the entry that Admit counted.
    if (server_.Trusted(address_)) {
      if (const std::string real = req->Header("X-Real-IP"); !real.empty()) req->remoteAddress = real;
    }
    const bool keepAlive = msg.keep_alive();
    const unsigned version = msg.version();
    ++server_.answering;
    // The answer goes back through this connection's I/O context, whichever thread has it. The
    // connection goes along with it, so the thread that answered (a store's writer, which may
    // outlive this server) never holds the connection's last reference.
    exchange->done_ = [self = shared_from_this(), keepAlive, version](HttpExchange& ex) mutable {
      auto res = std::make_shared<HttpResponse>(std::move(ex.response));
      const auto executor = self->stream_.get_executor();
      net::post(executor, [self = std::move(self), res, keepAlive, version] {
        // Stopping is looked at when the answer is written, so a request read before the stop gets
        // its answer and then the connection closes.
        self->Write(*res, keepAlive && !self->server_.stopping, version, false);
      });
    };
    try {
      server_.handler(exchange);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pelmora-logserver: request failed: %s\n", e.what());
      exchange->response = HttpResponse();
      exchange->response.Set(500, "internal error\n", "text/plain; charset=utf-8");
      exchange->Done();
    }
  }

  // Reads that end without a request: a closed or silent connection is let go; a request the
  // server cannot take is answered once, then the connection is closed.
  void Failed(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      return Refuse("body larger than " + std::to_string(server_.settings.maxBodyBytes) + " bytes");
    }
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted || ec == net::error::broken_pipe ||
        ec.category() == net::error::get_system_category()) {
      return Close();
    }
    Refuse("request refused");
  }

  void Refuse(const std::string& reason) {
    // Write takes one off answering for each answer, so a refusal must add one first. The 11
    // passed below is HTTP/1.1, used because the request's own version may not have been read.
    ++server_.answering;
    HttpResponse res;
    res.Set(400, reason + "\n", "text/plain; charset=utf-8");
    Write(res, false, 11, true);
  }

  template <class Message>
  void Fill(Message& m, const HttpResponse& res, bool keepAlive) {
    m.set(http::field::server, "pelmora-logserver");
    m.set(http::field::content_type, res.contentType);
    for (const auto& [name, value] : res.headers) m.set(name, value);
    m.keep_alive(keepAlive);
  }

  void Write(HttpResponse& res, bool keepAlive, unsigned version, bool refused) {
    const auto status = static_cast<http::status>(res.status);
    if (res.file) {
      auto m = std::make_shared<http::response<http::file_body>>(status, version);
      Fill(*m, res, keepAlive);
      beast::error_code ec;
      beast::file_posix file;
      // The duplicate descriptor belongs to the message, so the FILE can be closed right away and
      // the response keeps no pointer to it.
      file.native_handle(::dup(fileno(res.file)));
      std::fclose(res.file);
      res.file = nullptr;
      m->body().reset(std::move(file), ec);
      m->prepare_payload();
      auto sr = std::make_shared<http::response_serializer<http::file_body>>(*m);
      WriteFilePiece(m, sr, keepAlive);
      return;
    }
    auto m = std::make_shared<http::response<http::string_body>>(status, version);
    Fill(*m, res, keepAlive);
    m->body() = std::move(res.body);
    m->prepare_payload();
    stream_.expires_after(Ms(server_.settings.writeTimeoutMs));
    http::async_write(stream_, *m, [self = shared_from_this(), m, keepAlive, refused](beast::error_code ec, size_t) {
      --self->server_.answering;
      if (ec) return self->Close();
      if (refused) return self->Linger();
      if (!keepAlive) return self->Close();
      self->WaitForRequest();
    });
  }

  // A large answer leaves a piece at a time, each piece given the write time, so a slow but
  // live reader gets all of it and a reader that stopped is let go.
  void WriteFilePiece(std::shared_ptr<http::response<http::file_body>> m,
                      std::shared_ptr<http::response_serializer<http::file_body>> sr, bool keepAlive) {
    stream_.expires_after(Ms(server_.settings.writeTimeoutMs));
    // The serializer refers to the message, so both travel in each lambda until the last piece.
    // Whether the write fails or finishes, answering goes down once.
    http::async_write_some(stream_, *sr, [self = shared_from_this(), m, sr, keepAlive](beast::error_code ec, size_t) {
      if (ec) {
        --self->server_.answering;
        return self->Close();
      }
      if (!sr->is_done()) return self->WriteFilePiece(m, sr, keepAlive);
      --self->server_.answering;
      if (!keepAlive) return self->Close();
      self->WaitForRequest();
    });
  }

  // After refusing a request whose body is still coming, the connection is half closed and
  // drained for a moment: closing it with unread bytes would reset it, and the client could
  // lose the answer.
  void Linger() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(Ms(2000));
    buffer_.consume(buffer_.size());
    stream_.async_read_some(buffer_.prepare(16384), [self = shared_from_this()](beast::error_code rec, size_t) {
      if (rec) return self->Close();
      self->buffer_.consume(self->buffer_.size());
      self->Linger();
    });
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  HttpServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::string address_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

void HttpServer::Impl::Accept() {
  // Contexts take turns: with three, connections go to 0, 1, 2, then 0 again. The handler runs on
  // the acceptor's context, the first, so nextContext needs no lock.
  net::io_context& home = *contexts[nextContext++ % contexts.size()];
  acceptor.async_accept(home, [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
    if (!ec) {
      beast::error_code e2;
      const auto remote = socket.remote_endpoint(e2);
      if (!e2) {
        std::string address = remote.address().to_string();
        if (Admit(address)) {
          socket.set_option(tcp::no_delay(true), e2);
          std::make_shared<Session>(*this, std::move(socket), std::move(address))->Start();
        } else {
          socket.close(e2);
        }
      }
    } else if (ec == net::error::no_descriptors) {
      // Out of file descriptors: wait a moment rather than spin on the same failure.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Accept();
  });
}

HttpServer::HttpServer(HttpSettings settings, HttpHandler handler)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(handler))) {}

// Queued work is waited for while impl_ still lives, because it may post answers to the contexts.
// Run must have returned before the members are destroyed.
HttpServer::~HttpServer() {
  Stop();
  impl_->workers->join();
}

// The host must be a numeric address. Port 0 lets the system choose, and the return value is the
// port really bound.
int HttpServer::Bind() {
  auto& s = impl_->settings;
  try {
    const tcp::endpoint endpoint(net::ip::make_address(s.host), static_cast<unsigned short>(s.port));
    impl_->acceptor.open(endpoint.protocol());
    impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    impl_->acceptor.bind(endpoint);
    impl_->acceptor.listen(net::socket_base::max_listen_connections);
    return impl_->acceptor.local_endpoint().port();
  } catch (const std::exception& e) {
    throw std::runtime_error("cannot listen on " + s.host + ":" + std::to_string(s.port) + ": " + e.what());
  }
}

void HttpServer::Run() {
  Impl& m = *impl_;
  {
    std::lock_guard lock(m.stopMutex);
    // A Stop that came before Run is honoured here, before anything is accepted.
    if (m.stopRequested) return;
    m.running = true;
  }
  // An io_context's run returns when it has no work, and a context may have no connection yet; the
  // guards keep the threads serving until shutdown.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> guards;
  for (auto& c : m.contexts) guards.push_back(net::make_work_guard(*c));
  m.Accept();
  std::vector<std::thread> threads;
  // An exception out of one connection's step ends that step only; the thread serves on.
  auto serve = [](net::io_context& ioc) {
    for (;;) {
      try {
        ioc.run();
        return;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "pelmora-logserver: connection failed: %s\n", e.what());
      }
    }
  };
  for (size_t i = 1; i < m.contexts.size(); ++i) threads.emplace_back(serve, std::ref(*m.contexts[i]));
  std::thread stopper([&m, &guards] {
    std::unique_lock lock(m.stopMutex);
    m.stopped.wait(lock, [&m] { return m.stopRequested; });
    lock.unlock();
    // No new connections and no new requests; what has been read is still answered.
    m.stopping = true;
    // The acceptor is used on the first context's thread, so its close is posted there rather than
    // done from this one.
    net::post(*m.contexts.front(), [&m] {
      beast::error_code ec;
      m.acceptor.close(ec);
    });
    // Answers get up to ten seconds; after that the contexts stop with whatever is still open.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m.answering > 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& g : guards) g.reset();
    for (auto& c : m.contexts) c->stop();
  });
  serve(*m.contexts.front());
  for (auto& t : threads) t.join();
  stopper.join();
}

void HttpServer::Stop() {
  std::lock_guard lock(impl_->stopMutex);
  // The flag is set under the lock the stopper waits with, so a Stop between its check and its
  // sleep is not lost. Returns without waiting for Run to end.
  impl_->stopRequested = true;
  impl_->stopped.notify_all();
}

int64_t HttpServer::OpenConnections() const { return impl_->open; }

void YieldToIngestion() {
  // Records are answered from the I/O and writer threads; a report or export is one person
  // waiting a moment longer. Niced, the workers take the CPU only when those have had theirs.
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  // On Linux a thread id here lowers that thread alone, and the thread_local flag makes it one
  // call per worker.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
}

// Returns at once, and work may run after the handler has ended, so it must keep the exchange
// alive itself, call Done, and catch its own exceptions: the catch in OnBody does not reach it.
void HttpServer::Offload(std::function<void()> work) {
  net::post(*impl_->workers, [work = std::move(work)] {
    YieldToIngestion();
    work();
  });
}

}  // namespace pel::logserver
