// The editor's history: a table of edits, each undone and redone, returns the level to every
// earlier state exactly; a drag is one step; an edit after an undo drops what could be redone.
#include <gtest/gtest.h>

#include <functional>

#include "game/editor/EditorDocument.h"

namespace {

// The tests address parts by index: the ground is 0, the zone 1. The zone rests on the ground: the
// ground's top is -7.3 + 1.3 = -6, and half the zone's height, 0.65, puts its centre at -5.35.
UserLevel Start() {
  UserLevel l;
  l.name = "Start";
  l.parts = {{PartKind::Ground, 0, -7.3f, 10, 2.6f, 0, 3}, {PartKind::FinishZone, 2, -5.35f, 2.6f, 1.3f, 0, 3}};
  return l;
}

TEST(EditorHistory, UndoAndRedoOverATableOfEditsReturnToEachEarlierStateExactly) {
  struct Edit {
    const char* what;
    std::function<bool(EditorDocument&)> apply;
  };
  SolutionStep draw;
  draw.outline = {{0, 0}, {1, 0}, {1, 1}};
  // Order matters, as each edit names parts by their index at that moment. Add returns the new
  // part's index, so the shelf is 2 and the spikes are 3.
  const std::vector<Edit> edits = {
      {"add a shelf",
       [](EditorDocument& d) {
         return d.Add({PartKind::Shelf, 1, 0, 3, 0.5f, 0, 3}) == 2;
       }},
      {"move it", [](EditorDocument& d) { return d.Move(2, 1.5f, -1); }},
      {"turn it into a ramp", [](EditorDocument& d) { return d.Rotate(2, 30); }},
      {"resize it", [](EditorDocument& d) { return d.Resize(2, 4, 0.4f); }},
      {"add spikes",
       [](EditorDocument& d) {
         return d.Add({PartKind::Spikes, -2, -5.7f, 1.8f, 0.55f, 0, 3}) == 3;
       }},
      {"hold time of the zone", [](EditorDocument& d) { return d.SetHold(1, 5); }},
      {"delete the ground", [](EditorDocument& d) { return d.Remove(0); }},
      {"rename", [](EditorDocument& d) { return d.SetName("Renamed"); }},
      {"tip", [](EditorDocument& d) { return d.SetTip("mind the spikes"); }},
      {"ink", [](EditorDocument& d) { return d.SetInk(4); }},
      {"add a ball",
       [](EditorDocument& d) {
         // Removing the ground moved the others down (zone 0, shelf 1, spikes 2), so the ball
         // comes in at 3.
         return d.Add({PartKind::Ball, 0, 3, 0.8f, 0.2f, 0, 3}) == 3;
       }},
      {"start the ball moving", [](EditorDocument& d) { return d.SetVelocity(3, 2, 1); }},
      {"record a solution", [draw](EditorDocument& d) { return d.SetSolution({draw}); }},
      {"delete the spikes", [](EditorDocument& d) { return d.Remove(2); }},
  };
  EditorDocument doc;
  doc.Reset(Start());
  // Holds one entry more than edits: states[i] is the level before edits[i], and states[i + 1] the
  // level after it.
  std::vector<UserLevel> states = {doc.level()};
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    ASSERT_TRUE(e.apply(doc));
    EXPECT_NE(doc.level(), states.back()) << "the edit changed the level";
    states.push_back(doc.level());
  }
  // The ball was added 0.8 wide and 0.2 high. It is last in the list, at index 2, now that the
  // spikes are gone.
  EXPECT_EQ(doc.level().parts.back().height, 0.8f) << "a ball stays round";
  // The condition decrements i before the body runs, so 15 states give 13 down to 0, and the
  // newest state is skipped because the document is already there.
  for (std::size_t i = states.size() - 1; i-- > 0;) {
    SCOPED_TRACE(edits[i].what);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.level(), states[i]);
  }
  EXPECT_FALSE(doc.Undo()) << "nothing before the start";
  for (std::size_t i = 1; i < states.size(); ++i) {
    SCOPED_TRACE(edits[i - 1].what);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.level(), states[i]);
  }
  EXPECT_FALSE(doc.Redo());

  // An edit after undoing leaves nothing to redo.
  ASSERT_TRUE(doc.Undo());
  // Part 0 is the zone here, since the ground is still deleted. The move replaces the spikes'
  // deletion that was waiting to be redone.
  ASSERT_TRUE(doc.Move(0, -3, 0));
  EXPECT_FALSE(doc.canRedo());
}

TEST(EditorHistory, ADragIsOneStepAndEditsThatChangeNothingAreNotSteps) {
  EditorDocument doc;
  doc.Reset(Start());
  const UserLevel before = doc.level();
  doc.BeginGesture();
  // x runs from 2.1 to 5, a new place each time, so every Move reports a change.
  for (int i = 1; i <= 30; ++i) ASSERT_TRUE(doc.Move(1, 2 + 0.1f * static_cast<float>(i), -5));
  doc.EndGesture();
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(doc.level(), before);
  EXPECT_FALSE(doc.canUndo());

  // The undo above put the zone back at (2, -5.35), which makes this move a change of nothing.
  EXPECT_FALSE(doc.Move(1, 2, -5.35f)) << "the place it already has";
  EXPECT_FALSE(doc.Move(9, 0, 0)) << "no such part";
  EXPECT_FALSE(doc.SetName("../x")) << "not a level name";
  EXPECT_FALSE(doc.SetVelocity(1, 3, 0)) << "a finish zone does not move";
  EXPECT_FALSE(doc.canUndo());
}

TEST(EditorHistory, ValuesStayInsideWhatALevelFileHolds) {
  EditorDocument doc;
  doc.Reset(Start());
  ASSERT_TRUE(doc.Resize(0, 1e9f, 0));
  EXPECT_EQ(doc.level().parts[0].width, 60.f);
  EXPECT_EQ(doc.level().parts[0].height, 0.05f);
  // 540 - 360 = 180, and the half turn keeps its positive sign.
  ASSERT_TRUE(doc.Rotate(0, 540));
  EXPECT_EQ(doc.level().parts[0].angle, 180.f);
  // The angle is set, not added to the 180 already there: -190 + 360 = 170.
  ASSERT_TRUE(doc.Rotate(0, -190));
  EXPECT_EQ(doc.level().parts[0].angle, 170.f);
  EXPECT_FLOAT_EQ(EditorDocument::Snap(1.26f, 0.25f), 1.25f);
  // -0.13 / 0.25 = -0.52 rounds to -1 step; cutting off the fraction would give 0.
  EXPECT_FLOAT_EQ(EditorDocument::Snap(-0.13f, 0.25f), -0.25f);
}

}  // namespace
