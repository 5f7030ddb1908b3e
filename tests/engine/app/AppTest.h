#pragma once
// Helpers for the app's tests: runs of the whole app in this process, with the app's test
// scenes searched first, and readers for what a run wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/AppOptions.h"
#include "engine/app/TraceWriter.h"
#include "support/EngineTest.h"

namespace pel::test {

struct TraceLine {
  long long frame = 0;
  TraceRecord record;
};

inline std::vector<TraceLine> ReadTrace(const std::string& file) {
  std::vector<TraceLine> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    TraceLine t;
    std::string why;
    EXPECT_TRUE(TraceWriter::ParseLine(line, t.frame, t.record, why)) << why << ": " << line;
    out.push_back(std::move(t));
  }
  return out;
}

inline std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// tests/resources: from the test environment, else from the build.
inline std::string TestResources() {
  if (const char* t = std::getenv("PELMORA_TEST_RESOURCES"); t && *t) return t;
  return PEL_TEST_RESOURCE_DIR;
}

class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramTypes(ComponentRegistry::Get());
    dir_ = MakeTempDir("pelmora-app-test-");
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Options of a headless run in this case's folder, with the app's test scenes.
  AppOptions Headless(int scene, long long frames) {
    AppOptions o;
    o.headless = true;
    o.scene = scene;
    o.frames = frames;
    o.seed = 7;
    o.seedGiven = true;
    o.clock = 1'700'000'000.0;
    o.dataDir = Path("data");
    o.traceFile = Path("trace.jsonl");
    o.resourceRoots = {TestResources() + "/app", TestResources()};
    return o;
  }
  int RunApp(AppOptions o) {
    App app(std::move(o));
    int rc = app.Run();
    framesRun_ = app.framesRun();
    return rc;
  }
  std::vector<TraceLine> Trace() const { return ReadTrace(Path("trace.jsonl")); }
  // The texts of log lines in the trace that start with prefix.
  std::vector<TraceLine> Logs(const std::string& prefix) const {
    std::vector<TraceLine> out;
    for (auto& t : Trace())
      if (t.record.kind == "log" && t.record.Text("text").rfind(prefix, 0) == 0) out.push_back(t);
    return out;
  }

  ScopedLogCapture log_;
  std::string dir_;
  long long framesRun_ = 0;
};

}  // namespace pel::test
