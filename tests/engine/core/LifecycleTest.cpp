/*
 * Checks the order and timing of component callbacks, deferred destruction, activation, lookups
 * and transform arithmetic. Probe components write each callback as "label:Event" into one shared
 * journal, and the tests compare that journal with the expected sequence or count entries in it.
 * Callbacks such as Awake arrive at once, while Start and Update need frames, so each test chooses
 * with care how many frames to run before it looks.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Probe.h"
#include "engine/core/Runtime.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// Spawns a probe from its Update in the frame given.
class Spawner : public Component {
 public:
  int spawnAtFrame = 2;
  Handle<GameObject> spawned;
  void Update() override {
    // Equality limits this to one spawn, however many frames follow.
    if (Runtime::Current().frameCount() == spawnAtFrame) {
      GameObject* o = GameObject::Create("late");
      auto p = std::make_unique<Probe>();
      // Set before the component is added, because Awake runs while it is being added and journals
      // the label.
      p->label = "late";
      o->AddComponent(std::move(p));
      spawned = o;
    }
  }
};

class Lifecycle : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The journal is a static that outlives a test, so entries of an earlier test in the same
    // process must be removed.
    Journal().clear();
  }
  // Builds the probe first and adds it afterwards, so that its first entry already carries the
  // right label. The object gets the same name, which lets tests find it by path.
  Probe* MakeProbe(const std::string& label, Transform* parent = nullptr) {
    GameObject* o = rt().CreateObject(label, parent);
    auto p = std::make_unique<Probe>();
    p->label = label;  // before Awake, which journals it
    return static_cast<Probe*>(o->AddComponent(std::move(p)));
  }
  // Counts entries equal to the full text, so "a:Start" does not match "ba:Start".
  long CountOf(const std::string& entry) { return std::count(Journal().begin(), Journal().end(), entry); }
};

// The first comparison comes before any frame has run, which shows that Awake and OnEnable don't
// wait for one. The two frames then add a single Start, ahead of two Updates.
TEST_F(Lifecycle, AwakeAndOnEnableAtOnceStartBeforeFirstUpdate) {
  MakeProbe("a");
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  Frames(2);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update"}));
}

TEST_F(Lifecycle, ObjectCreatedDuringUpdateStartsInTheNextFrame) {
  GameObject* host = rt().CreateObject("host");
  auto* spawner = host->AddComponent<Spawner>();
  Frames(2);  // frame 2 spawns
  ASSERT_TRUE(spawner->spawned);
  EXPECT_EQ(CountOf("late:Awake"), 1);
  EXPECT_EQ(CountOf("late:Start"), 0) << "started in the frame it was created";
  EXPECT_EQ(CountOf("late:Update"), 0);
  Frames(1);
  EXPECT_EQ(CountOf("late:Start"), 1);
  EXPECT_EQ(CountOf("late:Update"), 1);
}

// Destruction is marked at once but carried out later. The killer acts in frame 2 and must still
// reach the object through its handle with the pending flag set; after that frame, handles to both
// the object and its component read as absent.
TEST_F(Lifecycle, DestroyedObjectStaysForTheRestOfTheFrameThenReadsAbsent) {
  Probe* victim = MakeProbe("victim");
  MakeProbe("child", &victim->gameObject()->transform());
  Handle<GameObject> handle(victim->gameObject());
  Handle<Probe> component(victim);

  struct Killer : Component {
    Handle<GameObject> target;
    bool sawAfterDestroy = false;
    void Update() override {
      if (Runtime::Current().frameCount() != 2) return;
      Destroy(target.get());
      sawAfterDestroy = static_cast<bool>(target) && target->isDestroyPending();
    }
  };
  auto* killer = rt().CreateObject("killer")->AddComponent<Killer>();
  killer->target = handle;
  // Only frame 1 has run here, so the killer has not acted and the handle is still good.
  Frames(1);
  EXPECT_TRUE(handle);
  Frames(1);
  EXPECT_TRUE(killer->sawAfterDestroy) << "the object must exist for the rest of the frame";
  EXPECT_FALSE(handle);
  EXPECT_FALSE(component);
  EXPECT_TRUE(handle.IsExpired());
  EXPECT_EQ(rt().FindByPath("victim"), nullptr);
  // Children are torn down first, each with OnDisable before OnDestroy.
  auto at = [&](const std::string& e) { return std::find(Journal().begin(), Journal().end(), e) - Journal().begin(); };
  // An entry that was never written gets the journal's size as its position, so a missing callback
  // on the left side makes the comparison fail.
  EXPECT_LT(at("child:OnDestroy"), at("victim:OnDestroy"));
  EXPECT_LT(at("victim:OnDisable"), at("victim:OnDestroy"));
  // A handle to a destroyed object never equals one to a live object.
  Handle<GameObject> live(killer->gameObject());
  EXPECT_FALSE(handle == live);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  Probe* p = MakeProbe("p");
  GameObject* o = p->gameObject();
  // Destroying the component rather than its object: after the frame the component is gone, with
  // one OnDestroy, and the object can still be found.
  Destroy(p);
  Frames(1);
  EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(CountOf("p:OnDestroy"), 1);
  EXPECT_NE(rt().FindByPath("p"), nullptr);
}

// The child is stopped only through its parent: its own flag stays true while its state in the
// hierarchy is false. Each counter stays at 1 over three frames and goes to 2 once things are
// switched back on.
TEST_F(Lifecycle, DisabledComponentsAndInactiveObjectsGetNoUpdate) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  Probe* child = MakeProbe("child", &b->gameObject()->transform());
  Frames(1);
  a->SetEnabled(false);
  b->gameObject()->SetActive(false);
  EXPECT_FALSE(child->gameObject()->activeInHierarchy());
  EXPECT_TRUE(child->gameObject()->activeSelf());
  Frames(3);
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b->updates, 1);
  EXPECT_EQ(child->updates, 1);
  EXPECT_EQ(CountOf("child:OnDisable"), 1);
  b->gameObject()->SetActive(true);
  a->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(child->updates, 2);
  EXPECT_EQ(a->updates, 2);
  // One OnEnable from creation and one from reactivation, whereas Awake happens once in a
  // component's life.
  EXPECT_EQ(CountOf("child:OnEnable"), 2);
  EXPECT_EQ(CountOf("child:Awake"), 1);
}

TEST_F(Lifecycle, ObjectCreatedInactiveAwakesOnFirstActivation) {
  GameObject* o = rt().CreateObject("sleeper");
  o->SetActive(false);
  // The label can be set after adding here, because the object is inactive and Awake has not run
  // yet. On an active object the first entry would read "probe:Awake".
  o->AddComponent<Probe>()->label = "sleeper";
  Frames(2);
  EXPECT_TRUE(Journal().empty());
  o->SetActive(true);
  Frames(1);
  EXPECT_EQ(Journal(),
            (std::vector<std::string>{"sleeper:Awake", "sleeper:OnEnable", "sleeper:Start", "sleeper:Update"}));
}

TEST_F(Lifecycle, ApplicationMessagesReachActiveEnabledComponents) {
  MakeProbe("on");
  Probe* off = MakeProbe("off");
  off->SetEnabled(false);
  // Drops the entries from creating the probes and disabling one, so that only the application
  // messages remain to compare.
  Journal().clear();
  rt().SendApplicationPause(true);
  rt().SendApplicationFocus(false);
  rt().SendApplicationQuit();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"on:Pause", "on:Blur", "on:Quit"}));
  EXPECT_TRUE(rt().quitRequested());
}

// The inactive object is left out of both lookups, although it has the tag too. The other one must
// be found by tag even after DontDestroyOnLoad.
TEST_F(Lifecycle, LookupByTypeIsActiveOnlyAndByTagCoversSurvivors) {
  Probe* a = MakeProbe("a");
  a->gameObject()->SetTag("shape");
  Probe* b = MakeProbe("b");
  b->gameObject()->SetTag("shape");
  DontDestroyOnLoad(b->gameObject());
  a->gameObject()->SetActive(false);
  EXPECT_EQ(rt().FindObjectOfType<Probe>(), b);
  EXPECT_EQ(rt().FindObjectsOfType<Probe>().size(), 1u);
  EXPECT_EQ(rt().FindGameObjectsWithTag("shape"), (std::vector<GameObject*>{b->gameObject()}));
}

// Needs no journal or resources, so it builds its own runtime with a resource root that holds
// nothing.
TEST(Transforms, WorldValuesFollowTheParentChain) {
  RuntimeOptions o;
  o.resourceRoots = {"/nonexistent"};
  Runtime rt(o);
  GameObject* parent = rt.CreateObject("parent");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalRotation(90);
  parent->transform().SetLocalScale({2, 2, 1});
  GameObject* child = rt.CreateObject("child", &parent->transform());
  child->transform().SetLocalPosition({1, 0, -1});
  // The child's (1, 0) is scaled by 2 to (2, 0), turned by 90 degrees to (0, 2) and moved by the
  // parent's (10, 0) to (10, 2). The z scale is 1, so z stays -1.
  Vec3 w = child->transform().position();
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 2, 1e-5);
  EXPECT_NEAR(w.z, -1, 1e-5);
  EXPECT_NEAR(child->transform().rotation(), 90, 1e-5);
  // Reparenting keeps the world position by default.
  child->transform().SetParent(nullptr);
  // Without a parent, local and world position are the same, so y is now 2.
  EXPECT_NEAR(child->transform().localPosition().y, 2, 1e-5);
  child->transform().SetParent(&parent->transform());
  // The way back undoes the parent's steps: (10, 2) less (10, 0) is (0, 2), turned back it is (2,
  // 0), and divided by 2 it gives x = 1 again.
  EXPECT_NEAR(child->transform().localPosition().x, 1, 1e-5);
  // Sibling order.
  GameObject* second = rt.CreateObject("second", &parent->transform());
  second->transform().SetSiblingIndex(0);
  // Index 0 moves the later object ahead of the first child; lookups by name and by path are not
  // affected by the order.
  EXPECT_EQ(parent->transform().GetChild(0)->gameObject(), second);
  EXPECT_EQ(parent->transform().Find("child")->gameObject(), child);
  EXPECT_EQ(rt.FindByPath("parent/second"), second);
}

}  // namespace
}  // namespace pel::test
