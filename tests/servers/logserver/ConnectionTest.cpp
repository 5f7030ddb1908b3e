// How the server treats connections: slow, silent, many from one address, several requests on
// one; through raw sockets, so the client does exactly what the case says.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "LogServerFixture.h"
#include "servers/logserver/RecordStore.h"

namespace pel::logserver::test {
namespace {

using namespace std::chrono_literals;

// A TCP connection to the server from a chosen loopback address.
class Socket {
 public:
  Socket(int port, const char* from = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& o) noexcept : fd_(o.fd_), connected_(o.connected_) { o.fd_ = -1; }

  bool connected() const { return connected_; }
  bool Send(const std::string& text) {
    return send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
  }
  // Everything the server sends until it closes the connection or `wait` passes in silence.
  std::string Receive(std::chrono::milliseconds wait, bool* closed = nullptr) {
    std::string out;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        return out;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    if (closed) *closed = false;
    return out;
  }
  // Reads until `count` answers have come whole (each ends with its one-line body).
  std::string ReceiveAnswers(int count, std::chrono::milliseconds wait) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
      size_t seen = 0, at = 0;
      while ((at = out.find("HTTP/1.1 ", at)) != std::string::npos) ++seen, ++at;
      if (static_cast<int>(seen) >= count && !out.empty() && out.back() == '\n') break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string RecordRequest(const std::string& recordId, bool close = false) {
  const std::string body = R"({"playTime":4})";
  return "POST /log/pelmora/playTime/" + HexId(0x50c, 1) +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nX-Record-Id: " + recordId +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + (close ? "Connection: close\r\n" : "") +
         "\r\n" + body;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Connections, SeveralRequestsTravelOnOneKeptConnection) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db);
  Socket s(server.port());
  ASSERT_TRUE(s.connected());
  // One after another, then three sent at once before any answer.
  ASSERT_TRUE(s.Send(RecordRequest(HexId(1, 1))));
  EXPECT_EQ(Count(s.ReceiveAnswers(1, 5s), "HTTP/1.1 201"), 1u);
  ASSERT_TRUE(s.Send(RecordRequest(HexId(1, 2)) + RecordRequest(HexId(1, 3)) + RecordRequest(HexId(1, 2))));
  const std::string answers = s.ReceiveAnswers(3, 5s);
  EXPECT_EQ(Count(answers, "HTTP/1.1 201"), 2u) << answers;
  EXPECT_EQ(Count(answers, "HTTP/1.1 200"), 1u) << answers;  // the repeated id
  // A request asking to close is answered, then the connection ends.
  ASSERT_TRUE(s.Send(RecordRequest(HexId(1, 4), /*close=*/true)));
  bool closed = false;
  const std::string last = s.Receive(5s, &closed);
  EXPECT_EQ(Count(last, "HTTP/1.1 201"), 1u) << last;
  EXPECT_TRUE(closed);
  EXPECT_EQ(OpenRecordStore(db)->Count("pelmora"), 4);
}

TEST(Connections, SlowAndSilentConnectionsAreCutAndDelayNobody) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db, {"--read-timeout", "1", "--idle-timeout", "2"});
  // 300 connections from 30 addresses, each sending a request a byte at a time.
  std::vector<Socket> slow;
  for (int i = 0; i < 300; ++i) {
    const std::string from = "127.0.1." + std::to_string(1 + i % 30);
    slow.emplace_back(server.port(), from.c_str());
    ASSERT_TRUE(slow.back().connected());
    ASSERT_TRUE(slow.back().Send("P"));
  }
  // Meanwhile a player's records go in and are answered, on a connection of its own.
  auto client = server.Client();
  for (int i = 0; i < 5; ++i) {
    auto res = Send(*client, {"playTime", HexId(2, 2), R"({"playTime":1})", HexId(2, static_cast<uint64_t>(i))});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
  }
  // A request that has not arrived whole within the read time is cut off without an answer...
  std::this_thread::sleep_for(1500ms);
  for (auto& s : slow) s.Send("O");  // those the server closed may refuse this
  int cut = 0;
  for (auto& s : slow) {
    bool closed = false;
    const std::string got = s.Receive(2s, &closed);
    cut += closed && got.empty();
  }
  EXPECT_EQ(cut, 300);
  // ...and a kept connection left silent past the idle time is closed too.
  Socket idle(server.port());
  ASSERT_TRUE(idle.Send(RecordRequest(HexId(3, 1))));
  EXPECT_EQ(Count(idle.ReceiveAnswers(1, 5s), "HTTP/1.1 201"), 1u);
  bool closed = false;
  idle.Receive(5s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(OpenRecordStore(db)->Count("pelmora"), 6);
}

TEST(Connections, OneAddressMayHoldOnlySoManyConnections) {
  PEL_STORE_OR_SKIP(db, "sqlite");
  ServerProcess server(db, {"--per-address", "3"});
  std::vector<Socket> held;
  for (int i = 0; i < 3; ++i) {
    held.emplace_back(server.port(), "127.0.2.1");
    ASSERT_TRUE(held.back().Send(RecordRequest(HexId(4, static_cast<uint64_t>(i)))));
    EXPECT_EQ(Count(held.back().ReceiveAnswers(1, 5s), "HTTP/1.1 201"), 1u);
  }
  // The fourth from that address is closed unanswered; another address is served.
  Socket fourth(server.port(), "127.0.2.1");
  fourth.Send(RecordRequest(HexId(4, 9)));
  bool closed = false;
  EXPECT_EQ(fourth.Receive(5s, &closed), "");
  EXPECT_TRUE(closed);
  Socket other(server.port(), "127.0.2.2");
  ASSERT_TRUE(other.Send(RecordRequest(HexId(4, 10))));
  EXPECT_EQ(Count(other.ReceiveAnswers(1, 5s), "HTTP/1.1 201"), 1u);
  // A connection that ends gives its place back.
  held.pop_back();
  std::string answers;
  for (int attempt = 0; attempt < 50 && Count(answers, "HTTP/1.1 201") == 0; ++attempt) {
    std::this_thread::sleep_for(20ms);
    Socket again(server.port(), "127.0.2.1");
    again.Send(RecordRequest(HexId(4, 11)));
    answers = again.ReceiveAnswers(1, 2s);
  }
  EXPECT_EQ(Count(answers, "HTTP/1.1 201"), 1u);
  EXPECT_EQ(OpenRecordStore(db)->Count("pelmora"), 5);
}

}  // namespace
}  // namespace pel::logserver::test
