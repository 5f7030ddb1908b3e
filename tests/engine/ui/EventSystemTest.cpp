/*
 * Feeds pointer presses at fixed screen points into the shared test scene and checks who receives
 * them: the button under the pointer, plain UI elements, game code that polls the input, or
 * colliders in the world. The selection links the UI to the game, since a press sets or clears it
 * before the game's Update looks. Probes on scene objects record what they saw, and the tests
 * compare those records after whole frames. Presses by object path are covered too, including
 * paths that must fail with a logged reason.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "UiProbes.h"
#include "UiTest.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace pel::test {
namespace {

class EventSystemPresses : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    LoadTestScene();
    Frames(1);
    events = EventSystem::current();
    // The tests reach the UI through this pointer, so a missing event system must end SetUp here;
    // gtest then skips the body.
    ASSERT_NE(events, nullptr);
    game = Get<GamePointerProbe>("Receiver");
    receiver = Get<ClickReceiver>("Receiver");
  }
  EventSystem* events = nullptr;
  GamePointerProbe* game = nullptr;
  ClickReceiver* receiver = nullptr;
};

TEST_F(EventSystemPresses, PressOnAButtonSelectsItWhileTheGameStillSeesThePress) {
  Press(kButtonCentre);
  EXPECT_EQ(events->currentSelectedGameObject(), At("Canvas/Panel/Button"));
  EXPECT_TRUE(Get<Button>("Canvas/Panel/Button")->isPressed());
  EXPECT_TRUE(Input::pointer().held);
  // This small move stays on the button, so the later release still counts as a click.
  Move(kButtonCentre + Vec2{10, 5});
  Frames(3);
  EXPECT_EQ(receiver->level, 0) << "a click needs the release";
  Release(kButtonCentre);
  EXPECT_EQ(receiver->level, 3);
  EXPECT_EQ(events->clickCount(), 1);
  // The game sees the whole press and tells it apart by the selection, set before its Update.
  EXPECT_EQ(game->downs, 1);
  EXPECT_EQ(game->downsWithButtonSelected, 1);
  EXPECT_EQ(game->ups, 1);
  // The selection outlives the click, so game code can still tell the pointer was the UI's.
  Frames(2);
  EXPECT_EQ(events->currentSelectedGameObject(), At("Canvas/Panel/Button"));
}

TEST_F(EventSystemPresses, PressElsewhereClearsTheSelectionAndGoesToTheGame) {
  Tap(kButtonCentre);
  ASSERT_EQ(events->currentSelectedGameObject(), At("Canvas/Panel/Button"));
  Press(kNothing);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(game->downs, 2);
  EXPECT_EQ(game->downsWithButtonSelected, 1) << "only the tap on the button found it selected";
  Frames(2);
  Release(kNothing);
  // Press takes one frame and Frames(2) adds two, giving 3. The earlier tap goes down and up
  // within a single frame and adds nothing, nor does the frame of the release.
  EXPECT_EQ(game->heldFrames, 3) << "a tap is not held at the end of its frame";
  EXPECT_EQ(game->ups, 2);
  EXPECT_EQ(receiver->level, 3) << "only the first tap clicked";
}

TEST_F(EventSystemPresses, PressOnAPlainElementGetsUiMessagesClearsTheSelectionAndStaysTheGames) {
  Tap(kButtonCentre);
  auto* panel = Get<UiPointerProbe>("Canvas/Panel");
  // Drop whatever the first tap left, so the list below holds this press only.
  panel->events.clear();
  Press(kPanelBesideButton);
  Move(kPanelBesideButton + Vec2{30, 0});
  Move(kPanelBesideButton + Vec2{30, 0});  // not moved: no drag
  // The pointer is released away from the panel, yet the up goes to the element that took the
  // down. The jump to the release point adds no drag of its own.
  Release(kNothing);
  EXPECT_EQ(panel->events, (std::vector<std::string>{"down", "drag", "up"}));
  EXPECT_EQ(panel->lastDelta, (Vec2{30, 0}));
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  // Two downs, one of them with the button selected: the press on the panel reached the game with
  // no button selected.
  EXPECT_EQ(game->downs - game->downsWithButtonSelected, 1);
}

TEST_F(EventSystemPresses, TheTopmostElementTakesThePress) {
  Press(kButtonCentre);
  Release(kButtonCentre);
  EXPECT_EQ(Get<UiPointerProbe>("Canvas/Panel/Button")->events, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(Get<UiPointerProbe>("Canvas/Panel")->events.empty()) << "the panel lies under the button";
  EXPECT_EQ(EventSystem::RaycastUI(kButtonCentre), At("Canvas/Panel/Button"))
      << "the label is not a raycast target, so the button takes presses on it";
  EXPECT_EQ(EventSystem::RaycastUI(kNothing), nullptr);
}

TEST_F(EventSystemPresses, ReleasingAwayFromTheButtonDoesNotClick) {
  Press(kButtonCentre);
  Move(kNothing);
  EXPECT_FALSE(Get<Button>("Canvas/Panel/Button")->isPressed()) << "the press tint follows the pointer";
  Release(kNothing);
  EXPECT_EQ(receiver->level, 0);
  EXPECT_EQ(events->clickCount(), 0);
  // Selection happens at the press, so the game saw the button selected even though no click
  // followed.
  EXPECT_EQ(game->downsWithButtonSelected, 1);
}

TEST_F(EventSystemPresses, AQuickTapOnAButtonClicksWithTheButtonSelectedForTheGame) {
  Tap(kButtonCentre);
  EXPECT_EQ(receiver->level, 3);
  EXPECT_EQ(game->downsWithButtonSelected, 1);
  // The next press, on the game, finds nothing selected.
  Tap(kNothing);
  EXPECT_EQ(game->downs, 2);
  EXPECT_EQ(game->downsWithButtonSelected, 1);
}

TEST_F(EventSystemPresses, AButtonThatIsNotInteractableNeitherSelectsNorClicks) {
  // Select the working button first; otherwise the empty selection below would hold even if the
  // locked button left the selection alone.
  Tap(kButtonCentre);
  Tap(kLockedButton);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(receiver->level, 3) << "the locked button's call did not run";
  EXPECT_EQ(game->downs - game->downsWithButtonSelected, 1) << "the locked button selected nothing";
  // It shows the disabled tint.
  EXPECT_FLOAT_EQ(Get<Graphic>("Canvas/Locked")->tint().a, Get<Button>("Canvas/Locked")->disabledColor.a);
}

TEST_F(EventSystemPresses, AHiddenCanvasTakesNoPresses) {
  // Only the Canvas component is disabled, not its object. The press then passes to the game,
  // which is why downs is 1.
  rt().SetEnabled(Get<Canvas>("Canvas"), false);
  Tap(kButtonCentre);
  EXPECT_EQ(receiver->level, 0);
  EXPECT_EQ(game->downs, 1);
}

TEST_F(EventSystemPresses, PressPathTapsTheElementInTheNextFrame) {
  ASSERT_TRUE(events->PressPath("Canvas/Switches/Off"));
  EXPECT_EQ(receiver->calls.size(), 0u) << "the tap is fed to the next frame's input";
  Frames(1);
  EXPECT_EQ(receiver->calls.front(), "SetFlag(false)");
  EXPECT_EQ(events->currentSelectedGameObject(), At("Canvas/Switches/Off"));
  EXPECT_EQ(game->downsWithButtonSelected, 1);
  // A label inside a button presses its button.
  ASSERT_TRUE(events->PressPath("Canvas/Panel/Button/Label"));
  // The label takes no raycasts itself, so level 3 shows that the press went to the button above
  // it in the hierarchy.
  Frames(1);
  EXPECT_EQ(receiver->level, 3);
}

// The main camera shows 10 world units over the 1280-pixel height: 128 pixels per unit.
constexpr Vec2 kCrateOnly{462, 640};  // world (0.8, 0)

// The crate point is (462 - 360) / 128, about 0.8 units right of the screen centre, and y = 640 is
// height 0. The front box does not reach that far, so a tap there hits the crate alone, while
// kNothing lies over both.
TEST_F(EventSystemPresses, APressTheGameSeesReachesTheNearestColliderUnderIt) {
  Tap(kNothing);  // world (0, 0.31): in the crate and, nearer the camera, in the front box
  EXPECT_EQ(Get<TapProbe>("Front")->taps, 1);
  EXPECT_EQ(Get<TapProbe>("Crate")->taps, 0) << "only the nearest collider";
  Tap(kCrateOnly);
  EXPECT_EQ(Get<TapProbe>("Crate")->taps, 1);
  // Held and moved over another collider: a press reaches a collider once, where it began.
  Press(kCrateOnly);
  Move(kNothing);
  Release(kNothing);
  // One from the tap and one from the long press. The front box keeps its 1 although the pointer
  // was released over it.
  EXPECT_EQ(Get<TapProbe>("Crate")->taps, 2);
  EXPECT_EQ(Get<TapProbe>("Front")->taps, 1);
}

TEST_F(EventSystemPresses, APressAButtonTakesNeverReachesTheCollidersUnderIt) {
  Tap(kButtonCentre);
  EXPECT_EQ(receiver->level, 3);
  EXPECT_EQ(Get<TapProbe>("UnderButton")->taps, 0);
  // A plain element does not take the press from the game.
  Tap(kPanelBesideButton);
  EXPECT_EQ(Get<TapProbe>("UnderPanel")->taps, 1);
}

// A path that PressPath must refuse, with the log line that gives the reason.
struct BadPath {
  const char* name;
  const char* path;
  const char* message;
  friend void PrintTo(const BadPath& c, std::ostream* os) { *os << c.name; }
};

class PressPathFailures : public EventSystemPresses, public ::testing::WithParamInterface<BadPath> {};

TEST_P(PressPathFailures, AreLoggedAndPressNothing) {
  // Only the Inactive case hides the panel. gtest builds a new fixture for each case, which loads
  // the scene again, so the change does not carry over.
  if (std::string(GetParam().path) == "Canvas/Panel") rt().SetActive(At("Canvas/Panel"), false);
  EXPECT_FALSE(events->PressPath(GetParam().path));
  EXPECT_TRUE(log_->Contains(GetParam().message)) << GetParam().path;
  // A wrongly accepted press would show up only in the next frame's input, so run that frame
  // before checking that nothing arrived.
  Frames(1);
  EXPECT_TRUE(receiver->calls.empty());
  EXPECT_EQ(game->downs, 0);
}

INSTANTIATE_TEST_SUITE_P(EventSystem, PressPathFailures,
                         ::testing::Values(BadPath{"NoSuchObject", "Canvas/Nope",
                                                   "[UI] press 'Canvas/Nope': no object at that path"},
                                           BadPath{"NotOnACanvas", "Receiver", "[UI] press 'Receiver': not shown"},
                                           BadPath{"Inactive", "Canvas/Panel", "[UI] press 'Canvas/Panel': not shown"},
                                           BadPath{"NothingTakesPresses", "Canvas/Switches",
                                                   "[UI] press 'Canvas/Switches': nothing there takes presses"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace pel::test
