/*
 * Runs the whole app inside the test process and judges each run from outside: by its exit code,
 * its count of frames, the captured log and the files it left. A probe component turns the input,
 * focus, pause and quit calls that reach it into "[Probe]" log lines, which the run carries into
 * its trace. The tests pick those lines out by prefix, so the probe's wording and the strings
 * searched for must change together. A test first writes its script file, then adjusts the options
 * from Headless(), runs the app, and only then reads the trace.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "tests/engine/app/AppTest.h"

namespace pel {

// Reports what reaches a component, as log lines the trace file carries.
class AppProbe : public Component {
 public:
  // Logs the frame line first, then pointer, keys and touches in that fixed order. Tests that
  // compare whole lists of events depend on it: a first finger gives "down" before "touches 1" in
  // the same frame.
  void Update() override {
    char line[160];
    // WallAt() matches this text up to "wall " and parses the rest as a number. Three decimals
    // move a time by at most 0.0005 s, which is why the tests compare with a tolerance of 1e-3.
    std::snprintf(line, sizeof line, "[Probe] frame %lld wall %.3f", Time::frameCount(), Time::WallClock());
    Debug::Log(line);
    if (Input::GetMouseButtonDown()) Say("down", Input::mousePosition());
    if (Input::GetMouseButtonUp()) Say("up", Input::mousePosition());
    for (const char* key : {"r", "escape"})
      if (Input::GetKeyDown(key)) Debug::Log(std::string("[Probe] key ") + key);
    // Only a change of the count is logged, so a finger that merely moves adds no line.
    if (Input::touchCount() != touches_) {
      touches_ = Input::touchCount();
      Debug::Log("[Probe] touches " + std::to_string(touches_));
    }
  }
  // Carries the wall time because no frame runs between losing and regaining focus in an away op,
  // so frame lines alone could not show when each happened.
  void OnApplicationFocus(bool focused) override {
    char line[160];
    std::snprintf(line, sizeof line, "[Probe] focus %s wall %.3f", focused ? "true" : "false", Time::WallClock());
    Debug::Log(line);
  }
  void OnApplicationPause(bool paused) override {
    Debug::Log(std::string("[Probe] pause ") + (paused ? "true" : "false"));
  }
  void OnApplicationQuit() override { Debug::Log("[Probe] quit"); }

 private:
  int touches_ = 0;
  static void Say(const char* what, Vec2 p) {
    char line[160];
    std::snprintf(line, sizeof line, "[Probe] %s %.1f %.1f", what, p.x, p.y);
    Debug::Log(line);
  }
};

namespace test {

// Stands outside the unnamed namespace so that it has external linkage and other source files can
// call it.
void RegisterTestTypes(ComponentRegistry& registry) { registry.Register<AppProbe>("AppProbe"); }

namespace {

constexpr int kProbeScene = 91;

// Keeps order and duplicates, so an index into the result is also an index into the lines passed
// in.
std::vector<std::string> Texts(const std::vector<TraceLine>& lines) {
  std::vector<std::string> out;
  for (auto& l : lines) out.push_back(l.record.Text("text"));
  return out;
}

// Finds the wall time the probe logged in one frame. The text searched for runs on past the
// number, so frame 1 does not match frame 10. A frame that is absent records a failure and yields
// 0, and the test carries on.
double WallAt(const std::vector<TraceLine>& probe, long long frame) {
  char want[64];
  std::snprintf(want, sizeof want, "[Probe] frame %lld wall ", frame);
  for (auto& l : probe) {
    std::string t = l.record.Text("text");
    // rfind with position 0 can match only at the start, so this is a "starts with" check.
    if (t.rfind(want, 0) == 0) return std::stod(t.substr(std::string(want).size()));
  }
  ADD_FAILURE() << "no frame " << frame;
  return 0;
}

TEST_F(AppRunTest, AHeadlessRunRunsItsFramesAndTracesTheSceneLoadBeforeTheFirst) {
  EXPECT_EQ(RunApp(Headless(kProbeScene, 5)), App::kExitOk);
  EXPECT_EQ(framesRun_, 5);
  auto trace = Trace();
  ASSERT_FALSE(trace.empty());
  auto scene = std::find_if(trace.begin(), trace.end(), [](auto& t) { return t.record.kind == "scene"; });
  ASSERT_NE(scene, trace.end());
  // The scene load is traced as frame 0, while the frames that run count from 1.
  EXPECT_EQ(scene->frame, 0);
  EXPECT_EQ(scene->record.Text("index"), std::to_string(kProbeScene));
  auto frames = Logs("[Probe] frame");
  // Fatal on a mismatch, because the loop below indexes five entries.
  ASSERT_EQ(frames.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frames[i].frame, i + 1);
  // Fixed 1/60 s frames on a virtual clock that starts at --clock.
  EXPECT_NEAR(WallAt(frames, 1), 1'700'000'000.0 + 1.0 / 60, 1e-3);
  // The clock has already moved when Update runs: frame 1 reads the start plus one step, frame 5
  // the start plus five steps, about 0.083 s.
  EXPECT_NEAR(WallAt(frames, 5), 1'700'000'000.0 + 5.0 / 60, 1e-3);
  // The end of the run is the app quitting.
  EXPECT_EQ(Texts(Logs("[Probe] quit")).size(), 1u);
}

TEST_F(AppRunTest, ScriptOpsReachComponentsAsApplicationMessagesBeforeTheirFrame) {
  // Each op has a frame of its own, so the frame number on a probe line tells which op caused it
  // and that it arrived in time for that frame.
  WriteFile(Path("s.jsonl"),
            "{\"frame\":2,\"op\":\"focus\",\"value\":false}\n"
            "{\"frame\":3,\"op\":\"focus\",\"value\":true}\n"
            "{\"frame\":4,\"op\":\"pause\",\"value\":true}\n"
            "{\"frame\":5,\"op\":\"pause\",\"value\":false}\n"
            "{\"frame\":6,\"op\":\"key\",\"key\":\"r\"}\n"
            "{\"frame\":7,\"op\":\"down\",\"x\":100,\"y\":200}\n"
            "{\"frame\":8,\"op\":\"up\",\"x\":110,\"y\":210}\n"
            "{\"frame\":9,\"op\":\"quit\"}\n");
  AppOptions o = Headless(kProbeScene, 100);
  o.scriptFile = Path("s.jsonl");
  EXPECT_EQ(RunApp(o), App::kExitOk);
  // The quit op ends the run before frame 9.
  EXPECT_EQ(framesRun_, 8);
  struct Want {
    long long frame;
    const char* text;
  };
  // These are prefixes, since the focus lines end in a wall time. The quit is traced under frame 9
  // although only 8 frames ran.
  const Want wants[] = {{2, "[Probe] focus false"},    {3, "[Probe] focus true"}, {4, "[Probe] pause true"},
                        {5, "[Probe] pause false"},    {6, "[Probe] key r"},      {7, "[Probe] down 100.0 200.0"},
                        {8, "[Probe] up 110.0 210.0"}, {9, "[Probe] quit"}};
  // Frame lines are dropped, leaving just the events to match one to one with the wanted list.
  std::vector<TraceLine> events;
  for (auto& t : Logs("[Probe] "))
    if (t.record.Text("text").rfind("[Probe] frame", 0) != 0) events.push_back(t);
  ASSERT_EQ(events.size(), std::size(wants)) << ::testing::PrintToString(Texts(events));
  for (std::size_t i = 0; i < std::size(wants); ++i) {
    EXPECT_EQ(events[i].frame, wants[i].frame) << wants[i].text;
    EXPECT_EQ(events[i].record.Text("text").rfind(wants[i].text, 0), 0u) << events[i].record.Text("text");
  }
  // The key and the press were seen in the frame that followed them, and only then.
  EXPECT_EQ(Texts(Logs("[Probe] key")).size(), 1u);
}

// Touch ops are fingers as a phone gives them: the first one down is the pointer as well, a
// second one only a touch, and the pointer does not pass to it when the first is lifted.
TEST_F(AppRunTest, ScriptedFingersAreTouchesAndTheFirstIsAlsoThePointer) {
  WriteFile(Path("s.jsonl"),
            "{\"frame\":2,\"op\":\"touchdown\",\"id\":5,\"x\":100,\"y\":200}\n"
            "{\"frame\":3,\"op\":\"touchdown\",\"id\":6,\"x\":300,\"y\":400}\n"
            "{\"frame\":4,\"op\":\"touchmove\",\"id\":6,\"x\":310,\"y\":420}\n"
            "{\"frame\":4,\"op\":\"touchup\",\"id\":5,\"x\":120,\"y\":230}\n"
            "{\"frame\":5,\"op\":\"touchup\",\"id\":6,\"x\":310,\"y\":420}\n");
  AppOptions o = Headless(kProbeScene, 6);
  o.scriptFile = Path("s.jsonl");
  EXPECT_EQ(RunApp(o), App::kExitOk);
  std::vector<std::string> events;
  // The quit line is left out here as well: this run ends by its frame count, not by an op.
  for (auto& t : Logs("[Probe] "))
    if (t.record.Text("text").rfind("[Probe] frame", 0) != 0 && t.record.Text("text") != "[Probe] quit")
      events.push_back(std::to_string(t.frame) + " " + t.record.Text("text"));
  // Finger 5 is the pointer, so the "up" in frame 4 is at its own 120,230 and not at finger 6's
  // 310,420. Finger 6 changes only the touch count, from 1 to 2 and later from 1 to 0, with no
  // "down" or "up" of its own.
  const std::vector<std::string> want = {"2 [Probe] down 100.0 200.0", "2 [Probe] touches 1", "3 [Probe] touches 2",
                                         "4 [Probe] up 120.0 230.0",   "4 [Probe] touches 1", "5 [Probe] touches 0"};
  EXPECT_EQ(events, want);
}

TEST_F(AppRunTest, AwayLosesFocusAdvancesTheWallClockAndRegainsFocusWithoutFrames) {
  WriteFile(Path("s.jsonl"), "{\"frame\":4,\"op\":\"away\",\"seconds\":30}\n");
  AppOptions o = Headless(kProbeScene, 6);
  o.scriptFile = Path("s.jsonl");
  EXPECT_EQ(RunApp(o), App::kExitOk);
  EXPECT_EQ(framesRun_, 6);
  auto probe = Logs("[Probe] ");
  // Frame 3, then focus lost, then focus regained 30 s later, then frame 4.
  std::vector<std::string> texts = Texts(probe);
  // Gives the position of the first line with this prefix, or -1. A missing line therefore also
  // breaks the strict order checked below.
  auto at = [&](const std::string& prefix) {
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].rfind(prefix, 0) == 0) return static_cast<long long>(i);
    return -1LL;
  };
  long long f3 = at("[Probe] frame 3 "), lost = at("[Probe] focus false"), back = at("[Probe] focus true"),
            f4 = at("[Probe] frame 4 ");
  ASSERT_GE(f3, 0);
  EXPECT_LT(f3, lost);
  EXPECT_LT(lost, back);
  EXPECT_LT(back, f4);
  double lostWall = std::stod(texts[lost].substr(std::string("[Probe] focus false wall ").size()));
  double backWall = std::stod(texts[back].substr(std::string("[Probe] focus true wall ").size()));
  EXPECT_NEAR(backWall - lostWall, 30.0, 1e-3);
  // Frame 4 sees the 30 s away plus its own step of 1/60 s. By frame 6 the clock is back to single
  // steps, so the jump is applied once.
  EXPECT_NEAR(WallAt(probe, 4) - WallAt(probe, 3), 30.0 + 1.0 / 60, 1e-3);
  EXPECT_NEAR(WallAt(probe, 6) - WallAt(probe, 5), 1.0 / 60, 1e-3);
}

TEST_F(AppRunTest, AMalformedScriptStopsTheRunBeforeAnyFrameNamingTheLine) {
  // The first line is valid, yet its key must not reach the probe: the script is checked as a
  // whole before any of it is applied.
  WriteFile(Path("bad.jsonl"),
            "{\"frame\":1,\"op\":\"key\",\"key\":\"r\"}\n"
            "{\"frame\":2,\"op\":\"tap\",\"x\":1,\"y\":2}\n");
  AppOptions o = Headless(kProbeScene, 10);
  o.scriptFile = Path("bad.jsonl");
  EXPECT_NE(RunApp(o), App::kExitOk);
  EXPECT_EQ(framesRun_, 0);
  EXPECT_TRUE(log_->Contains(Path("bad.jsonl") + ":2: unknown op \"tap\""));
  EXPECT_TRUE(Logs("[Probe]").empty());
}

TEST_F(AppRunTest, AMissingStartSceneFailsTheRun) {
  // A scene that cannot be found is a failed run, with a different exit code from the refused
  // arguments tested further down.
  EXPECT_EQ(RunApp(Headless(4321, 3)), App::kExitRunFailed);
  EXPECT_EQ(framesRun_, 0);
  EXPECT_TRUE(log_->Contains("Scenes/4321"));
}

TEST_F(AppRunTest, OpsAfterTheLastFrameAreReportedAsNotApplied) {
  WriteFile(Path("s.jsonl"), "{\"frame\":50,\"op\":\"key\",\"key\":\"r\"}\n");
  AppOptions o = Headless(kProbeScene, 3);
  o.scriptFile = Path("s.jsonl");
  // Leftover ops are only reported; the run still counts as a success.
  EXPECT_EQ(RunApp(o), App::kExitOk);
  EXPECT_TRUE(log_->Contains("1 script op(s) come after the last frame"));
}

// The data folder's pelmora.log has every entry of a run, information included and those
// written before the folder was known; runs append, and a grown file is moved aside once.
TEST_F(AppRunTest, TheLogFileKeepsEveryEntryOfEachRunAndMovesAGrownFileAside) {
  // Asked for a window where there is no display: told before the data folder is known.
  std::vector<std::pair<const char*, std::optional<std::string>>> displays;
  // With both variables unset the app finds no display even on a desktop. The optional keeps "was
  // not set" apart from "was set to nothing", so that only variables that existed are put back.
  // The environment belongs to the process, so later tests would otherwise inherit the change.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    displays.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    unsetenv(name);
  }
  const std::string file = Path("data/pelmora.log");
  // The level is held by Debug and not by an App object, so a change made during a run could
  // outlast it.
  const LogLevel consoleBefore = Debug::ConsoleMinimumLevel();
  auto run = [&] {
    AppOptions o = Headless(kProbeScene, 2);
    o.headless = false;
    EXPECT_EQ(RunApp(o), App::kExitOk);
  };
  run();
  for (auto& [name, value] : displays)
    if (value) setenv(name, value->c_str(), 1);
  EXPECT_EQ(Debug::ConsoleMinimumLevel(), consoleBefore) << "the run leaves the console as it found it";

  std::string text = ReadText(file);
  // Counts occurrences by searching again from one character past each hit.
  auto count = [](const std::string& in, const std::string& what) {
    int n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(text.rfind("---- pelmora run ", 0), 0u) << text;
  // This entry is written before the data folder is known, so it has to be held and put into the
  // file ahead of the probe's lines.
  const std::size_t early = text.find("[info] [App] no display: running headless");
  const std::size_t probe = text.find("[info] [Probe] frame 2 ");
  ASSERT_NE(early, std::string::npos) << text;
  ASSERT_NE(probe, std::string::npos) << text;
  EXPECT_LT(early, probe) << "in the order they were written";
  EXPECT_EQ(count(text, "[Probe] frame 1 "), 1) << "each entry once";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600) << "the log is the user's alone";
  ::chmod(file.c_str(), 0644);  // left readable by an older build

  // Permissions must be tightened on a file that already exists, not just when one is created.
  run();
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600) << "closed up again";
  text = ReadText(file);
  EXPECT_EQ(count(text, "---- pelmora run "), 2) << "the second run appends";
  EXPECT_EQ(count(text, "[Probe] frame 1 "), 2);

  // 2 MiB (2,097,152 bytes) of filler, enough to count as grown. It must turn up unchanged under
  // ".1", while the new file starts with a fresh header and holds this run alone.
  const std::string grown(std::size_t{1} << 21, 'x');
  WriteFile(file, grown);
  run();
  EXPECT_EQ(ReadText(file + ".1"), grown) << "the grown file is kept once, aside";
  text = ReadText(file);
  EXPECT_EQ(text.rfind("---- pelmora run ", 0), 0u);
  EXPECT_EQ(count(text, "[Probe] frame 1 "), 1);
}

TEST_F(AppRunTest, AHeadlessRunWithoutADataFolderUsesATemporaryOneAndRemovesIt) {
  AppOptions o = Headless(kProbeScene, 1);
  o.dataDir.clear();
  std::string used;
  {
    // Uses App directly because RunApp() destroys its App before returning, and the folder's name
    // has to be asked from a living one. The folder still exists after Run() and is gone after the
    // closing brace, so removal belongs to the App's destruction. The name is copied out to
    // outlive it.
    App app(o);
    EXPECT_EQ(app.Run(), App::kExitOk);
    used = app.dataDir();
    EXPECT_FALSE(used.empty());
    EXPECT_TRUE(std::filesystem::is_directory(used));
  }
  EXPECT_FALSE(std::filesystem::exists(used));
}

// What tools and CI rely on: a bad invocation is refused before any frame with exit code 2.
TEST_F(AppRunTest, AScriptThatIsAFolderOrEndlessOrTooFarAwayAndResourcesThatAreNoFolderAreRefused) {
  std::filesystem::create_directories(Path("folder"));
  WriteFile(Path("far.jsonl"), "{\"frame\":2,\"op\":\"away\",\"seconds\":1e300}\n");
  WriteFile(Path("plain.txt"), "not a folder");
  struct Case {
    const char* what;
    std::string script;
    std::string resources;
    std::string message;
  };
  // /dev/zero never reaches an end, so the size limit has to stop the reading itself.
  const Case cases[] = {
      {"a folder as the script", Path("folder"), "", Path("folder") + ": is a folder, not a script"},
      {"an endless script", "/dev/zero", "", "/dev/zero: is larger than 16 MiB"},
      {"away past the year 9999", Path("far.jsonl"), "",
       Path("far.jsonl") + ":1: \"seconds\" must be at most 253402300799"},
      {"resources that are a file", "", Path("plain.txt"), "--resources " + Path("plain.txt") + ": not a folder"},
      {"resources that are not there", "", Path("nowhere"), "--resources " + Path("nowhere") + ": no such folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so that a message from an earlier one cannot satisfy the check below.
    log_->Clear();
    AppOptions o = Headless(kProbeScene, 5);
    o.scriptFile = c.script;
    // The bad folder goes in front of the usable ones, which shows that one bad root is enough to
    // refuse the run.
    if (!c.resources.empty()) o.resourceRoots.insert(o.resourceRoots.begin(), c.resources);
    EXPECT_EQ(RunApp(o), App::kExitBadArguments);
    EXPECT_EQ(framesRun_, 0);
    EXPECT_TRUE(log_->Contains(c.message));
  }
}

TEST_F(AppRunTest, AWallClockSentPastTheYear9999StopsThereInsteadOfOverflowing) {
  WriteFile(Path("s.jsonl"), "{\"frame\":2,\"op\":\"away\",\"seconds\":253402300799}\n");
  AppOptions o = Headless(kProbeScene, 3);
  // Starts 799 s before the last second of the year 9999. The away op uses the largest value a
  // script may give, so the sum lies far beyond the limit: frame 2 reads exactly the limit, and
  // frame 3 stays there instead of adding its step.
  o.clock = 253402300000.0;
  o.scriptFile = Path("s.jsonl");
  EXPECT_EQ(RunApp(o), App::kExitOk);
  auto probe = Logs("[Probe] frame");
  EXPECT_NEAR(WallAt(probe, 1), 253402300000.0 + 1.0 / 60, 1e-3);
  EXPECT_EQ(WallAt(probe, 2), kLatestWallClock);
  EXPECT_EQ(WallAt(probe, 3), kLatestWallClock);
}

// A screenshot or trace is whole under its name or absent, and a failed one fails the run.
TEST_F(AppRunTest, OutputsThatCannotBeWrittenInFullFailTheRunAndLeaveNoPartFile) {
  std::filesystem::create_directories(Path("taken.png"));  // a folder where the picture goes
  struct Case {
    const char* what;
    std::string trace;
    std::string shot;
    int exit;
  };
  // On Linux /dev/full opens normally and fails on writing with "no space left", so these failures
  // appear only once data is written out.
  const Case cases[] = {
      {"all written", Path("trace.jsonl"), Path("shots/3.png"), App::kExitOk},
      {"a trace on a full disk", "/dev/full", Path("shots/3.png"), App::kExitRunFailed},
      {"a screenshot on a full disk", Path("trace.jsonl"), "/dev/full", App::kExitRunFailed},
      {"a screenshot whose name is a folder", Path("trace.jsonl"), Path("taken.png"), App::kExitRunFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing the folder each time means a run has to create it for the screenshot, and no file
    // from an earlier case can pass for a new one.
    std::filesystem::remove_all(Path("shots"));
    std::filesystem::remove(Path("trace.jsonl"));
    log_->Clear();
    AppOptions o = Headless(kProbeScene, 3);
    o.traceFile = c.trace;
    // Frame 3 is the last of the run, so the picture is due just before the run ends.
    o.screenshots = {{3, c.shot}};
    EXPECT_EQ(RunApp(o), c.exit);
    for (const std::string& out : {c.trace, c.shot}) {
      EXPECT_FALSE(std::filesystem::exists(out + ".partial")) << out;
      // Device nodes exist whatever the run does, so only ordinary paths are checked for a
      // finished file.
      if (out.rfind("/dev/", 0) == 0) continue;
      if (c.exit == App::kExitOk) {
        EXPECT_TRUE(std::filesystem::is_regular_file(out)) << out;
      }
    }
    if (c.exit == App::kExitOk) {
      EXPECT_FALSE(Trace().empty());
    } else {
      EXPECT_TRUE(log_->Contains("could not be written in full") || log_->Contains("could not be written to"));
    }
  }
  // A failed screenshot must not remove or replace what already had its name.
  EXPECT_TRUE(std::filesystem::is_directory(Path("taken.png"))) << "the folder is left as it was";
}

}  // namespace
}  // namespace test
}  // namespace pel
