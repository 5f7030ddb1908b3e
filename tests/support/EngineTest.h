#pragma once
// Fixture for engine and game tests: a fresh Runtime per case with a fixed seed, the test
// resources searched before the project's, an empty data folder, and a log capture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"

namespace pel::test {

// The component types of a test program with types of its own (TEST_TYPES in its CMakeLists.txt):
// it defines this beside them, and the program's RegisterProgramTypes calls it after those of
// the modules it links. Every fixture registers before its runtime starts.
void RegisterTestTypes(ComponentRegistry& registry);

inline std::string MakeTempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  char* made = mkdtemp(pattern.data());
  return made ? std::string(made) : std::string();
}

// Search order: tests/resources/<area> (when given), tests/resources, the project's resources.
// An area lets a test folder ship its own scenes without shadowing the game's.
inline std::vector<std::string> TestResourceRoots(const std::string& area = "") {
  std::vector<std::string> roots;
  std::string tests;
  if (const char* t = std::getenv("PELMORA_TEST_RESOURCES")) tests = t;
#ifdef PEL_TEST_RESOURCE_DIR
  if (tests.empty()) tests = PEL_TEST_RESOURCE_DIR;
#endif
  if (!tests.empty()) {
    if (!area.empty()) roots.push_back(tests + "/" + area);
    roots.push_back(tests);
  }
  for (auto& r : Resources::DefaultRoots()) roots.push_back(r);
  return roots;
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterProgramTypes(ComponentRegistry::Get());
    dataDir_ = MakeTempDir("pelmora-test-");
    RuntimeOptions o = Options();
    runtime_ = std::make_unique<Runtime>(o);
    Started();
  }
  void TearDown() override {
    runtime_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
  // Override to change the options of the case's runtime.
  virtual RuntimeOptions Options() {
    RuntimeOptions o;
    o.seed = 12345;
    o.dataDir = dataDir_;
    o.resourceRoots = TestResourceRoots(ResourceArea());
    o.virtualClockStart = 1'700'000'000.0;
    return o;
  }
  // Override to prepare each new runtime before its first scene, as a program does before its
  // start scene (the game's LaunchRequest, for example).
  virtual void Started() {}
  // A folder under tests/resources searched first, for scenes of this test program.
  virtual std::string ResourceArea() { return ""; }
  Runtime& rt() { return *runtime_; }
  void Frames(int n) { runtime_->RunFrames(n); }
  // Restarts the runtime on the same data folder, as a second run of the game would.
  void Restart() {
    runtime_.reset();
    runtime_ = std::make_unique<Runtime>(Options());
    Started();
  }

  ScopedLogCapture log_;
  std::string dataDir_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace pel::test
