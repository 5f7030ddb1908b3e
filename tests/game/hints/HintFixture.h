#pragma once
// The game's own menu and play scene with the ads manager running on the stand-in ad network,
// so a hint is unlocked the way a player unlocks it: the Hint button, a choice in the hint panel,
// a rewarded video that is watched to its end (or closed early), then the hint. Drawing and
// tracing go through the real input and frame loop, in world units converted by the camera.
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/hints/HintManager.h"
#include "game/shapes/DrawLines.h"
#include "kits/ads/AdNetwork.h"
#include "monetization/AdsManager.h"
#include "sdk/ads/VantuAdSDK.h"
#include "support/EngineTest.h"

namespace hints_test {

class HintTest : public pel::test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(rt().LoadSceneNow(0));  // the menu makes Globals and starts the game's services
    ASSERT_NE(Globals::Instance(), nullptr);
    // Short videos keep the cases quick; the rules do not depend on the length.
    adnet::AdNetworkSettings& ads = adnet::AdNetwork::Settings();
    ads.rewardVideoSeconds = 2;
    ads.rewardVideoCloseAfter = 1;
    ads.loadLatencyMin = ads.loadLatencyMax = 0.2f;
    ads.fillRateRewardVideo = 1;
    ads.loadFailRate = ads.playFailRate = ads.showFailRate = 0;
    AdsManager::Init();
    ASSERT_NE(AdsManager::instance(), nullptr);
    Frames(90);  // the first rewarded video is asked for after 1 s and loads
  }

  void OpenLevel(int index) {
    Globals::Instance()->levelIndex = index;
    ASSERT_TRUE(rt().LoadSceneNow(1));
    Frames(2);
    ASSERT_NE(Manager::Instance(), nullptr);
  }

  HintManager& hints() { return HintManager::instance(); }
  Manager* manager() { return Manager::Instance(); }

  bool Tap(const std::string& path) {
    pel::EventSystem* events = pel::EventSystem::current();
    if (!events || !events->PressPath(path)) return false;
    Frames(1);
    return true;
  }

  // Opens the hint panel and picks hint 1 or 2; true when a rewarded video came up.
  bool ChooseHint(int which) {
    if (!Tap("Canvas/HintButton")) return false;
    if (!Tap(which == 1 ? "Canvas/HintPanel/Hint1" : "Canvas/HintPanel/Hint2")) return false;
    Frames(2);
    return adnet::AdNetwork::IsShowingFullScreen();
  }

  // The panel's choice as its button calls it, for moments when the Hint button is hidden (a hint
  // shows); true when a rewarded video came up.
  bool PickHintChoice(int which) {
    manager()->HintOnClick(which);
    Frames(2);
    return adnet::AdNetwork::IsShowingFullScreen();
  }

  // Plays the video that is up: to its end, or only until its close button appears. Then
  // closes it and lets the reward answer arrive (0.3 s after the close).
  void FinishVideo(bool toTheEnd) {
    const float length = adnet::AdNetwork::Settings().rewardVideoSeconds;
    const float closeAfter = adnet::AdNetwork::Settings().rewardVideoCloseAfter;
    const float until = toTheEnd ? length + 0.1f : closeAfter + 0.05f;
    for (int i = 0; i < 60 * 30 && adnet::AdNetwork::FullScreenSeconds() < until; ++i) Frames(1);
    ASSERT_TRUE(Tap(adnet::kCloseButtonPath));
    ASSERT_FALSE(adnet::AdNetwork::IsShowingFullScreen());
    Frames(30);
  }

  // Chooses a hint and watches its video to the end.
  void TakeHint(int which) {
    ASSERT_TRUE(ChooseHint(which)) << "no rewarded video for hint " << which << " fail "
                                   << adnet::AdNetwork::Settings().loadFailRate;
    FinishVideo(true);
    Frames(60);  // the next rewarded video loads meanwhile
  }

  pel::Vec2 Screen(pel::Vec2 world) { return pel::Camera::main()->WorldToScreenPoint(world); }

  // A press at the first point, one pointer sample per frame along the rest, a release.
  void Draw(const std::vector<pel::Vec2>& pts) {
    pel::Input::Press(Screen(pts.front()));
    Frames(2);
    for (std::size_t i = 1; i < pts.size(); ++i) {
      pel::Input::Move(Screen(pts[i]));
      Frames(1);
    }
    pel::Input::Release(Screen(pts.back()));
    Frames(1);
  }

  // The dotted outline that hint 2 presents now, or null.
  pel::GameObject* PresentedOutline() {
    for (pel::GameObject* o : rt().FindGameObjectsWithTag(HintManager::_hintTag))
      if (o->activeInHierarchy() && o->transform().parent() && o->transform().parent()->gameObject()->name() == "Hints")
        return o;
    return nullptr;
  }

  // Traces the presented outline with the pointer, along its own points, as a player would.
  void TraceOutline(pel::GameObject* outline) {
    auto* line = outline->GetComponent<pel::LineRenderer>();
    ASSERT_NE(line, nullptr);
    std::vector<pel::Vec2> pts;
    for (const pel::Vec3& p : line->positions()) pts.push_back({p.x, p.y});
    ASSERT_GE(pts.size(), 6u);
    Draw(pts);
  }

  int Count(const std::string& name) {
    int n = 0;
    rt().ForEachObject([&](pel::GameObject* o) {
      if (o->name() == name && !o->isDestroyPending()) ++n;
    });
    return n;
  }

  // Live objects under "Hints" with the tag.
  int HintObjects(const std::string& tag) {
    int n = 0;
    rt().ForEachObject([&](pel::GameObject* o) {
      if (!o->isDestroyPending() && o->CompareTag(tag) && o->transform().parent() &&
          o->transform().parent()->gameObject()->name() == "Hints")
        ++n;
    });
    return n;
  }
};

}  // namespace hints_test
