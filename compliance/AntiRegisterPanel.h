#pragma once
// The real-name registration panel: the service's page in a web view (on the desktop, the
// system browser) over a dimmed screen, a loading indicator until the page has loaded, and a
// close button that continues the login. Its hint says the page has opened in the browser only
// when it was handed to one; otherwise it shows the address to open by hand (phrases
// AntiPageOpened and AntiPageOpenByHand, token ANTIPAGEURL).
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "kits/webview/WebView.h"

class AntiRegisterPanel : public pel::Component {
 public:
  pel::Handle<kits::WebView> curWebView;         // the open web view; absent when none
  pel::Handle<pel::RectTransform> webViewTrans;  // authored: the area the page covers
  std::function<void()> acceptAction;
  pel::Handle<pel::GameObject> loadObj;  // authored: loading indicator
  pel::Handle<pel::GameObject> maskBg;   // authored: dimming background
  pel::Handle<pel::GameObject> hintObj;  // authored: the hint under the page area (a LocalizedText)

  static void Reflect(pel::Fields<AntiRegisterPanel>& f);

  void OpenPanel(const std::string& url, std::function<void()> closeAction);
  // Bound to the close button: closes the web view if one is open, hides the panel, gives the
  // game its input back, runs the action.
  void OnBtnAccept();
  bool isOpen() const;

  void Awake() override;

 private:
  void OpenURL(const std::string& url);
};
