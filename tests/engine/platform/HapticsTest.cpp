/*
 * Checks that each haptic impact is logged, counted by kind and traced in call order, and that the
 * counts belong to one runtime and start again from zero after Restart.
 */
#include <gtest/gtest.h>

#include "engine/core/Trace.h"
#include "engine/platform/Haptics.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

using HapticsTest = EngineTest;

TEST_F(HapticsTest, EachImpactIsLoggedCountedByKindAndTracedInOrder) {
  // Must exist before the first Impact, since it is the source of the three records read below.
  ScopedTraceCapture trace;
  Haptics::Impact(HapticImpact::Light);
  Haptics::Impact(HapticImpact::Medium);
  Haptics::Impact(HapticImpact::Light);

  EXPECT_EQ(Haptics::Count(HapticImpact::Light), 2);
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 1);
  EXPECT_EQ(log_->Count("[Haptic] light"), 2);
  EXPECT_EQ(log_->Count("[Haptic] medium"), 1);
  auto records = trace.OfKind("haptic");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].Text("impact"), "light");
  EXPECT_EQ(records[1].Text("impact"), "medium");
  EXPECT_EQ(records[2].Text("impact"), "light");
}

TEST_F(HapticsTest, CountsStartAtZeroWithEachRuntime) {
  EXPECT_EQ(Haptics::Count(HapticImpact::Light), 0);
  Haptics::Impact(HapticImpact::Medium);
  Restart();
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 0);
  Haptics::Impact(HapticImpact::Medium);
  // One, not two: the impact made before Restart must not carry over.
  EXPECT_EQ(Haptics::Count(HapticImpact::Medium), 1);
}

}  // namespace
}  // namespace pel::test
