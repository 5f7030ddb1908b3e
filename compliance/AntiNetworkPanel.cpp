/*
 * Switches one full-screen panel between a loading view and a no-network view. ShowPanel starts a
 * routine that animates the loading text and swaps in the no-network text when its count runs out;
 * ShowRetry stops that routine and goes to the second view directly. A retry action is held from
 * ShowRetry until the button takes it or ShowPanel drops it.
 */
#include "compliance/AntiNetworkPanel.h"

#include "compliance/PanelShow.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Localization.h"
#include "engine/ui/Text.h"

using namespace compliance_panels;

namespace {
const char* const kLoadingPhrases[] = {"AntiLoading1", "AntiLoading2", "AntiLoading3"};
std::string LoadingText(int i) { return pel::Localization::Get().GetTranslation(kLoadingPhrases[i]); }
}  // namespace

void AntiNetworkPanel::Reflect(pel::Fields<AntiNetworkPanel>& f) {
  f.Add("LoadTxt", &AntiNetworkPanel::LoadTxt)
      .Add("NetNotTxt", &AntiNetworkPanel::NetNotTxt)
      .Add("maskBg", &AntiNetworkPanel::maskBg)
      .Add("retryBtn", &AntiNetworkPanel::retryBtn)
      .Method("OnBtnRetry", &AntiNetworkPanel::OnBtnRetry);
}

void AntiNetworkPanel::Awake() {
  SetCanvas(this, false);
  SetMask(maskBg, false);
  if (retryBtn) retryBtn->SetActive(false);
}

void AntiNetworkPanel::ShowPanel() {
  SetMask(maskBg, true, 1.0f);
  SetCanvas(this, true);
  if (LoadTxt) LoadTxt->SetActive(true);
  if (NetNotTxt) NetNotTxt->SetActive(false);
  if (retryBtn) retryBtn->SetActive(false);
  retry_ = nullptr;
  // HidePanel leaves the routine running, so an earlier count may still be going; it would swap
  // the new loading text away too soon.
  checkNetwork_.Stop();
  checkNetwork_ = StartRoutine(CheckNetwork());
}

void AntiNetworkPanel::HidePanel() {
  SetMask(maskBg, false);
  SetCanvas(this, false);
}

void AntiNetworkPanel::ShowRetry(std::function<void()> retry) {
  SetMask(maskBg, true, 1.0f);
  SetCanvas(this, true);
  checkNetwork_.Stop();
  if (LoadTxt) LoadTxt->SetActive(false);
  if (NetNotTxt) NetNotTxt->SetActive(true);
  if (retryBtn) retryBtn->SetActive(true);
  retry_ = std::move(retry);
}

void AntiNetworkPanel::OnBtnRetry() {
  // Taken out before ShowPanel, which clears retry_ and would lose the action.
  std::function<void()> retry = std::move(retry_);
  ShowPanel();
  pel::Debug::Log("[Anti] the player tries the compliance service again");
  if (retry) retry();
}

bool AntiNetworkPanel::isOpen() const { return CanvasShown(this); }

// The canvas is checked too, because HidePanel leaves the button object active.
bool AntiNetworkPanel::retryShown() const { return isOpen() && retryBtn && retryBtn->activeSelf(); }

pel::Routine AntiNetworkPanel::CheckNetwork() {
  int counter = 0;
  auto label = [this]() -> pel::Text* { return LoadTxt ? LoadTxt->GetComponentInChildren<pel::Text>(true) : nullptr; };
  if (pel::Text* t = label()) t->text = LoadingText(0);
  for (;;) {
    co_await pel::WaitSeconds(1);
    ++counter;
    // After phrase 0 at the start the index goes 1, 2, 0, 1 and so on; at count 10 the views are
    // swapped and the routine ends.
    if (pel::Text* t = label()) t->text = LoadingText(counter % 3);
    if (counter > 9) {
      if (NetNotTxt) NetNotTxt->SetActive(true);
      if (LoadTxt) LoadTxt->SetActive(false);
      co_return;
    }
  }
}
