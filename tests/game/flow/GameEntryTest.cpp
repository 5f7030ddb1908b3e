// Start-up, delayed calls, the drawn-shape registry and the sorting-order helpers, with real
// shapes drawn through the pointer.
#include <gtest/gtest.h>

#include <vector>

#include "FlowFixture.h"
#include "engine/core/Input.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/flow/GameEntry.h"
#include "game/flow/LaunchRequest.h"
#include "game/hints/StageHint.h"
#include "game/shapes/Line.h"
#include "sdk/core/VantuSDK.h"
#include "services/PelmoraSetting.h"

namespace pel::test {
namespace {

using Pelmora::GameEntry;

// Draws shapes as a player would and checks what GameEntry does with them: world points become
// screen points through the main camera, go to Input frame by frame, and the finished shapes are
// found again as handles in GameEntry's linesObjects. A handle turns false once its object is
// gone, so live entries and list size are counted separately. The tests boot the menu scene before
// they use GameEntry or Globals, and OpenLevel asserts that Globals exists.
class Entry : public FlowTest {
 protected:
  Vec2 Screen(Vec2 world) { return Camera::main()->WorldToScreenPoint(world); }

  // Draws a closed square outline of side s around c, one sample per frame, and lets it land.
  GameObject* DrawSquare(Vec2 c, float s = 1.0f) {
    // Five samples a side make 20 points, and the last stops a fifth of a side short of the start.
    // For c = (0, 2) and s = 1 the stroke begins at (-0.5, 2.5), runs clockwise and ends at (-0.5,
    // 2.3).
    std::vector<Vec2> pts;
    const int perSide = 5;
    const Vec2 corners[4] = {{c.x - s / 2, c.y + s / 2},
                             {c.x + s / 2, c.y + s / 2},
                             {c.x + s / 2, c.y - s / 2},
                             {c.x - s / 2, c.y - s / 2}};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < perSide; ++i) {
        const Vec2 a = corners[k], b = corners[(k + 1) % 4];
        const float t = static_cast<float>(i) / perSide;
        pts.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
      }
    Input::Press(Screen(pts.front()));
    // The press gets a frame of its own, so the stroke starts at the first point before any move
    // arrives.
    Frames(1);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      Input::Move(Screen(pts[i]));
      Frames(1);
    }
    Input::Release(Screen(pts.back()));
    Frames(60);
    // The last live handle is taken as the shape just drawn, which relies on new shapes being
    // added at the end. With no live entry the result is null, so callers assert on it.
    GameObject* newest = nullptr;
    for (auto& h : GameEntry::Instance()->linesObjects)
      if (h) newest = h.get();
    return newest;
  }

  void Tap(Vec2 world) {
    Input::Press(Screen(world));
    Frames(1);
    Input::Release(Screen(world));
    Frames(2);
  }

  // Where a finished shape is now: its body moves the outline away from the object's origin.
  static Vec2 Centre(GameObject* shape) { return shape->GetComponent<Collider2D>()->bounds().center(); }

  int LiveEntries() {
    int n = 0;
    for (auto& h : GameEntry::Instance()->linesObjects)
      if (h) ++n;
    return n;
  }
};

TEST_F(Entry, StartUpRunsOnceAndASecondMenuLoadKeepsTheFirstGlobals) {
  BootMenu();
  Globals* first = Globals::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->gameObject()->survivesSceneLoad());
  ASSERT_NE(GameEntry::Instance(), nullptr);
  EXPECT_EQ(GameEntry::Instance()->gameObject(), VantuSDK::HostObject()) << "on the SDK's persistent object";
  ASSERT_TRUE(Pelmora::PelmoraSetting::instance().StageHint);
  EXPECT_TRUE(Pelmora::PelmoraSetting::instance().mainBlock);

  // Marks the first Globals, so that the check below shows its state survived the second load.
  first->levelIndex = 2;
  ASSERT_TRUE(rt().LoadSceneNow(0));
  // The frame gives the copy time to go before the Globals objects are counted.
  Frames(1);
  EXPECT_EQ(Globals::Instance(), first);
  EXPECT_EQ(Globals::Instance()->levelIndex, 2);
  EXPECT_EQ(rt().FindObjectsOfType<Globals>().size(), 1u) << "the copy destroyed itself";
  EXPECT_EQ(VantuSDK::HostObject()->GetComponents<GameEntry>().size(), 1u) << "Init is not repeated";
}

