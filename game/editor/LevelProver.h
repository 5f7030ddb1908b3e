#pragma once
// Proves a level the player made the way the level check proves the shipped ones, with no
// script runtime: each probe is a headless run of the game itself (--level user:NAME, an input
// script of the probe's strokes and taps, a trace), in a data folder of its own, run as a child
// process (a web worker in the browser) so the editor stays responsive; Poll, once a frame, reaps finished runs and
// starts waiting ones. A run is won when its trace shows "user_level_end".
//
// Probes: "solution" (the recorded play, timed as the autoplay times it) and "jitter 1..3" (the
// same with every step moved by up to 0.1 unit and 5 frames, seeded: a human's hand) must win;
// "nothing" (a minute without input), "line high", "plank high", "plank low", "blob high",
// "blob low", "without N" (the solution with its step N left out, for solutions of more than
// one step) and, where a red zone covers a finish zone, "zone boxes" must not; then the shares
// below. The level is proven only when all pass; the result names the first shortcut that won.
// Main thread only. On the desktop each run is a child process; in the browser, which has none,
// it is a web worker running the game's own module (pelmora-probe.js), with the same arguments
// and trace.
#include <string>
#include <vector>

#include "game/editor/UserLevel.h"

class LevelProver {
 public:
  // Tries counted as a share rather than one by one: a careful hand's copies of the solution
  // (each outline bent by up to 0.3 units, moved by up to 0.5, sized 0.85 to 1.15, turned by up
  // to 10 degrees, each step up to 0.5 s early or late; seeded) must win at least kHandShare of
  // theirs; 1 to 3 random convex shapes dropped in the level's free sky may win at most
  // kSkyLimit of theirs. Few tries each, so a proof stays well under a minute.
  enum class Share { None, Hand, Sky };
  static constexpr int kHandTries = 10;
  static constexpr int kSkyTries = 20;
  static constexpr float kHandShare = 0.6f;
  static constexpr float kSkyLimit = 0.15f;

  // One input of a probe's run, at a frame of that run, in world units.
  struct Op {
    enum class Kind { Down, Move, Up };
    int frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;
  };
  struct Probe {
    std::string name;
    std::vector<Op> ops;
    bool mustWin = false;
    std::string script;  // JSON lines, world units
    int frames = 0;
    int seed = 1;
    Share share = Share::None;
  };
  struct Result {
    std::string name;
    bool mustWin = false;
    bool won = false;
    bool ran = false;   // the run ended normally (exit code 0) and left a trace
    std::string error;  // why it did not (when !ran)
    Share share = Share::None;
  };

  LevelProver() = default;
  ~LevelProver();  // stops runs still going and removes the probes' folders
  LevelProver(const LevelProver&) = delete;
  LevelProver& operator=(const LevelProver&) = delete;

  static std::vector<Probe> ProbesOf(const UserLevel& level);

  // Starts proving level with the game program gameBinary, at most parallel runs at a time.
  // False with the reason when nothing could start (no solution, no folder).
  bool Start(const UserLevel& level, const std::string& gameBinary, int parallel, std::string& error);
  void Poll();
  // Polls until every run has ended (tests, the command line).
  void Wait();

  bool running() const { return started_ && done_ < static_cast<int>(results_.size()); }
  bool finished() const { return started_ && !running(); }
  int done() const { return done_; }
  int total() const { return static_cast<int>(results_.size()); }
  const std::vector<Result>& results() const { return results_; }
  const std::vector<Probe>& probes() const { return probes_; }
  // The share of the tries of share that won (0 with none).
  float ShareWon(Share share) const;
  // After the last run: every single probe did as it must, and both shares are within bounds.
  bool proven() const;
  // The first probe that did not do as it must ("" when none): a shortcut that won, or a
  // solution that did not.
  std::string failedProbe() const;
  // The first run that did not end normally, "probe: why" (it could not start, crashed, ended
  // with a failure or left no trace); "" when every run ended normally. Such a proof is never
  // proven: the run says nothing about the level.
  std::string failure() const;

 private:
  void Launch(std::size_t index);
  // failure: why the run did not end normally ("" when it did).
  void Reap(std::size_t index, const std::string& failure);
  std::vector<Probe> probes_;
  std::vector<Result> results_;
  std::vector<int> pids_;  // 0: waiting, -1: ended
  std::string folder_, binary_, name_;
  std::string levelFile_;
  int parallel_ = 2;
  int done_ = 0;
  bool started_ = false;
  bool logged_ = false;
};
