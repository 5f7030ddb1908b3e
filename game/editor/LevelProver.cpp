#include "game/editor/LevelProver.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/FileWrite.h"
#include "game/editor/LevelFile.h"
#include "game/editor/UserLevels.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The autoplay's timing, in 60 Hz frames, as the level check has it.
constexpr int kFirstStep = 40;
constexpr int kAfterDraw = 72;
constexpr int kAfterTap = 12;
constexpr int kEndMargin = 8 * 60;

using Stroke = std::vector<LevelPoint>;
struct Action {
  SolutionStep::Kind kind;
  Stroke points;  // a tap is one point
  float seconds = 0;
};

using Ops = std::vector<LevelProver::Op>;

std::string Op(Ops& ops, int frame, const char* op, float x, float y) {
  const auto kind = op[0] == 'd'   ? LevelProver::Op::Kind::Down
                    : op[0] == 'm' ? LevelProver::Op::Kind::Move
                                   : LevelProver::Op::Kind::Up;
  ops.push_back({frame, kind, x, y});
  char buf[128];
  std::snprintf(buf, sizeof buf, "{\"frame\":%d,\"op\":\"%s\",\"wx\":%.4f,\"wy\":%.4f}\n", frame, op,
                static_cast<double>(x), static_cast<double>(y));
  return buf;
}

// The script of the actions and its last frame with input; with a seed, each step is moved by up
// to 0.1 unit and 5 frames.
std::pair<std::string, int> Script(const std::vector<Action>& actions, unsigned seed, Ops& ops) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> shift(-0.1f, 0.1f);
  std::uniform_int_distribution<int> late(-5, 5);
  std::string out;
  int frame = kFirstStep, last = frame;
  for (const Action& a : actions) {
    if (a.kind == SolutionStep::Kind::Wait) {
      frame += static_cast<int>(std::lround(a.seconds * 60));
      continue;
    }
    float dx = 0, dy = 0;
    int df = 0;
    if (seed) dx = shift(rng), dy = shift(rng), df = late(rng);
    const int start = std::max(2, frame + df);
    const Stroke& pts = a.points;
    out += Op(ops, start, "down", pts[0].x + dx, pts[0].y + dy);
    if (a.kind == SolutionStep::Kind::Tap) {
      out += Op(ops, start + 1, "up", pts[0].x + dx, pts[0].y + dy);
      last = std::max(last, start + 1);
      frame += 1 + kAfterTap;
      continue;
    }
    for (std::size_t i = 1; i < pts.size(); ++i)
      out += Op(ops, start + static_cast<int>(i), "move", pts[i].x + dx, pts[i].y + dy);
    const int up = start + static_cast<int>(pts.size());
    out += Op(ops, up, "up", pts.back().x + dx, pts.back().y + dy);
    last = std::max(last, up);
    frame += static_cast<int>(pts.size()) + kAfterDraw;
  }
  return {out, last};
}

Stroke Sampled(const std::vector<LevelPoint>& corners, float step) {
  Stroke pts;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const LevelPoint a = corners[i], b = corners[(i + 1) % corners.size()];
    const int k = std::max(1, static_cast<int>(std::lround(std::hypot(b.x - a.x, b.y - a.y) / step)));
    for (int j = 0; j < k; ++j) {
      const float t = static_cast<float>(j) / static_cast<float>(k);
      pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
  }
  return pts;
}

Stroke Box(float cx, float cy, float w, float h, float step) {
  return Sampled(
      {{cx - w / 2, cy + h / 2}, {cx + w / 2, cy + h / 2}, {cx + w / 2, cy - h / 2}, {cx - w / 2, cy - h / 2}}, step);
}

Stroke Circle(float cx, float cy, float r, int n) {
  Stroke pts;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back({cx + r * std::sin(a), cy + r * std::cos(a)});
  }
  return pts;
}

bool Overlaps(const LevelPart& a, const LevelPart& b) {
  // Axis-aligned bounds are enough to say a red zone covers a finish zone.
  auto half = [](const LevelPart& p) {
    const float r = p.angle * 3.14159265f / 180, c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    return std::pair{(p.width * c + p.height * s) / 2, (p.width * s + p.height * c) / 2};
  };
  const auto [aw, ah] = half(a);
  const auto [bw, bh] = half(b);
  return std::abs(a.x - b.x) < aw + bw && std::abs(a.y - b.y) < ah + bh;
}

}  // namespace