TEST_F(Entry, DelayCallsOnTheNextFrameOrAfterItsTimeAcrossSceneLoads) {
  BootMenu();
  // The callbacks hold these counters by reference, so the frames that run them must come before
  // the test body ends.
  int zero = 0, negative = 0, twoSeconds = 0;
  GameEntry::Delay(0, [&] { ++zero; });
  GameEntry::Delay(-1, [&] { ++negative; });
  GameEntry::Delay(2, [&] { ++twoSeconds; });
  GameEntry::Delay(0.5f, nullptr);  // waits, then does nothing
  EXPECT_EQ(zero + negative, 0) << "never within the calling frame";
  Frames(1);
  EXPECT_EQ(zero, 1);
  EXPECT_EQ(negative, 1);
  OpenLevel(0);  // a scene load in between
  // Two seconds are 120 frames: about 103 have run after this, and 133 after the next 30, so the
  // call falls between the two checks.
  Frames(100);
  EXPECT_EQ(twoSeconds, 0);
  Frames(30);
  EXPECT_EQ(twoSeconds, 1);
  Frames(120);
  EXPECT_EQ(zero + negative + twoSeconds, 3) << "each call runs once";
}

TEST_F(Entry, TheRegistryKeepsOneEntryPerObjectAndIgnoresUnknownRemovals) {
  BootMenu();
  GameEntry* entry = GameEntry::Instance();
  GameObject* a = rt().CreateObject("A");
  GameObject* b = rt().CreateObject("B");
  entry->AddLineObject(a);
  entry->AddLineObject(a);
  entry->AddLineObject(b);
  // Three adds give two entries, as the second add of a changes nothing.
  ASSERT_EQ(entry->linesObjects.size(), 2u);
  entry->RemoveLineObject(rt().CreateObject("Stranger"));
  EXPECT_EQ(entry->linesObjects.size(), 2u);
  entry->RemoveLineObject(a);
  ASSERT_EQ(entry->linesObjects.size(), 1u);
  // Removal closes the gap, so b moves from index 1 to 0.
  EXPECT_EQ(entry->linesObjects[0].get(), b);
}

TEST_F(Entry, SetLineStateReachesEveryRegisteredShapeOnceAlthoughDestroyedOnesLeaveTheList) {
  BootMenu();
  OpenLevel(2);
  // One-unit squares with centres three units apart are drawn with gaps of two units, so they
  // start well clear of each other.
  GameObject* s1 = DrawSquare({-3, 2});
  GameObject* s2 = DrawSquare({0, 2});
  GameObject* s3 = DrawSquare({3, 2});
  ASSERT_TRUE(s1 && s2 && s3);
  ASSERT_EQ(LiveEntries(), 3);
  // Entries the broadcast must skip: an object without a Line, and one already gone.
  GameObject* plain = rt().CreateObject("Plain");
  GameEntry::Instance()->AddLineObject(plain);
  // Taken before the broadcast, since the shapes leave the registry because of it; the states are
  // then read before another frame runs.
  Handle<Line> l1 = s1->GetComponent<Line>(), l2 = s2->GetComponent<Line>(), l3 = s3->GetComponent<Line>();

  GameEntry::Instance()->SetLineState(LineState::Destory_State);
  EXPECT_EQ(l1->lineState, LineState::Destory_State);
  EXPECT_EQ(l2->lineState, LineState::Destory_State) << "the second shape is not skipped when the first leaves";
  EXPECT_EQ(l3->lineState, LineState::Destory_State);
  Frames(2);
  for (GameObject* s : {s1, s2, s3}) EXPECT_FALSE(s->activeSelf()) << s->name();
  EXPECT_EQ(LiveEntries(), 1) << "the shapes left the registry; the plain object stays";
}

TEST_F(Entry, EntriesDestroyedByASceneLoadStayAndAreSkipped) {
  BootMenu();
  OpenLevel(2);
  ASSERT_NE(DrawSquare({0, 2}), nullptr);
  OpenLevel(2);  // the shape dies with the scene; its entry stays
  // The size still counts the dead entry, which the broadcast then has to pass at index 0 before
  // it gets to the fresh shape.
  ASSERT_EQ(GameEntry::Instance()->linesObjects.size(), 1u);
  EXPECT_FALSE(GameEntry::Instance()->linesObjects[0]);
  GameObject* fresh = DrawSquare({0, 2});
  ASSERT_NE(fresh, nullptr);
  GameEntry::Instance()->SetLineState(LineState::Hidden_State);
  EXPECT_EQ(fresh->GetComponent<Line>()->lineState, LineState::Hidden_State);
  GameEntry::Instance()->SetLineState(LineState::Visible_State);
  EXPECT_EQ(fresh->GetComponent<Line>()->lineState, LineState::Visible_State);
}

