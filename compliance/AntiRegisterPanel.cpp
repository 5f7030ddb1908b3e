/*
 * Opens a web page over a masked screen and holds back the game's events until the player closes
 * it. OpenPanel switches the panel on, keeps the close action and has OpenURL build a new web
 * view; OnBtnAccept takes all of that down and then runs the action. The web view lives on an
 * object of its own, outside the panel, so both methods must destroy it explicitly.
 */
#include "compliance/AntiRegisterPanel.h"

#include <utility>

#include "compliance/AntiAddictionSDK.h"
#include "compliance/PanelShow.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "sdk/core/Log.h"

using namespace compliance_panels;

void AntiRegisterPanel::Reflect(pel::Fields<AntiRegisterPanel>& f) {
  f.Add("webViewTrans", &AntiRegisterPanel::webViewTrans)
      .Add("loadObj", &AntiRegisterPanel::loadObj)
      .Add("maskBg", &AntiRegisterPanel::maskBg)
      .Add("hintObj", &AntiRegisterPanel::hintObj)
      .Method("OnBtnAccept", &AntiRegisterPanel::OnBtnAccept);
}

void AntiRegisterPanel::Awake() {
  SetCanvas(this, false);
  SetMask(maskBg, false);
}

void AntiRegisterPanel::OpenPanel(const std::string& url, std::function<void()> closeAction) {
  // Opening again while open only replaces the page and the action, so one disable stays matched
  // by the one enable in OnBtnAccept.
  if (!isOpen()) AntiAddictionSDK::EnableGameEvent(false);
  SetCanvas(this, true);
  acceptAction = std::move(closeAction);
  SetMask(maskBg, true, 0.65f);
  if (loadObj) loadObj->SetActive(true);
  OpenURL(url);
}

void AntiRegisterPanel::OpenURL(const std::string& url) {
  Log::D("======Show Webview======");
  // One web view at a time: a second page replaces the first.
  if (kits::WebView* old = curWebView.get()) pel::Destroy(old->gameObject());
  pel::GameObject* holder = pel::Runtime::Current().CreateObject("WebView");
  pel::DontDestroyOnLoad(holder);
  kits::WebView* view = holder->AddComponent<kits::WebView>();
  curWebView = view;
  view->SetReferenceArea(webViewTrans.get());
  view->SetZoomEnabled(false);
  view->Load(url);
  view->Show(false, kits::WebView::Edge::None, 0.4f);
  // The callback holds a handle, not a bare this, because the web view's object does not belong to
  // the panel and may call back after it is gone.
  pel::Handle<AntiRegisterPanel> self = this;
  view->OnPageFinished = [self](kits::WebView*, int, const std::string&) {
    if (self && self->loadObj) self->loadObj->SetActive(false);
  };
  view->OnShouldClose = [](kits::WebView*) { return true; };
  view->UpdateFrame();
  // The whole address, token and all, is the player's to see: it is theirs to open.
  pel::Localization::Get().SetToken("ANTIPAGEURL", url);
  // Chosen after Load and Show, since the wording depends on whether the page went to a browser.
  if (hintObj)
    if (auto* hint = hintObj->GetComponent<pel::LocalizedText>())
      hint->SetPhrase(view->openedInBrowser() ? "AntiPageOpened" : "AntiPageOpenByHand");
}

void AntiRegisterPanel::OnBtnAccept() {
  // Asked before SetCanvas below turns the canvas off, as isOpen reads that canvas.
  if (isOpen()) AntiAddictionSDK::EnableGameEvent(true);
  if (kits::WebView* view = curWebView.get()) {
    view->CleanCache();
    view->Stop();
    view->Hide(false, kits::WebView::Edge::None, 0.4f);
    pel::Destroy(view->gameObject());
  }
  curWebView = nullptr;
  SetCanvas(this, false);
  SetMask(maskBg, false);
  // Moved out and cleared before the call, so the action can open this panel again without its new
  // action being wiped.
  std::function<void()> action = std::move(acceptAction);
  acceptAction = nullptr;
  if (action) action();
}

bool AntiRegisterPanel::isOpen() const { return CanvasShown(this); }
