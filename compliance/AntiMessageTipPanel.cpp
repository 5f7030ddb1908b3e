#include "compliance/AntiMessageTipPanel.h"

#include <utility>

#include "compliance/AntiAddictionSDK.h"
#include "compliance/PanelShow.h"

using namespace compliance_panels;

void AntiMessageTipPanel::Reflect(pel::Fields<AntiMessageTipPanel>& f) {
  f.Add("titleTxt", &AntiMessageTipPanel::titleTxt)
      .Add("messageTxt", &AntiMessageTipPanel::messageTxt)
      .Add("maskBg", &AntiMessageTipPanel::maskBg)
      .Method("OnBtnAccept", &AntiMessageTipPanel::OnBtnAccept);
}

void AntiMessageTipPanel::Awake() {
  SetCanvas(this, false);
  SetMask(maskBg, false);
}

void AntiMessageTipPanel::OpenPanel(const std::string& title, const std::string& msg,
                                    std::function<void()> closeAction) {
  if (!isOpen()) AntiAddictionSDK::EnableGameEvent(false);
  SetCanvas(this, true);
  SetMask(maskBg, true, 0.65f);
  acceptAction = std::move(closeAction);
  if (titleTxt) titleTxt->text = title;
  if (messageTxt) messageTxt->text = msg;
}

void AntiMessageTipPanel::OnBtnAccept() {
  if (isOpen()) AntiAddictionSDK::EnableGameEvent(true);
  SetCanvas(this, false);
  SetMask(maskBg, false);
  std::function<void()> action = std::move(acceptAction);
  acceptAction = nullptr;
  if (action) action();
}

bool AntiMessageTipPanel::isOpen() const { return CanvasShown(this); }
