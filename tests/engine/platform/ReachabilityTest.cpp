/*
 * Checks how a list of network interfaces becomes one of three reachability states, and which
 * source wins when several could answer. The first tests feed made-up interfaces to
 * FromInterfaces, then read the machine's own. The fixture tests go through Current, which takes
 * an override first, then the PELMORA_REACHABILITY setting, then the interfaces. Overrides last
 * until they are cleared or the runtime restarts.
 */
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "engine/platform/Reachability.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

struct InterfaceCase {
  const char* name;
  std::vector<NetworkInterface> interfaces;
  NetworkReachability expected;
};

// The fields are the name, whether it is up, whether it is loopback, and the address.
const NetworkInterface kLoopback{"lo", true, true, "127.0.0.1"};
const NetworkInterface kLoopback6{"lo", true, true, "::1"};

// Link-local addresses (169.254.x.x, fe80::) count as no network even on an interface that is up.
// With both a modem and wifi up the answer is the local network, although the modem comes first in
// the list.
TEST(ReachabilityFromInterfaces, OnlyAnUpNonLoopbackInterfaceWithARoutableAddressCounts) {
  const InterfaceCase cases[] = {
      {"nothing", {}, NotReachable},
      {"loopback only", {kLoopback, kLoopback6}, NotReachable},
      {"ethernet", {kLoopback, {"eth0", true, false, "192.0.2.2"}}, ReachableViaLocalAreaNetwork},
      {"wifi with ipv6 only", {{"wlan0", true, false, "2001:db8::5"}}, ReachableViaLocalAreaNetwork},
      {"ethernet down", {{"eth0", false, false, "192.0.2.2"}}, NotReachable},
      {"link-local ipv4 only", {{"eth0", true, false, "169.254.10.3"}}, NotReachable},
      {"link-local ipv6 only", {{"eth0", true, false, "fe80::fc:ff:fe00:1"}}, NotReachable},
      {"mobile broadband", {kLoopback, {"wwan0", true, false, "10.64.1.2"}}, ReachableViaCarrierDataNetwork},
      {"ppp link", {{"ppp0", true, false, "100.64.0.9"}}, ReachableViaCarrierDataNetwork},
      {"modem and wifi",
       {{"wwp0s20f0u6", true, false, "10.64.1.2"}, {"wlp2s0", true, false, "192.168.1.20"}},
       ReachableViaLocalAreaNetwork},
      {"modem down", {{"rmnet0", false, false, "10.64.1.2"}}, NotReachable},
  };
  for (const auto& c : cases) EXPECT_EQ(Reachability::FromInterfaces(c.interfaces), c.expected) << c.name;
}

TEST(ReachabilityFromInterfaces, TheMachinesLoopbackIsReadAndFlagged) {
  bool sawLoopback = false;
  for (auto& i : Reachability::ReadInterfaces())
    if (i.address == "127.0.0.1") {
      sawLoopback = true;
      EXPECT_TRUE(i.loopback) << i.name;
    }
  EXPECT_TRUE(sawLoopback);
}

class ReachabilityTest : public EngineTest {
 protected:
  // Keeps a value from the surrounding shell out of these tests; those that need one put their own
  // ScopedEnv over it.
  ScopedEnv noEnv_{"PELMORA_REACHABILITY", nullptr};
};

TEST_F(ReachabilityTest, WithoutOverrideOrSettingTheInterfacesDecide) {
  // Both sides read the live interfaces, so the test holds with or without a network.
  EXPECT_EQ(Reachability::Current(), Reachability::FromInterfaces(Reachability::ReadInterfaces()));
}

TEST_F(ReachabilityTest, TheEnvironmentSettingPinsEachState) {
  const std::pair<const char*, NetworkReachability> cases[] = {{"none", NotReachable},
                                                               {"carrier", ReachableViaCarrierDataNetwork},
                                                               {"lan", ReachableViaLocalAreaNetwork}};
  for (auto& [word, state] : cases) {
    ScopedEnv env("PELMORA_REACHABILITY", word);
    EXPECT_EQ(Reachability::Current(), state) << word;
    EXPECT_STREQ(ReachabilityName(state), word);
  }
}

TEST_F(ReachabilityTest, AnOverrideBeatsTheSettingUntilClearedOrTheRuntimeEnds) {
  // The setting differs from both overrides below, so each result shows which source gave it.
  ScopedEnv env("PELMORA_REACHABILITY", "carrier");
  Reachability::Override(NotReachable);
  EXPECT_EQ(Reachability::Current(), NotReachable);
  Reachability::Override(ReachableViaLocalAreaNetwork);
  EXPECT_EQ(Reachability::Current(), ReachableViaLocalAreaNetwork);
  Reachability::ClearOverride();
  EXPECT_EQ(Reachability::Current(), ReachableViaCarrierDataNetwork);
  Reachability::Override(NotReachable);
  // The setting outlives the restart, so getting carrier back shows that only the override was
  // dropped.
  Restart();
  EXPECT_EQ(Reachability::Current(), ReachableViaCarrierDataNetwork);
}

TEST_F(ReachabilityTest, AnUnknownSettingIsWarnedAboutOnceAndIgnored) {
  ScopedEnv env("PELMORA_REACHABILITY", "wifi");
  EXPECT_EQ(Reachability::Current(), Reachability::FromInterfaces(Reachability::ReadInterfaces()));
  // A second read, so that the count of 1 below proves the warning is not repeated.
  Reachability::Current();
  EXPECT_EQ(log_->Count("PELMORA_REACHABILITY='wifi'"), 1);
}

}  // namespace
}  // namespace pel::test
