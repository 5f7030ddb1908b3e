#pragma once
// The stand-in network's full-screen ad: a root canvas "AdOverlay" above every scene (it
// survives scene loads) with a house creative, a countdown and a close button
// ("AdOverlay/Close") that appears closeAfter seconds in. While it is up the game's time scale
// is 0 and the app has lost focus; the close brings both back. Counts unscaled time. Made once
// per Runtime by the network; main thread only.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace pel {
class Text;
class Image;
}  // namespace pel

namespace adnet {

class AdOverlay final : public pel::Component {
 public:
  struct Spec {
    bool rewarded = false;
    float seconds = 5;                           // length of the video; the countdown runs this long
    float closeAfter = 3;                        // the close button appears this long after the start (or at the end)
    std::function<void()> onStart;               // the frame after the overlay went up
    std::function<void()> onEnd;                 // the countdown ran out (a rewarded video: reward)
    std::function<void()> onClick;               // the creative was tapped
    std::function<void(bool rewarded)> onClose;  // the close button was pressed
  };

  // The overlay object, hidden until an ad opens.
  static AdOverlay* Create();

  // Puts the ad up; ignored (logged) while another is up.
  void Open(Spec spec);
  bool isUp() const { return up_; }
  float elapsed() const { return elapsed_; }
  // The frame in which the last ad closed (-1: none yet).
  long long closedInFrame() const { return closedFrame_; }

  void Update() override;

 private:
  void Close();
  void Refresh();

  Spec spec_;
  bool up_ = false;
  bool started_ = false;
  bool ended_ = false;
  float elapsed_ = 0;
  double savedTimeScale_ = 1;
  long long closedFrame_ = -1;
  pel::Handle<pel::GameObject> close_;
  pel::Handle<pel::Text> countdown_;
  pel::Handle<pel::Text> note_;
  pel::Handle<pel::Image> progress_;
};

}  // namespace adnet