std::vector<LevelProver::Probe> LevelProver::ProbesOf(const UserLevel& level) {
  float hold = 0;
  for (const LevelPart& p : level.parts)
    if (p.kind == PartKind::FinishZone) hold = std::max(hold, p.holdSeconds);
  const int after = static_cast<int>(std::lround(hold * 60)) + kEndMargin;
  std::vector<Action> solution;
  for (const SolutionStep& s : level.solution) {
    if (s.kind == SolutionStep::Kind::Wait) solution.push_back({s.kind, {}, s.seconds});
    else if (s.kind == SolutionStep::Kind::Tap) solution.push_back({s.kind, {s.at}, 0});
    else if (!s.outline.empty()) solution.push_back({s.kind, s.outline, 0});
  }
  std::vector<Probe> probes;
  auto add = [&](std::string name, bool mustWin, const std::vector<Action>& actions, unsigned seed) {
    Ops ops;
    auto [script, last] = Script(actions, seed, ops);
    probes.push_back(
        {std::move(name), std::move(ops), mustWin, std::move(script), last + after, seed ? static_cast<int>(seed) : 1});
  };
  add("solution", true, solution, 0);
  for (unsigned seed = 1; seed <= 3; ++seed) add("jitter " + std::to_string(seed), true, solution, seed);
  probes.push_back({"nothing", {}, false, "", kFirstStep + 3600, 1});
  const auto draw = [](Stroke s) { return std::vector<Action>{{SolutionStep::Kind::Draw, std::move(s), 0}}; };
  Stroke line;
  for (int i = 0; i < 85; ++i) line.push_back({-4.2f + 0.1f * static_cast<float>(i), 4.5f});
  add("line high", false, draw(line), 0);
  add("plank high", false, draw(Box(0, 4.5f, 8.6f, 0.35f, 0.2f)), 0);
  add("plank low", false, draw(Box(0, 0.5f, 8.6f, 0.35f, 0.2f)), 0);
  add("blob high", false, draw(Circle(0, 3.8f, 1.55f, 64)), 0);
  add("blob low", false, draw(Circle(0, 0, 1.55f, 64)), 0);
  bool guarded = false;
  std::vector<Action> boxes;
  for (const LevelPart& z : level.parts) {
    if (z.kind != PartKind::FinishZone) continue;
    boxes.push_back({SolutionStep::Kind::Draw, Box(z.x, z.y, 0.6f, 0.6f, 0.1f), 0});
    for (const LevelPart& r : level.parts)
      if (r.kind == PartKind::RedZone && Overlaps(r, z)) guarded = true;
  }
  if (guarded) add("zone boxes", false, boxes, 0);
  return probes;
}

LevelProver::~LevelProver() {
  for (int pid : pids_)
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool LevelProver::Start(const UserLevel& level, const std::string& gameBinary, int parallel, std::string& error) {
  if (started_) {
    error = "a proof is already running";
    return false;
  }
  if (level.solution.empty()) {
    error = "the level has no solution yet: win it in test-play first";
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "pelmora-prove-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "no folder for the probes";
    return false;
  }
  folder_ = pattern;
  binary_ = gameBinary;
  name_ = level.name;
  levelFile_ = LevelFile::Write(level);
  parallel_ = std::max(1, parallel);
  probes_ = ProbesOf(level);
  results_.clear();
  for (const Probe& p : probes_) results_.push_back({p.name, p.mustWin, false, false, {}});
  pids_.assign(probes_.size(), 0);
  done_ = 0;
  started_ = true;
  Poll();
  return true;
}

void LevelProver::Launch(std::size_t i) {
  const std::string dir = folder_ + "/" + std::to_string(i);
  std::string error;
  pids_[i] = -1;
  const std::string levelPath = UserLevels::PathOf(dir, name_);
  std::error_code ec;
  fs::create_directories(fs::path(levelPath).parent_path(), ec);
  if (!pel::WriteFileWhole(levelPath, levelFile_, error) ||
      !pel::WriteFileWhole(dir + "/probe.script", probes_[i].script, error)) {
    results_[i].error = error;
    ++done_;
    return;
  }
  const std::string frames = std::to_string(probes_[i].frames), seed = std::to_string(probes_[i].seed);
  const std::string level = "user:" + name_, script = dir + "/probe.script", trace = dir + "/probe.trace";
  std::vector<std::string> args = {binary_, "--headless", "--level", level,      "--frames", frames,    "--seed",
                                   seed,    "--data-dir", dir,       "--script", script,     "--trace", trace};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, binary_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    results_[i].error = "the game could not be started: " + std::string(std::strerror(rc));
    ++done_;
    return;
  }
  pids_[i] = pid;
}

void LevelProver::Reap(std::size_t i, int status) {
  pids_[i] = -1;
  ++done_;
  Result& r = results_[i];
  std::ifstream in(folder_ + "/" + std::to_string(i) + "/probe.trace");
  if (!in) {
    r.error = "the run left no trace";
    return;
  }
  r.ran = true;
  for (std::string line; std::getline(in, line);)
    if (line.find("\"kind\":\"event\"") != std::string::npos &&
        line.find("\"name\":\"user_level_end\"") != std::string::npos)
      r.won = true;
  if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) r.error = "the run ended with a failure";
}

void LevelProver::Poll() {
  if (!started_) return;
  int runningNow = 0;
  for (std::size_t i = 0; i < pids_.size(); ++i) {
    if (pids_[i] <= 0) continue;
    int status = 0;
    const pid_t got = waitpid(pids_[i], &status, WNOHANG);
    if (got == pids_[i]) Reap(i, status);
    else ++runningNow;
  }
  for (std::size_t i = 0; i < pids_.size() && runningNow < parallel_; ++i)
    if (pids_[i] == 0) {
      Launch(i);
      if (pids_[i] > 0) ++runningNow;
    }
}

void LevelProver::Wait() {
  while (running()) {
    Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool LevelProver::proven() const {
  if (!finished()) return false;
  for (const Result& r : results_)
    if (!r.ran || r.won != r.mustWin) return false;
  return true;
}

std::string LevelProver::failedProbe() const {
  // A shortcut that won says most about the level; a solution that lost, next.
  for (const Result& r : results_)
    if (r.ran && r.won && !r.mustWin) return r.name;
  for (const Result& r : results_)
    if (!r.ran || r.won != r.mustWin) return r.name;
  return {};
}
