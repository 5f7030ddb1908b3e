#include "compliance/AntiAddictionTipPanel.h"

#include <utility>

#include "compliance/AntiAddictionSDK.h"
#include "compliance/PanelShow.h"

using namespace compliance_panels;

void AntiAddictionTipPanel::Reflect(pel::Fields<AntiAddictionTipPanel>& f) {
  f.Add("maskBg", &AntiAddictionTipPanel::maskBg).Method("OnBtnAccept", &AntiAddictionTipPanel::OnBtnAccept);
}

void AntiAddictionTipPanel::Awake() {
  SetCanvas(this, false);
  SetMask(maskBg, false);
}

void AntiAddictionTipPanel::OpenPanel(std::function<void()> closeAction) {
  if (!isOpen()) AntiAddictionSDK::EnableGameEvent(false);
  SetCanvas(this, true);
  SetMask(maskBg, true, 0.65f);
  acceptAction = std::move(closeAction);
}

void AntiAddictionTipPanel::OnBtnAccept() {
  // The game beneath gets its input back once the tip is gone.
  if (isOpen()) AntiAddictionSDK::EnableGameEvent(true);
  SetCanvas(this, false);
  SetMask(maskBg, false);
  // The action may open this panel again with a new action.
  std::function<void()> action = std::move(acceptAction);
  acceptAction = nullptr;
  if (action) action();
}

bool AntiAddictionTipPanel::isOpen() const { return CanvasShown(this); }
