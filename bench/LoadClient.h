#pragma once

// An event-driven HTTP load client for the log server's benchmarks: thousands of keep-alive
// connections on a couple of threads, each sending its requests on a schedule (open loop: a
// late answer does not push the schedule back, its lateness counts in the latency) or, with no
// rate, the next as soon as the last is answered (closed loop). A connection that fails is
// opened again and its unanswered request sent again, as the game's client does; the record
// id in it keeps the server from storing it twice.

#include <sys/resource.h>

#include <utility>  // before Asio, whose coroutine support needs it under C++20

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pel::bench {

struct LoadSettings {
  int port = 0;
  // Connections take their source address in turn from these (loopback addresses), so that
  // per-address limits see many clients.
  std::vector<std::string> sourceAddresses = {"127.0.0.1"};
  int connections = 1;
  double perSecond = 0;  // requests a second per connection; 0: closed loop
  double seconds = 1;
  // Connections open over this long at the start, as players arriving, not all in one instant.
  double rampSeconds = 1;
  int ioThreads = 2;
  // The whole request for connection c's n-th record.
  std::function<std::string(int c, uint64_t n)> request;
};

struct LoadResult {
  uint64_t sent = 0;      // distinct requests (a resend after a failure counts once)
  uint64_t answered = 0;  // distinct requests that got an answer
  uint64_t resends = 0;
  uint64_t connectFailures = 0;
  std::map<int, uint64_t> statuses;
  std::vector<float> latenciesMs;  // from each request's scheduled time to its answer
  double seconds = 0;

  double Percentile(double p) const {
    if (latenciesMs.empty()) return 0;
    std::vector<float> v = latenciesMs;
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(at), v.end());
    return v[at];
  }
};

// Raises the descriptor limit as far as allowed: each connection is one.
inline void RaiseFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
}

namespace load_detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Shared {
  const LoadSettings& settings;
  Clock::time_point start, end;
  std::mutex mutex;
  LoadResult result;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(net::io_context& ioc, Shared& shared, int index)
      : shared_(shared), index_(index), socket_(net::make_strand(ioc)), timer_(socket_.get_executor()) {}

  void Start(Clock::time_point first) {
    next_ = first;
    Schedule();
  }

 private:
  void Schedule() {
    if (next_ >= shared_.end) return Finish();
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](beast::error_code) { self->Send(false); });
  }

  void Send(bool again) {
    if (!again) {
      due_ = shared_.settings.perSecond > 0 ? next_ : Clock::now();
      text_ = shared_.settings.request(index_, seq_);
      ++sent_;
    } else {
      ++resends_;
    }
    if (!socket_.is_open()) return Connect();
    Write();
  }

  void Connect() {
    beast::error_code ec;
    socket_.open(tcp::v4(), ec);
    const auto& from = shared_.settings.sourceAddresses;
    socket_.bind(tcp::endpoint(net::ip::make_address(from[static_cast<size_t>(index_) % from.size()]), 0), ec);
    socket_.set_option(tcp::no_delay(true), ec);
    socket_.async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"),
                                        static_cast<unsigned short>(shared_.settings.port)),
                          [self = shared_from_this()](beast::error_code cec) {
                            if (cec) {
                              ++self->connectFailures_;
                              return self->Retry();
                            }
                            self->Write();
                          });
  }

  void Write() {
    net::async_write(socket_, net::buffer(text_), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Retry();
      self->Read();
    });
  }

  void Read() {
    parser_.emplace();
    http::async_read(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Retry();
      self->Answered();
    });
  }

  void Answered() {
    const int status = static_cast<int>(parser_->get().result_int());
    const bool keep = parser_->get().keep_alive();
    latencies_.push_back(std::chrono::duration<float, std::milli>(Clock::now() - due_).count());
    ++answered_;
    ++statuses_[status];
    if (!keep) {
      beast::error_code ec;
      socket_.close(ec);
    }
    ++seq_;
    next_ = shared_.settings.perSecond > 0
                ? next_ + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(1.0 / shared_.settings.perSecond))
                : Clock::now();
    Schedule();
  }

  // The connection broke or never came: open it again after a moment and send the same
  // request again.
  void Retry() {
    beast::error_code ec;
    socket_.close(ec);
    buffer_.consume(buffer_.size());
    if (Clock::now() > shared_.end + std::chrono::seconds(30)) return Finish();
    timer_.expires_after(std::chrono::milliseconds(50));
    timer_.async_wait([self = shared_from_this()](beast::error_code) { self->Send(true); });
  }

  void Finish() {
    beast::error_code ec;
    socket_.close(ec);
    std::lock_guard lock(shared_.mutex);
    auto& r = shared_.result;
    r.sent += sent_;
    r.answered += answered_;
    r.resends += resends_;
    r.connectFailures += connectFailures_;
    for (const auto& [status, count] : statuses_) r.statuses[status] += count;
    r.latenciesMs.insert(r.latenciesMs.end(), latencies_.begin(), latencies_.end());
  }

  Shared& shared_;
  int index_;
  tcp::socket socket_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  std::string text_;
  Clock::time_point next_, due_;
  uint64_t seq_ = 0, sent_ = 0, answered_ = 0, resends_ = 0, connectFailures_ = 0;
  std::map<int, uint64_t> statuses_;
  std::vector<float> latencies_;
};

}  // namespace load_detail

inline LoadResult RunLoad(const LoadSettings& settings) {
  using namespace load_detail;
  RaiseFileLimit();
  net::io_context ioc(settings.ioThreads);
  Shared shared{settings, {}, {}, {}, {}};
  shared.start = Clock::now() + std::chrono::milliseconds(100);
  shared.end = shared.start + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(settings.rampSeconds + settings.seconds));
  for (int c = 0; c < settings.connections; ++c) {
    const double offset = settings.rampSeconds * static_cast<double>(c) / std::max(1, settings.connections);
    std::make_shared<Connection>(ioc, shared, c)
        ->Start(shared.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(offset)));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < settings.ioThreads; ++i) threads.emplace_back([&ioc] { ioc.run(); });
  for (auto& t : threads) t.join();
  shared.result.seconds = std::chrono::duration<double>(Clock::now() - shared.start).count();
  return std::move(shared.result);
}

}  // namespace pel::bench
