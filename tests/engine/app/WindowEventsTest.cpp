/*
 * Builds SDL events by hand, passes them to WindowEvents::Handle and checks what the engine then
 * reports, without reading SDL's own event queue. Window events are checked right after Handle,
 * through the messages a probe component records or through Screen. Pointer, touch and key events
 * are checked through Input after Frames(1), because pressed and released states belong to a
 * single frame. The order is thus Handle, Frames, expect.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/app/WindowEvents.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

// Keeps messages as text in order of arrival, so one vector comparison covers kind, argument,
// order and number.
class MessageLog : public Component {
 public:
  void OnApplicationPause(bool p) override { said.push_back(p ? "pause true" : "pause false"); }
  void OnApplicationFocus(bool f) override { said.push_back(f ? "focus true" : "focus false"); }
  void OnApplicationQuit() override { said.push_back("quit"); }
  std::vector<std::string> said;
};

// SDL puts the new width and height in data1 and data2 for a size change; the other window events
// here leave them at 0.
SDL_Event Window(Uint8 what, int a = 0, int b = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

// The position is in window units, before any pixel scale. A which of SDL_TOUCH_MOUSEID marks a
// mouse event that SDL made up from a touch.
SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

SDL_Event Motion(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}

// SDL gives finger positions as fractions of the window, 0 to 1, unlike the mouse helpers above.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// A non-zero repeat marks a key-down that comes from holding the key.
SDL_Event Key(SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

class WindowEventsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    probe_ = GameObject::Create("Probe")->AddComponent<MessageLog>();
  }
  MessageLog* probe_ = nullptr;
};

TEST_F(WindowEventsTest, WindowStateChangesBecomeApplicationMessagesOnce) {
  WindowEvents events(rt());
  // Seven events give four messages: the doubled focus loss, minimise and restore count once each.
  for (Uint8 what :
       {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED,
        SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED})
    events.Handle(Window(what));
  EXPECT_EQ(probe_->said, (std::vector<std::string>{"focus false", "pause true", "pause false", "focus true"}));
  EXPECT_FALSE(events.minimised());
  EXPECT_FALSE(rt().quitRequested());

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // Closing a window can bring both a close event and SDL_QUIT, so the pair must lead to one quit
  // message. No frame runs in between: the message is sent from within Handle.
  events.Handle(Window(SDL_WINDOWEVENT_CLOSE));
  events.Handle(quit);
  EXPECT_TRUE(events.closeRequested());
  EXPECT_TRUE(rt().quitRequested());
  EXPECT_EQ(probe_->said.back(), "quit");
  EXPECT_EQ(std::count(probe_->said.begin(), probe_->said.end(), "quit"), 1);
}

TEST_F(WindowEventsTest, TheLeftButtonIsThePointerInScreenPixels) {
  WindowEvents events(rt());
  events.SetPixelScale(2, 2);  // a high-density display
  // The right button goes first, alone in its frame, so that a press seen there could come only
  // from it.
  events.Handle(Button(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_RIGHT));
  Frames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown());
  events.Handle(Button(SDL_MOUSEBUTTONDOWN, 10, 20));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown());
  // Window units times the scale: (10, 20) becomes (20, 40).
  EXPECT_EQ(Input::mousePosition(), (Vec2{20, 40}));
  events.Handle(Motion(30, 40));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButton());
  EXPECT_EQ(Input::mousePosition(), (Vec2{60, 80}));
  // The release carries a position of its own with no motion before it, so the pointer must move
  // to (62, 82) on the button event alone.
  events.Handle(Button(SDL_MOUSEBUTTONUP, 31, 41));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp());
  EXPECT_EQ(Input::mousePosition(), (Vec2{62, 82}));
}

TEST_F(WindowEventsTest, TheFirstFingerIsThePointerAndItsMouseEchoIsIgnored) {
  // Finger fractions are multiplied by this size: 0.5 of 400 and 0.25 of 800 both give 200.
  Screen::SetSize(400, 800);
  WindowEvents events(rt());
  events.Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f));
  // Were this echo accepted, the pointer would land near the corner and not at (200, 200).
  events.Handle(Button(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
  events.Handle(Finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f));  // a second finger is not the pointer
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown());
  EXPECT_EQ(Input::mousePosition(), (Vec2{200, 200}));
  // Both fingers are touches, in the order they came down, in screen pixels.
  ASSERT_EQ(Input::touches().size(), 2u);
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::touches()[0].id, 7);
  EXPECT_EQ(Input::touches()[0].position, (Vec2{200, 200}));
  EXPECT_TRUE(Input::touches()[0].downThisFrame);
  EXPECT_EQ(Input::touches()[1].id, 8);
  EXPECT_EQ(Input::touches()[1].position, (Vec2{360, 720}));
  // Finger 8 moves and lifts within one frame, so its touch must show both the new place, (40,
  // 80), and the lift.
  events.Handle(Finger(SDL_FINGERMOTION, 8, 0.1f, 0.1f));
  events.Handle(Finger(SDL_FINGERUP, 8, 0.1f, 0.1f));
  events.Handle(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.5f));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButton());
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 400}));
  // The lifted finger is listed one frame more, where it was lifted, then gone.
  ASSERT_EQ(Input::touches().size(), 2u);
  // The count leaves out the lifted finger although the list still holds it, so don't use
  // touchCount as the bound for walking touches.
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FALSE(Input::touches()[0].downThisFrame);
  EXPECT_TRUE(Input::touches()[1].upThisFrame);
  EXPECT_EQ(Input::touches()[1].position, (Vec2{40, 80}));
  events.Handle(Finger(SDL_FINGERUP, 7, 0.25f, 0.5f));
  Frames(1);
  EXPECT_TRUE(Input::GetMouseButtonUp());
  ASSERT_EQ(Input::touches().size(), 1u);
  EXPECT_TRUE(Input::touches()[0].upThisFrame);
  Frames(1);
  EXPECT_TRUE(Input::touches().empty());
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(WindowEventsTest, KeysArriveByLowerCaseNameWithoutRepeats) {
  WindowEvents events(rt());
  events.Handle(Key(SDLK_ESCAPE));
  events.Handle(Key(SDLK_RETURN));
  events.Handle(Key(SDLK_r));
  Frames(1);
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKeyDown("return"));
  EXPECT_TRUE(Input::GetKeyDown("r"));
  // "n" was not pressed before, so only the repeat flag can keep it from counting as down.
  events.Handle(Key(SDLK_n, 1));
  Frames(1);
  EXPECT_FALSE(Input::GetKeyDown("n"));
  // No key-up was sent for "r"; its down state ends by itself after one frame.
  EXPECT_FALSE(Input::GetKeyDown("r"));
}

TEST_F(WindowEventsTest, ASizeChangeSetsTheScreenSize) {
  WindowEvents events(rt());
  int reported = 0;
  // Packs both sizes into one number: 500 * 10000 + 900 is 5000900, while swapped arguments would
  // give 9000500 and a handler that is not called leaves 0.
  events.SetResizeHandler([&](int w, int h) { reported = w * 10000 + h; });
  events.Handle(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 500, 900));
  EXPECT_EQ(Screen::width(), 500);
  EXPECT_EQ(Screen::height(), 900);
  EXPECT_EQ(reported, 5000900);
}

}  // namespace
}  // namespace pel::test
