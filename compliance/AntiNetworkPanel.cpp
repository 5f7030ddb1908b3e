/*
 * Runs the loading screen: ShowPanel brings up the mask and canvas, resets the texts and starts a
 * coroutine that animates the label and then ends. The change to the no-network text depends on
 * elapsed time alone; the coroutine tests no connection.
 */
#include "compliance/AntiNetworkPanel.h"

#include "compliance/PanelShow.h"
#include "engine/ui/Text.h"

using namespace compliance_panels;

namespace {
const char* const kLoadingTexts[] = {"加载中.", "加载中..", "加载中..."};
}

void AntiNetworkPanel::Reflect(pel::Fields<AntiNetworkPanel>& f) {
  f.Add("LoadTxt", &AntiNetworkPanel::LoadTxt)
      .Add("NetNotTxt", &AntiNetworkPanel::NetNotTxt)
      .Add("maskBg", &AntiNetworkPanel::maskBg);
}

void AntiNetworkPanel::Awake() {
  SetCanvas(this, false);
  SetMask(maskBg, false);
}

void AntiNetworkPanel::ShowPanel() {
  SetMask(maskBg, true, 1.0f);
  SetCanvas(this, true);
  if (LoadTxt) LoadTxt->SetActive(true);
  if (NetNotTxt) NetNotTxt->SetActive(false);
  // HidePanel leaves the routine running, and its older counter would otherwise switch the new
  // showing to the no-network text too early.
  checkNetwork_.Stop();
  checkNetwork_ = StartRoutine(CheckNetwork());
}

void AntiNetworkPanel::HidePanel() {
  SetMask(maskBg, false);
  SetCanvas(this, false);
}

bool AntiNetworkPanel::isOpen() const { return CanvasShown(this); }

pel::Routine AntiNetworkPanel::CheckNetwork() {
  int counter = 0;
  auto label = [this]() -> pel::Text* { return LoadTxt ? LoadTxt->GetComponentInChildren<pel::Text>(true) : nullptr; };
  if (pel::Text* t = label()) t->text = kLoadingTexts[0];
  for (;;) {
    co_await pel::WaitSeconds(1);
    ++counter;
    if (pel::Text* t = label()) t->text = kLoadingTexts[counter % 3];
    // Counts 1, 2 and 3 show two, three and one dots. Count 10 would show two again, but the
    // label's object is switched off in the same step.
    if (counter > 9) {
      if (NetNotTxt) NetNotTxt->SetActive(true);
      if (LoadTxt) LoadTxt->SetActive(false);
      co_return;
    }
  }
}
