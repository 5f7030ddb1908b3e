#pragma once
// The in-app web view, as the desktop has none: a component on a scene object of its own.
// Load opens the page in the system browser (pel::OpenUrl) in a window run; a headless run only
// logs it. Either way the stand-in fetches the address itself, and its answer (with the status
// code, 0 when none came) raises the page-finished event, as a web view's load would. While the
// view is shown, the platform's back action (the Escape key) asks the should-close query; a yes
// hides the view and destroys its object. Destroy the object to destroy the view.
// Main thread only.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace kits {

class WebView : public pel::Component {
 public:
  enum class Edge { None, Top, Left, Bottom, Right };

  // (web view, status code, url) once a load has finished.
  std::function<void(WebView*, int, const std::string&)> OnPageFinished;
  // Asked when the platform's back action wants the view closed; no handler means yes.
  std::function<bool(WebView*)> OnShouldClose;

  // The user-interface rectangle the view covers.
  void SetReferenceArea(pel::RectTransform* area) { area_ = area; }
  void SetZoomEnabled(bool enabled) { zoom_ = enabled; }
  void Load(const std::string& url);
  void Show(bool fade, Edge edge, float duration);
  void Hide(bool fade, Edge edge, float duration);
  bool shown() const { return shown_; }
  // Takes the reference area's rectangle now (screen pixels).
  void UpdateFrame();
  void CleanCache();
  // Drops the load in progress: its page-finished event will not come.
  void Stop();
  const std::string& url() const { return url_; }
  // Whether the last Load handed the page to a browser.
  bool openedInBrowser() const { return opened_; }
  // The rectangle last taken from the reference area: x, y, width, height in screen pixels.
  const float* frame() const { return frame_; }

  void Update() override;

 private:
  pel::Handle<pel::RectTransform> area_;
  bool zoom_ = true;  // as set; the system browser the desktop opens has no such switch
  bool shown_ = false;
  bool opened_ = false;
  std::string url_;
  int generation_ = 0;
  float frame_[4] = {0, 0, 0, 0};
};

}  // namespace kits
