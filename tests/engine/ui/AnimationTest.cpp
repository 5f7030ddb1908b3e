/*
 * Drives the engine's Animation component on a pop-up built from JSON and checks what reaches its
 * scale, group alpha and anchored position. The fixture parses the scene text, instantiates its
 * roots and keeps pointers to the parts; the tests then play a clip and step the game by a set
 * number of frames. Sixty frames make one second here, so the expected numbers follow from linear
 * interpolation between keys, except where a key steps.
 */
#include <gtest/gtest.h>

#include "UiTest.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/ui/Animation.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace pel::test {
namespace {

// A pop-up that grows from half size over one second while it fades in, and slides up.
constexpr const char* kPopup = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Popup", "components": [
      {"type": "RectTransform", "sizeDelta": [300, 200]},
      {"type": "CanvasGroup"},
      {"type": "Animation", "clips": [
        {"name": "Show",
         "scale": [{"t": 0, "v": [0.5, 0.5]}, {"t": 1, "v": [1, 1]}],
         "alpha": [{"t": 0, "v": 0}, {"t": 0.5, "v": 1}],
         "position": [{"t": 0, "v": [0, -100], "ease": "Step"}, {"t": 1, "v": [0, 0]}]},
        {"name": "Pulse", "loop": true,
         "scale": [{"t": 0, "v": [1, 1]}, {"t": 0.5, "v": [2, 2]}]}]}]}]}
]})";

class Animations : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    auto scene = Template::FromText(kPopup, "Test/Popup.json", true);
    // A fatal failure here ends SetUp, and gtest then skips the test body, so the pointers that
    // are still null are not used.
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->errorCount(), 0);
    for (GameObject* root : scene->roots()) Instantiate(*root);
    popup = At("Canvas/Popup");
    anim = popup->GetComponent<Animation>();
    group = popup->GetComponent<CanvasGroup>();
  }
  float ScaleX() const { return popup->transform().localScale().x; }

  GameObject* popup = nullptr;
  Animation* anim = nullptr;
  CanvasGroup* group = nullptr;
};

TEST_F(Animations, PlayShowsTheFirstFrameAtOnceAndAdvancesWithGameTime) {
  Frames(2);
  EXPECT_FALSE(anim->isPlaying()) << "nothing plays until asked";
  ASSERT_TRUE(anim->Play());
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_FLOAT_EQ(ScaleX(), 0.5f);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_EQ(popup->GetComponent<RectTransform>()->anchoredPosition, (Vec2{0, -100}));
  Frames(15);  // a quarter of a second
  // At 0.25 s the scale is a quarter of the way from 0.5 to 1, which is 0.625, while alpha, whose
  // last key is at 0.5 s, is already half way.
  EXPECT_NEAR(ScaleX(), 0.625f, 1e-3f);
  EXPECT_NEAR(group->alpha, 0.5f, 1e-3f);
  EXPECT_EQ(popup->GetComponent<RectTransform>()->anchoredPosition, (Vec2{0, -100})) << "a step holds its value";
  Frames(45);
  EXPECT_FALSE(anim->isPlaying()) << "a clip ends at its last key";
  EXPECT_FLOAT_EQ(ScaleX(), 1);
  EXPECT_FLOAT_EQ(group->alpha, 1);
  EXPECT_EQ(popup->GetComponent<RectTransform>()->anchoredPosition, (Vec2{0, 0}));
}

TEST_F(Animations, StopHoldsTheLastFrameAndPlayStartsAgainFromTheStart) {
  anim->Play("Show");
  Frames(30);
  anim->Stop();
  EXPECT_FALSE(anim->isPlaying());
  float held = ScaleX();
  // Thirty frames are half of the one-second clip: 0.5 + 0.5 * 0.5 = 0.75.
  EXPECT_NEAR(held, 0.75f, 1e-3f);
  Frames(30);
  EXPECT_FLOAT_EQ(ScaleX(), held);
  anim->Play();
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_FLOAT_EQ(ScaleX(), 0.5f) << "from the start, not from where it stopped";
  EXPECT_FLOAT_EQ(anim->time(), 0);
  Frames(60);
  EXPECT_FLOAT_EQ(ScaleX(), 1);
}

TEST_F(Animations, ALoopingClipKeepsPlayingAndAnUnknownClipIsReported) {
  ASSERT_TRUE(anim->Play("Pulse"));
  Frames(45);  // three quarters of a second: a quarter into the second lap
  EXPECT_TRUE(anim->isPlaying());
  // 0.75 s is one full lap of 0.5 s plus 0.25 s, which is half way from 1 to 2.
  EXPECT_NEAR(ScaleX(), 1.5f, 1e-3f);
  EXPECT_FALSE(anim->Play("Hide"));
  EXPECT_TRUE(log_->Contains("[UI] 'Popup' has no animation clip 'Hide'"));
  EXPECT_TRUE(anim->isPlaying()) << "the running clip goes on";
}

TEST_F(Animations, TheScaleOfAnElementScalesItsScreenRectangleAboutItsPivot) {
  anim->Play();
  // No frame runs between Play and this read, so the rectangle must already reflect the first
  // keys: 300x200 at half scale is 150x100. The clip's y of -100 points down and screen y grows
  // downward, so the centre lands at 740.
  Rect r = popup->GetComponent<RectTransform>()->ScreenRect();
  EXPECT_FLOAT_EQ(r.width, 150);
  EXPECT_FLOAT_EQ(r.height, 100);
  EXPECT_FLOAT_EQ(r.center().x, 360);
  EXPECT_FLOAT_EQ(r.center().y, 640 + 100) << "moved down by the clip's start position";
}

}  // namespace
}  // namespace pel::test
