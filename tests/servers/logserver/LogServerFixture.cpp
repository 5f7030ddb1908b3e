/*
 * Starts real log servers, a throwaway PostgreSQL cluster and nginx for the tests, and stops and
 * removes them afterwards. Long-running servers go through StartServer to the one Spawner thread
 * and get their own process group, so a kill on the negative pid reaches their children too; the
 * cluster's tools go through RunCommand, which waits for them. NewStoreLocation yields the string
 * a ServerProcess takes as its database, and for PostgreSQL it relies on a cluster that the first
 * request starts and later ones share. A ServerProcess learns its port from the child's output,
 * while NginxProcess is given one and tries to connect until it answers.
 */
#include "LogServerFixture.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace pel::logserver::test {

namespace fs = std::filesystem;

namespace {

// Finds the program through PATH and waits for it to end. A failed start and a death by signal
// both give -1, so callers need only compare with 0.
int RunCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The cluster tools' chatter stays out of the test output; their errors still show.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Binding to port 0 makes the kernel pick an unused port, and getsockname reads it back. The
// socket is closed before the return, so the number is not reserved.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

namespace {

// mkdtemp replaces the six X characters in place and creates the folder with access for its owner
// only. The caller has to remove it.
std::string TempDir(const char* stem) {
  std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Server processes are started from this one thread, which lives as long as the test program:
// each server is told to die with the thread that made it (PR_SET_PDEATHSIG), so a test program
// that is killed (a time-out), aborts or crashes takes its servers with it. A server left behind
// would also keep the test runner's output pipe open, and the runner would wait for it forever.
class Spawner {
 public:
  // Initialisation of a local static is thread-safe, so two test threads that start servers at the
  // same moment share one Spawner.
  static Spawner& Get() {
    static Spawner* spawner = new Spawner();  // never destroyed: its thread must outlive every server
    return *spawner;
  }
  // Blocks until start has run on the spawner thread. An exception thrown by start travels through
  // the future to this caller and does not end the thread.
  pid_t Spawn(std::function<pid_t()> start) {
    std::packaged_task<pid_t()> task(std::move(start));
    // The future must be taken before the task is moved into the queue.
    std::future<pid_t> pid = task.get_future();
    {
      std::lock_guard lock(mutex_);
      tasks_.push(std::move(task));
    }
    ready_.notify_one();
    return pid.get();
  }

 private:
  Spawner() {
    std::thread([this] { Run(); }).detach();
  }
  [[noreturn]] void Run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      // The predicate covers both a task queued before the wait began and a wake-up without cause.
      ready_.wait(lock, [this] { return !tasks_.empty(); });
      std::packaged_task<pid_t()> task = std::move(tasks_.front());
      tasks_.pop();
      // Unlocked before the task runs, so other threads can queue theirs meanwhile. The tasks
      // themselves still run one after another.
      lock.unlock();
      task();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::queue<std::packaged_task<pid_t()>> tasks_;
};

// Starts argv with stdout on outFd, in a process group of its own (so that stopping it reaches
// anything it starts), dying with the spawner thread. Only async-signal-safe calls between fork
// and exec: the test program has other threads.
pid_t StartServer(char* const* argv, char* const* envp, int outFd) {
  return Spawner::Get().Spawn([=] {
    // Taken before the fork, for the child to compare with. If the parent died before prctl took
    // effect, no death signal would come, and only the changed parent id shows it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(127);  // the parent is already gone
      // The copy on descriptor 1 does not inherit close-on-exec, so it stays open in the server
      // while the original closes at the exec.
      dup2(outFd, 1);
      execve(argv[0], argv, envp);
      _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);  // also here, so the group exists once Spawn returns
    return pid;
  });
}

}  // namespace

// Returns only once the server has named its port. On failure it throws after cleaning up by hand,
// because the destructor does not run for an object whose constructor threw.
ServerProcess::ServerProcess(const std::string& db, std::vector<std::string> extraArgs, const std::string& token) {
  std::vector<std::string> args = {PEL_LOGSERVER_BINARY, "--port", "0", "--db", db};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // A token inherited from the caller's environment is dropped in every case, so the server sees
  // the token argument or, if that is empty, no such variable.
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    if (std::string(*e).rfind("PELMORA_REPORT_TOKEN=", 0) != 0) envText.emplace_back(*e);
  }
  if (!token.empty()) envText.push_back("PELMORA_REPORT_TOKEN=" + token);
  // Built only when envText is complete: adding to envText later could move its strings and leave
  // these pointers dangling.
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile. A stray copy of the
  // write end would hide the end of this server's output.
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = StartServer(argv.data(), envp.data(), out[1]);
  // With the parent's write end closed, read returns 0 as soon as the server exits, so a failed
  // start shows at once and not after 20 seconds.
  close(out[1]);
  if (pid_ <= 0) {
    pid_ = -1;
    close(out[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  // The server names its port on its first line once it is listening.
  const std::string marker = "listening on http://127.0.0.1:";
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  size_t at = std::string::npos;
  // The slash after the port must have arrived too, as a read can end in the middle of the number:
  // "54" now and "321/" next would otherwise give port 54.
  while ((at = text.find(marker)) == std::string::npos || text.find('/', at + marker.size()) == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    // Worked out afresh on each pass, so a server that keeps printing other text cannot stretch
    // the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    char buf[512];
    ssize_t n = 0;
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 || (n = read(out[0], buf, sizeof buf)) <= 0) {
      close(out[0]);
      Stop();
      throw std::runtime_error("the log server did not start: " + text);
    }
    text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  // stoi stops at the first character that is not a digit, so "54321/" gives 54321.
  port_ = std::stoi(text.substr(at + marker.size()));
}

ServerProcess::~ServerProcess() { Stop(); }

// Can be called again: once the process is reaped, pid_ is -1 and the result is -1. A server ended
// by a signal gives 128 plus its number, so a hung one killed with SIGKILL gives 137.
int ServerProcess::Stop() {
  if (pid_ <= 0) return -1;
  // A clean stop first; a server that has not ended after a while is killed, so a hung server
  // fails its test instead of stalling it. The group is killed while the ended server is still
  // unreaped, so its id cannot have passed to another process yet.
  kill(-pid_, SIGTERM);
  // WNOWAIT leaves the ended process unreaped. With WNOHANG, waitid also returns 0 while the
  // server still runs, and the zeroed si_pid tells the two apart. An error counts as ended, so the
  // loop does not run on.
  auto ended = [this] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == pid_;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(-pid_, SIGKILL);  // a hung server, and anything it started
  int status = 0;
  // The SIGKILL does not alter the status of a server that had already ended: a clean exit still
  // reads as 0 here.
  const pid_t reaped = waitpid(pid_, &status, 0);
  pid_ = -1;
  if (reaped < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Each call makes a separate client, so sender threads need not share a connection. TCP_NODELAY
// stops small requests from being held back to fill a packet.
std::unique_ptr<httplib::Client> ServerProcess::Client() const {
  auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
  c->set_connection_timeout(5);
  c->set_read_timeout(20);
  c->set_keep_alive(true);
  c->set_tcp_nodelay(true);
  return c;
}

// The outcome of the first call is remembered, failure included, so later tests do not repeat the
// search and the start.
PostgresCluster* PostgresCluster::Get(std::string& whyNot) {
  static std::unique_ptr<PostgresCluster> cluster;
  static std::string failure;
  static bool tried = false;
  if (tried) {
    whyNot = failure;
    return cluster.get();
  }
  tried = true;
  std::string bin;
  if (fs::exists("/usr/lib/postgresql")) {
    for (const auto& v : fs::directory_iterator("/usr/lib/postgresql")) {
      if (fs::exists(v.path() / "bin" / "initdb") && fs::exists(v.path() / "bin" / "pg_ctl")) {
        // With several versions installed the last one visited is used, and the order of a
        // directory iteration is unspecified.
        bin = (v.path() / "bin").string();
      }
    }
  }
  if (bin.empty()) {
    failure =
        "the PostgreSQL server binaries (initdb, pg_ctl) are not installed; "
        "scripts/setup installs them";
    whyNot = failure;
    return nullptr;
  }
  // make_unique cannot reach the private constructor.
  auto c = std::unique_ptr<PostgresCluster>(new PostgresCluster());
  c->bin_ = bin;
  c->dir_ = TempDir("pelmora-pg");
  c->port_ = FreePort();
  // PostgreSQL refuses to run as root: the cluster then belongs to the postgres user.
  c->asRoot_ = geteuid() == 0;
  const char* fsyncSetting = std::getenv("PEL_PG_FSYNC");
  const bool durable = fsyncSetting && std::string(fsyncSetting) == "on";
  std::vector<std::string> as;
  if (c->asRoot_) {
    const passwd* pg = getpwnam("postgres");
    // The folder was created by root for root alone, so without the change of owner initdb could
    // not write in it.
    if (!pg || chown(c->dir_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
      failure = "running as root and there is no postgres user to own the cluster";
      whyNot = failure;
      return nullptr;
    }
    as = {"runuser", "-u", "postgres", "--"};
  }
  // Puts the runuser prefix, if there is one, before the command. Its "--" ends runuser's own
  // options, so that -D and the rest reach the PostgreSQL tool.
  auto command = [&](std::vector<std::string> args) {
    args.insert(args.begin(), as.begin(), as.end());
    return RunCommand(args);
  };
  // Trust authentication and the user pelmora match the URI built in NewDatabase, which carries no
  // password. The C locale makes sorting independent of the machine's settings.
  const bool made = command({bin + "/initdb", "-D", c->dir_ + "/data", "-A", "trust", "-U", "pelmora", "--no-sync",
                             "-E", "UTF8", "--locale", "C"}) == 0;
  // Another program may take the free port between our look and the cluster's start: then
  // another port is tried.
  bool started = false;
  for (int attempt = 0; made && !started && attempt < 3; ++attempt) {
    if (attempt > 0) c->port_ = FreePort();
    // With -w, pg_ctl waits until the server is ready, so a 0 means it can be used. The -k option
    // puts the Unix socket in the temporary folder, away from any other cluster's.
    started = command({bin + "/pg_ctl", "-D", c->dir_ + "/data", "-o",
                       "-c listen_addresses=127.0.0.1 -p " + std::to_string(c->port_) + " -k " + c->dir_ +
                           " -c fsync=" + std::string(durable ? "on" : "off") +
                           " -c max_connections=200 -c track_wal_io_timing=on",
                       "-l", c->dir_ + "/log", "-w", "-s", "start"}) == 0;
  }
  if (!started) {
    failure = "the throwaway PostgreSQL cluster in " + c->dir_ + " did not start (see " + c->dir_ + "/log)";
    whyNot = failure;
    return nullptr;
  }
  cluster = std::move(c);
  return cluster.get();
}

// Stops the cluster as the same user that started it, since pg_ctl refuses to run as root. An
// immediate stop skips the final checkpoint, which is no loss for data deleted next. The
// error_code form keeps remove_all from throwing out of a destructor.
PostgresCluster::~PostgresCluster() {
  std::vector<std::string> args;
  if (asRoot_) args = {"runuser", "-u", "postgres", "--"};
  args.insert(args.end(), {bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-s", "stop"});
  RunCommand(args);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Connects to the postgres database, which initdb creates, just to issue CREATE DATABASE. The name
// joins the process id and a counter: the third call in process 4242 gives test_4242_3.
std::string PostgresCluster::NewDatabase() {
  const std::string base = "postgresql://pelmora@127.0.0.1:" + std::to_string(port_) + "/";
  const std::string name = "test_" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
  PGconn* conn = PQconnectdb((base + "postgres").c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    // Copied before PQfinish, which frees the connection's message. PQfinish is needed for a
    // failed connection as well.
    const std::string message = PQerrorMessage(conn);
    PQfinish(conn);
    throw std::runtime_error("cannot reach the test cluster: " + message);
  }
  PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  PQclear(r);
  PQfinish(conn);
  if (!ok) throw std::runtime_error("cannot create database " + name);
  return base + name;
}

// An engine name other than "sqlite" is taken as PostgreSQL. For SQLite only a new name is made,
// such as records-1.sqlite on the first call, and whyNot is left alone.
std::string NewStoreLocation(const std::string& engine, std::string& whyNot) {
  if (engine == "sqlite") {
    // One folder per test program run, removed when it ends.
    struct Folder {
      std::string path = TempDir("pelmora-logserver-test");
      ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
      }
    };
    static Folder folder;
    const std::string& dir = folder.path;
    static int files = 0;
    return "sqlite:" + dir + "/records-" + std::to_string(++files) + ".sqlite";
  }
  PostgresCluster* cluster = PostgresCluster::Get(whyNot);
  return cluster ? cluster->NewDatabase() : std::string();
}

// The constructor looks for /usr/sbin/nginx and otherwise assumes /usr/bin/nginx, so call this
// first.
bool NginxProcess::Available(std::string& whyNot) {
  for (const char* p : {"/usr/sbin/nginx", "/usr/bin/nginx"}) {
    if (fs::exists(p)) return true;
  }
  whyNot = "nginx is not installed; scripts/setup installs it";
  return false;
}

std::string NginxProcess::ShippedConfig(const std::vector<int>& upstreamPorts, int listenPort) {
  std::ifstream in(fs::path(PEL_PROJECT_DIR) / "servers" / "logserver" / "nginx" / "logserver.conf");
  std::stringstream text;
  text << in.rdbuf();
  std::string conf = text.str();
  auto replace = [&](const std::string& what, const std::string& with) {
    const size_t at = conf.find(what);
    // A shipped file that is missing or has changed its ports fails the test here, before nginx
    // could run with the wrong addresses.
    if (at == std::string::npos) throw std::runtime_error("the shipped nginx configuration has no " + what);
    conf.replace(at, what.size(), with);
  };
  const char* shipped[] = {"server 127.0.0.1:8318", "server 127.0.0.1:8319", "server 127.0.0.1:8320"};
  for (size_t i = 0; i < 3; ++i) {
    replace(shipped[i], i < upstreamPorts.size() ? "server 127.0.0.1:" + std::to_string(upstreamPorts[i])
                                                 : std::string("server 127.0.0.1:1 down"));
  }
  replace("listen 8317;", "listen 127.0.0.1:" + std::to_string(listenPort) + ";");
  return conf;
}

NginxProcess::NginxProcess(const std::string& httpBlock, int port) : dir_(TempDir("pelmora-nginx")), port_(port) {
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before nginx reads it.
  std::ofstream(dir_ + "/nginx.conf") << "worker_processes 2;\n"
                                      << "pid " << dir_ << "/nginx.pid;\n"
                                      << "error_log " << dir_ << "/error.log warn;\n"
                                      << "events { worker_connections 16384; }\n"
                                      << "worker_rlimit_nofile 40000;\n"
                                      << "http {\n access_log off;\n client_body_temp_path " << dir_ << "/body;\n"
                                      << " proxy_temp_path " << dir_ << "/proxy;\n"
                                      << httpBlock << "\n}\n";
  // Workers run as nobody when nginx starts as root: they only read what is already open.
  chmod(dir_.c_str(), 0755);
  // "daemon off;" keeps nginx as the direct child. Otherwise it would fork into the background,
  // and pid_ would name a process that had already exited.
  std::vector<std::string> args = {fs::exists("/usr/sbin/nginx") ? "/usr/sbin/nginx" : "/usr/bin/nginx",
                                   "-p",
                                   dir_,
                                   "-c",
                                   dir_ + "/nginx.conf",
                                   "-g",
                                   "daemon off;"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_ = StartServer(argv.data(), environ, devnull);
  close(devnull);
  // Ready once its port takes connections.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Each try needs a new socket, because the state of one whose connect failed is unspecified.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    const bool up = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    if (up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream log(dir_ + "/error.log");
  std::stringstream text;
  text << log.rdbuf();
  throw std::runtime_error("nginx did not start: " + text.str());
}

// Kills the master and its workers at once, as nothing of theirs is kept, and reaps the master
// before the folder goes.
NginxProcess::~NginxProcess() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// The names go into the path unescaped, so they must already suit a URL. The result is empty when
// no answer came, so test it before reading the status.
httplib::Result Send(httplib::Client& client, const WireRecord& r, const std::string& project) {
  httplib::Headers headers;
  if (!r.recordId.empty()) headers.emplace("X-Record-Id", r.recordId);
  return client.Post(("/log/" + project + "/" + r.name + "/" + r.uuid).c_str(), headers, r.body, "application/json");
}

// Each half is padded to 16 digits: HexId(0xc0de, 1) gives 000000000000c0de0000000000000001. The
// 32 digits and the closing null fit in the 40 bytes.
std::string HexId(uint64_t high, uint64_t low) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return buf;
}

}  // namespace pel::logserver::test
