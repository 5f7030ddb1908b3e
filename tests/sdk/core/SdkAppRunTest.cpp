// The SDK's lifecycle events in a whole headless run of the app, driven by its input script's
// focus, pause, away and quit ops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/AppTest.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "sdk/core/VantuSDK.h"

namespace {

// Writes every SDK lifecycle event it hears to the log as "[probe] ...".
class SdkEventProbe : public pel::Component {
 public:
  void Awake() override {
    VantuSDK::Instance();
    VantuSDK::OnFocus->Add([](bool f) { pel::Debug::Log(std::string("[probe] focus ") + (f ? "true" : "false")); });
    VantuSDK::OnPause->Add([](bool p) { pel::Debug::Log(std::string("[probe] pause ") + (p ? "true" : "false")); });
    VantuSDK::OnUpdate->Add([this] { ++updates; });
    VantuSDK::OnSecond->Add([] { pel::Debug::Log("[probe] second"); });
    VantuSDK::OnQuit->Add([this] { pel::Debug::Log("[probe] quit after " + std::to_string(updates) + " updates"); });
  }
  int updates = 0;
};

}  // namespace

namespace pel::test {

void RegisterTestTypes(ComponentRegistry& registry) { registry.Register<SdkEventProbe>("SdkEventProbe"); }
namespace {

using SdkAppRun = AppRunTest;

TEST_F(SdkAppRun, ScriptedFocusPauseAwayAndQuitReachTheSdkEvents) {
  AppOptions o = Headless(5, 300);
  o.resourceRoots = {TestResources() + "/sdk", TestResources()};
  o.scriptFile = Path("script.jsonl");
  WriteFile(o.scriptFile,
            "{\"frame\":5,\"op\":\"focus\",\"value\":false}\n"
            "{\"frame\":6,\"op\":\"focus\",\"value\":true}\n"
            "{\"frame\":7,\"op\":\"pause\",\"value\":true}\n"
            "{\"frame\":8,\"op\":\"pause\",\"value\":false}\n"
            "{\"frame\":10,\"op\":\"away\",\"seconds\":30}\n"
            "{\"frame\":130,\"op\":\"quit\"}\n");
  ASSERT_EQ(RunApp(o), 0);
  std::vector<std::string> seen;
  for (const TraceLine& t : Logs("[probe] ")) seen.push_back(t.record.Text("text"));
  // 129 frames ran before the quit: the second ticks at 1 s and 2 s of game time (frames 60 and
  // 120); the away op adds no frames.
  const std::vector<std::string> expected = {
      "[probe] focus false", "[probe] focus true",  "[probe] pause true",
      "[probe] pause false", "[probe] focus false", "[probe] focus true",
      "[probe] second",      "[probe] second",      "[probe] quit after 129 updates"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace pel::test
