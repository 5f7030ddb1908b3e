/*
 * Translates SDL events into calls on Input, Screen and the runtime. Pump drains the queue into
 * Handle, which deals with pointer, touch, key and application events and passes window events on
 * to OnWindowEvent. The held flags let either the mouse or one finger drive the pointer at a time,
 * and the state flags turn repeated or overlapping notices into a single pause, focus or quit
 * message.
 */
#include "engine/app/WindowEvents.h"

#include <SDL.h>

#include <cctype>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"

namespace pel {

void WindowEvents::Pump(int waitMs) {
  SDL_Event e;
  if (waitMs > 0) {
    // The wait takes the first event off the queue, so it has to be handled here before the loop
    // drains the rest. A timeout means there is nothing to do.
    if (!SDL_WaitEventTimeout(&e, waitMs)) return;
    Handle(e);
  }
  while (SDL_PollEvent(&e)) Handle(e);
}

void WindowEvents::Handle(const SDL_Event& e) {
  // Mouse positions come in window units: with a scale of 2, x 100 becomes pixel 200.
  auto screen = [&](float x, float y) { return Vec2{x * scaleX_, y * scaleY_}; };
  // SDL gives finger positions as fractions of the window, so they are multiplied by the screen
  // size instead of the pixel scale: 0.25 on a 1600 pixel wide screen is 400.
  auto finger = [&](const SDL_TouchFingerEvent& f) {
    return Vec2{f.x * static_cast<float>(Screen::width()), f.y * static_cast<float>(Screen::height())};
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // Touches also arrive as synthetic mouse events; the finger events carry them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerHeld_) break;
      mouseHeld_ = true;
      Input::Press(screen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      // Motion passes with no button held, so hovering moves the pointer, but not while a finger
      // is driving it.
      if (e.motion.which == SDL_TOUCH_MOUSEID || fingerHeld_) break;
      Input::Move(screen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      // Only a press that was accepted gets a release; one ignored because a finger was down has
      // its button-up ignored too.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) break;
      mouseHeld_ = false;
      Input::Release(screen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_FINGERDOWN:
      // Every finger is a touch (gestures of two); the first is also the pointer.
      Input::FingerDown(static_cast<long long>(e.tfinger.fingerId), finger(e.tfinger));
      // A later finger, or one landing during a mouse press, stays a plain touch. It doesn't
      // inherit the pointer when the leading finger lifts; the next finger to go down does.
      if (fingerHeld_ || mouseHeld_) break;
      fingerHeld_ = true;
      finger_ = static_cast<long long>(e.tfinger.fingerId);
      Input::Press(finger(e.tfinger));
      break;
    case SDL_FINGERMOTION:
      Input::FingerMove(static_cast<long long>(e.tfinger.fingerId), finger(e.tfinger));
      if (fingerHeld_ && static_cast<long long>(e.tfinger.fingerId) == finger_) Input::Move(finger(e.tfinger));
      break;
    case SDL_FINGERUP:
      Input::FingerUp(static_cast<long long>(e.tfinger.fingerId), finger(e.tfinger));
      // Other fingers lifting must not end the press that the leading finger began.
      if (fingerHeld_ && static_cast<long long>(e.tfinger.fingerId) == finger_) {
        fingerHeld_ = false;
        Input::Release(finger(e.tfinger));
      }
      break;
    case SDL_KEYDOWN: {
      // Auto-repeat is dropped, so holding a key reports it once.
      if (e.key.repeat) break;
      std::string name = SDL_GetKeyName(e.key.keysym.sym);
      if (name.empty()) break;
      // The cast to unsigned char matters because tolower is undefined for negative values, which
      // bytes of non-ASCII key names can be.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Input::KeyDown(name.c_str());
      // A chord is a key of its own ("ctrl+z"), beside the plain key.
      if (e.key.keysym.mod & KMOD_CTRL) Input::KeyDown(("ctrl+" + name).c_str());
      break;
    }
    case SDL_TEXTINPUT: Input::TypeText(e.text.text); break;
    case SDL_MOUSEWHEEL: {
      const float steps = static_cast<float>(e.wheel.y);
      // A flipped wheel reports its steps with the sign reversed, so negating them gives the same
      // direction on every setup.
      Input::Scroll(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -steps : steps);
      break;
    }
    case SDL_WINDOWEVENT: OnWindowEvent(e); break;
    case SDL_APP_WILLENTERBACKGROUND:
      // Shares its flag with the window's minimise and restore events, so when both kinds arrive
      // the runtime still gets one pause and one resume.
      if (!minimised_) {
        minimised_ = true;
        runtime_.SendApplicationPause(true);
      }
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      if (minimised_) {
        minimised_ = false;
        runtime_.SendApplicationPause(false);
      }
      break;
    case SDL_QUIT:
      // SDL can send both a window close and a quit for the same action; whichever comes first
      // sets the flag and the other does nothing.
      if (!closeRequested_) {
        closeRequested_ = true;
        runtime_.SendApplicationQuit();
      }
      break;
    default: break;
  }
}

void WindowEvents::OnWindowEvent(const SDL_Event& e) {
  switch (e.window.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: Resized(e.window.windowID, e.window.data1, e.window.data2); break;
    case SDL_WINDOWEVENT_MINIMIZED:
      if (!minimised_) {
        minimised_ = true;
        runtime_.SendApplicationPause(true);
      }
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      // Showing or maximising a window that wasn't minimised also lands here, and must not send a
      // resume without a pause before it.
      if (minimised_) {
        minimised_ = false;
        runtime_.SendApplicationPause(false);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // The flag starts out true, so a first focus gain sends nothing until focus has been lost.
      if (focused_) {
        focused_ = false;
        runtime_.SendApplicationFocus(false);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (!focused_) {
        focused_ = true;
        runtime_.SendApplicationFocus(true);
      }
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (!closeRequested_) {
        closeRequested_ = true;
        runtime_.SendApplicationQuit();
      }
      break;
    default: break;
  }
}

void WindowEvents::Resized(unsigned windowId, int windowWidth, int windowHeight) {
  // Empty sizes are ignored, keeping the last good size and avoiding a division by zero below.
  if (windowWidth <= 0 || windowHeight <= 0) return;
  int w = windowWidth, h = windowHeight;
  // On high-density displays the drawable has more pixels than the window has points.
  if (SDL_Window* window = SDL_GetWindowFromID(windowId))
    if (SDL_Renderer* renderer = SDL_GetRenderer(window)) {
      int dw = 0, dh = 0;
      // Without a window, a renderer or a usable output size, the window size stands in for the
      // drawable and the scale comes out as 1.
      if (SDL_GetRendererOutputSize(renderer, &dw, &dh) == 0 && dw > 0 && dh > 0) {
        w = dw;
        h = dh;
      }
    }
  // A window 800 wide with a 1600 pixel drawable gives a scale of 2. Scale and screen size are
  // both updated before the handler runs, so it sees them in agreement.
  SetPixelScale(static_cast<float>(w) / static_cast<float>(windowWidth),
                static_cast<float>(h) / static_cast<float>(windowHeight));
  Screen::SetSize(w, h);
  if (onResize_) onResize_(w, h);
}

}  // namespace pel
