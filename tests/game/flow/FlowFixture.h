#pragma once
// A runtime with the flow test scenes: scene 0 holds Globals with three small levels, scene 1
// a Manager with three worlds, a skip button, an inert hint button and the level-complete panel.
#include <string>

#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/physics/Rigidbody2D.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "support/EngineTest.h"

namespace pel::test {

class FlowTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "flow"; }

  // Boots through the menu scene, as the game does.
  void BootMenu() { ASSERT_TRUE(rt().LoadSceneNow(0)); }

  // Opens level index in the play scene and runs until its Manager has made the level and
  // its zones have started.
  void OpenLevel(int index) {
    ASSERT_NE(Globals::Instance(), nullptr);
    Globals::Instance()->levelIndex = index;
    ASSERT_TRUE(rt().LoadSceneNow(1));
    Frames(2);
    ASSERT_NE(Manager::Instance(), nullptr);
  }

  FinishTrigger* Zone(const std::string& name) {
    for (FinishTrigger* z : rt().FindObjectsOfType<FinishTrigger>())
      if (z->gameObject()->name() == name) return z;
    return nullptr;
  }

  // A body from a test template, resting on the ground (top at y = -6) at x.
  GameObject* Spawn(const std::string& path, float x, float y = -5.55f) {
    auto tpl = Template::Load(path);
    EXPECT_TRUE(tpl && tpl->root()) << path;
    GameObject* o = rt().Instantiate(*tpl);
    o->transform().SetPosition(Vec3(x, y, 0));
    return o;
  }

  // Teleports a body far from every zone.
  void Remove(GameObject* o) {
    o->transform().SetPosition(Vec3(40, 40, 0));
    if (auto* rb = o->GetComponent<Rigidbody2D>()) rb->SetBodyType(RigidbodyType2D::Static);
  }

  // Frames until the zone reports a shape, at most limit; the count run.
  int FramesUntilTouching(FinishTrigger* zone, int limit = 30) {
    for (int i = 1; i <= limit; ++i) {
      Frames(1);
      if (zone->shapeIsTouching) return i;
    }
    return -1;
  }

  // Frames of 1/60 s whose summed frame times (as the zone adds them) first reach seconds.
  static int FramesToReach(float seconds) {
    float sum = 0;
    int n = 0;
    while (sum < seconds) {
      sum += static_cast<float>(1.0 / 60.0);
      ++n;
    }
    return n;
  }
};

}  // namespace pel::test
