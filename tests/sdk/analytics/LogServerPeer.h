#pragma once
// A real HTTP peer on 127.0.0.1 standing in for the maker's log server: it keeps every request
// to /log/... in arrival order and answers with the status its policy gives (200 by default).
// Like the real server it stores a record once per record id: a repeated id is answered 200
// and not stored again. A policy may answer a redirect (with its Location) or take its time.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/LoopbackServer.h"

namespace pel::test {

struct ReceivedRecord {
  std::string project, name, uuid;
  std::string body;
  std::string recordId;
  std::string contentType;
};

// What the peer answers to one request.
struct PeerAnswer {
  PeerAnswer(int status = 200, std::string location = {}, int delayMs = 0)  // NOLINT: an int is a status
      : status(status), location(std::move(location)), delayMs(delayMs) {}
  int status;
  std::string location;  // sent as Location when not empty
  int delayMs;           // how long the answer takes
};

class LogServerPeer {
 public:
  using Policy = std::function<PeerAnswer(const ReceivedRecord&)>;

  LogServerPeer() = default;
  ~LogServerPeer() { Stop(); }

  // Serves on a free port, or on port when it is given; true once running.
  bool Start(int port = 0) {
    server_ = std::make_unique<LoopbackServer>();
    // Without it a small answer waits on the client's delayed acknowledgement (tens of ms).
    (*server_)->set_tcp_nodelay(true);
    (*server_)->Post(R"(/log/([^/]+)/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      ReceivedRecord r{req.matches[1],
                       req.matches[2],
                       req.matches[3],
                       req.body,
                       req.get_header_value("X-Record-Id"),
                       req.get_header_value("Content-Type")};
      PeerAnswer answer;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++requests_;
        mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
        if (policy_) answer = policy_(r);
      }
      if (answer.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
      std::lock_guard<std::mutex> lock(mutex_);
      --atOnce_;
      res.status = answer.status;
      if (!answer.location.empty()) res.set_header("Location", answer.location);
      if (answer.status >= 200 && answer.status < 300 && seen_.insert(r.recordId).second) stored_.push_back(r);
      res.set_content(answer.status < 300 ? "stored" : "refused", "text/plain");
    });
    return server_->Start(port);
  }
  void Stop() {
    if (server_) server_->Stop();
  }
  int port() const { return server_ ? server_->port() : 0; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port()); }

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
  // The most requests it was answering at one moment.
  int MostAtOnce() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mostAtOnce_;
  }

 private:
  std::unique_ptr<LoopbackServer> server_;  // made anew at each Start, so a port can be served again
  mutable std::mutex mutex_;
  Policy policy_;
  std::vector<ReceivedRecord> stored_;
  std::set<std::string> seen_;
  int requests_ = 0;
  int atOnce_ = 0;
  int mostAtOnce_ = 0;
};

}  // namespace pel::test