TEST_F(Entry, ATapDestroysAFinishedShapeButNotOnceTheLevelIsComplete) {
  BootMenu();
  OpenLevel(2);
  // With the ground at y = -6, a one-unit square centred on -5.4 starts 0.1 above it and has
  // hardly any way to fall.
  GameObject* tapped = DrawSquare({-2, -5.4f});
  GameObject* kept = DrawSquare({2, -5.4f});
  ASSERT_TRUE(tapped && kept);
  Frames(30);
  Tap(Centre(tapped));
  EXPECT_FALSE(tapped->activeSelf()) << "a tap removes a finished shape";

  Manager::Instance()->SkipLevel();
  Frames(1);
  Tap(Centre(kept));
  EXPECT_TRUE(kept->activeSelf()) << "after the level is complete shapes stay";
}

TEST_F(Entry, SortingOrderChangesLeaveInactiveChildrenAlone) {
  BootMenu();
  GameObject* root = rt().CreateObject("Shape");
  GameObject* activeChild = rt().CreateObject("Back", &root->transform());
  GameObject* inactiveChild = rt().CreateObject("Hidden", &root->transform());
  for (GameObject* o : {root, activeChild, inactiveChild}) {
    // 7 differs from both values set later, so a renderer still at 7 was not touched.
    o->AddComponent<MeshRenderer>()->sortingOrder = 7;
    o->AddComponent<SpriteRenderer>()->sortingOrder = 7;
  }
  inactiveChild->SetActive(false);
  GameEntry::Instance()->ChangeLineOrderLayer(root, -2);
  EXPECT_EQ(root->GetComponent<MeshRenderer>()->sortingOrder, -2);
  EXPECT_EQ(activeChild->GetComponent<MeshRenderer>()->sortingOrder, -2);
  EXPECT_EQ(inactiveChild->GetComponent<MeshRenderer>()->sortingOrder, 7);
  EXPECT_EQ(root->GetComponent<SpriteRenderer>()->sortingOrder, 7) << "only mesh renderers";
  GameEntry::Instance()->ChangeFaceOrderLayer(root, 1);
  EXPECT_EQ(activeChild->GetComponent<SpriteRenderer>()->sortingOrder, 1);
  EXPECT_EQ(inactiveChild->GetComponent<SpriteRenderer>()->sortingOrder, 7);

  // A template's objects are never in a scene; their inactive parts are left alone all the same.
  auto tpl = Template::FromText(R"({"name": "Face", "components": [{"type": "SpriteRenderer", "sortingOrder": 7}],
      "children": [{"name": "Eyes", "components": [{"type": "SpriteRenderer", "sortingOrder": 7}]},
                   {"name": "Tears", "active": false, "components": [{"type": "SpriteRenderer", "sortingOrder": 7}],
                    "children": [{"name": "Drop", "components": [{"type": "SpriteRenderer", "sortingOrder": 7}]}]}]})",
                                "Face.json", false);
  ASSERT_TRUE(tpl && tpl->root());
  GameEntry::Instance()->ChangeFaceOrderLayer(tpl->root(), 1);
  // The argument true includes inactive objects, and parents come before their children: Face,
  // Eyes, Tears, Drop. Drop is itself active, so its 7 shows that an inactive parent shields what
  // is below it.
  auto orders = tpl->root()->GetComponentsInChildren<SpriteRenderer>(true);
  ASSERT_EQ(orders.size(), 4u);
  EXPECT_EQ(orders[0]->sortingOrder, 1);
  EXPECT_EQ(orders[1]->sortingOrder, 1);
  EXPECT_EQ(orders[2]->sortingOrder, 7) << "the inactive child";
  EXPECT_EQ(orders[3]->sortingOrder, 7) << "under the inactive child";
}

TEST_F(Entry, TheLaunchLevelOpensThatLevelThroughTheMenuScene) {
  // Levels count from 1 here, so 2 ends up as levelCounter 1. The request has to be in place
  // before the menu scene runs.
  LaunchRequest::Set({2, false});
  BootMenu();
  Frames(3);
  EXPECT_EQ(rt().activeSceneIndex(), 1);
  ASSERT_NE(Manager::Instance(), nullptr);
  EXPECT_EQ(Manager::Instance()->levelCounter, 1);
}

}  // namespace
}  // namespace pel::test
