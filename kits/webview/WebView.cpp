/*
 * Drives one page load and the visible state of the view. Load hands the page to the system
 * browser and separately sends a GET for the same address, whose answer raises OnPageFinished. A
 * generation counter, raised by Load and Stop, ties each answer to the load that asked for it.
 * Update reports a browser that failed to open and turns the Escape key into a close.
 */
#include "kits/webview/WebView.h"

#include <cstdlib>

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Http.h"
#include "engine/platform/Url.h"
#include "engine/ui/RectTransform.h"

namespace kits {
namespace {
constexpr long kLoadTimeoutMs = 15000;
}

void WebView::Load(const std::string& url) {
  url_ = url;
  const int generation = ++generation_;
  // A page handed to no browser (a headless run, no launcher, PELMORA_NO_BROWSER) is not open.
  const char* suppressed = std::getenv("PELMORA_NO_BROWSER");
  // Unset, empty and "0" all leave the browser on; other text keeps the page from counting as
  // opened.
  const bool noBrowser = suppressed && *suppressed && std::string(suppressed) != "0";
  if (url.empty()) {
    // No address: the page is one the game draws itself (the real-name form in a browser); the
    // load still finishes, with status 0, as a load of nothing does.
    pel::Debug::Log("[WebView] no address: the page is the game's own");
    opened_ = false;
  } else if (pel::Runtime::Current().options().headless) {
    pel::Debug::Log("[WebView] load " + pel::UrlForLog(url));
    opened_ = false;
  } else {
    opened_ = pel::OpenUrl(url) && !noBrowser;
  }
  pel::Handle<WebView> self = this;
  pel::Http::Send(pel::HttpRequest("GET", url, "", kLoadTimeoutMs), [self, generation,
                                                                     url](const pel::HttpResponse& r) {
    WebView* view = self.get();
    // The handle gives null once the view is gone. With two loads in a row on a new view, the
    // first answer carries 1, finds 2 and is dropped.
    if (!view || view->generation_ != generation) return;
    pel::Debug::Log("[WebView] page finished: " + std::to_string(r.statusCode) + " " + pel::UrlForLog(url));
    if (view->OnPageFinished) view->OnPageFinished(view, static_cast<int>(r.statusCode), url);
  });
}

void WebView::Show(bool, Edge, float) {
  shown_ = true;
  UpdateFrame();
}

void WebView::Hide(bool, Edge, float) { shown_ = false; }

void WebView::UpdateFrame() {
  pel::RectTransform* area = area_.get();
  if (!area) return;
  const pel::Rect r = area->ScreenRect();
  frame_[0] = r.x;
  frame_[1] = r.y;
  frame_[2] = r.width;
  frame_[3] = r.height;
}

void WebView::CleanCache() {}

void WebView::Stop() { ++generation_; }

void WebView::Update() {
  if (opened_ && pel::UrlOpenFailed(url_)) {
    // Cleared before the handler runs, so one failure is reported once.
    opened_ = false;
    pel::Debug::LogWarning("[WebView] the browser could not open " + pel::UrlForLog(url_));
    if (OnOpenFailed) OnOpenFailed(this, url_);
  }
  if (!shown_ || !pel::Input::GetKeyDown("escape")) return;
  const bool close = OnShouldClose ? OnShouldClose(this) : true;
  if (!close) return;
  Hide(false, Edge::None, 0);
  // An answer still on its way must not raise OnPageFinished for a closed view.
  Stop();
  pel::Destroy(gameObject());
}

}  // namespace kits
