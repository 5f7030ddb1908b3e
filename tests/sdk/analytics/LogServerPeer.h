#pragma once
// A real HTTP peer on 127.0.0.1 standing in for the maker's log server: it keeps every request
// to /log/... in arrival order and answers with the status its policy gives (200 by default).
// Like the real server it stores a record once per record id: a repeated id is answered 200
// and not stored again.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pel::test {

struct ReceivedRecord {
  std::string project, name, uuid;
  std::string body;
  std::string recordId;
  std::string contentType;
};

class LogServerPeer {
 public:
  using Policy = std::function<int(const ReceivedRecord&)>;

  LogServerPeer() = default;
  ~LogServerPeer() { Stop(); }

  // Serves on a free port, or on port when it is given; true once running.
  bool Start(int port = 0) {
    server_ = std::make_unique<httplib::Server>();
    server_->Post(R"(/log/([^/]+)/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      ReceivedRecord r{req.matches[1],
                       req.matches[2],
                       req.matches[3],
                       req.body,
                       req.get_header_value("X-Record-Id"),
                       req.get_header_value("Content-Type")};
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_;
      const int status = policy_ ? policy_(r) : 200;
      res.status = status;
      if (status >= 200 && status < 300 && seen_.insert(r.recordId).second) stored_.push_back(r);
      res.set_content(status < 300 ? "stored" : "refused", "text/plain");
    });
    if (port > 0) {
      if (!server_->bind_to_port("127.0.0.1", port)) return false;
      port_ = port;
    } else {
      port_ = server_->bind_to_any_port("127.0.0.1");
      if (port_ <= 0) return false;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server_->is_running();
  }
  void Stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
  }
  int port() const { return port_; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

  void SetPolicy(Policy p) {
    std::lock_guard<std::mutex> lock(mutex_);
    policy_ = std::move(p);
  }
  // The records stored, in arrival order.
  std::vector<ReceivedRecord> Stored() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stored_;
  }
  // Every request answered, stored or not.
  int Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  Policy policy_;
  std::vector<ReceivedRecord> stored_;
  std::set<std::string> seen_;
  int requests_ = 0;
};

// A port nothing listens on: bound once to learn a free number, then closed.
inline int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace pel::test
