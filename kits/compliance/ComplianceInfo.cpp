#include "kits/compliance/ComplianceInfo.h"

#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/ui/Text.h"

namespace kits {

void ComplianceInfo::Reflect(pel::Fields<ComplianceInfo>& f) {
  f.Add("panel", &ComplianceInfo::panel)
      .Add("label", &ComplianceInfo::label)
      .Add("showSeconds", &ComplianceInfo::showSeconds)
      .Method("Hide", &ComplianceInfo::Hide);
}

void ComplianceInfo::Awake() {
  if (panel) panel->SetActive(false);
}

bool ComplianceInfo::Show(const std::string& text) {
  ComplianceInfo* info = pel::Runtime::Current().FindObjectOfType<ComplianceInfo>();
  if (!info) {
    auto tpl = pel::Template::Load("Kits/ComplianceInfo");
    pel::GameObject* made = tpl && tpl->root() ? pel::Instantiate(*tpl) : nullptr;
    if (made) {
      pel::DontDestroyOnLoad(made);
      info = made->GetComponent<ComplianceInfo>();
    }
  }
  if (!info) {
    pel::Debug::LogError("[ComplianceKit] the information pop-up (Kits/ComplianceInfo) is missing: " + text);
    return false;
  }
  if (info->label)
    if (auto* t = info->label->GetComponentInChildren<pel::Text>(true)) t->text = text;
  if (info->panel) info->panel->SetActive(true);
  info->hideAt_ = pel::Time::unscaledTime() + info->showSeconds;
  return true;
}

void ComplianceInfo::Hide() {
  hideAt_ = -1;
  if (panel) panel->SetActive(false);
}

bool ComplianceInfo::shown() const { return panel && panel->activeSelf(); }

std::string ComplianceInfo::text() const {
  if (label)
    if (auto* t = label->GetComponentInChildren<pel::Text>(true)) return t->text;
  return {};
}

void ComplianceInfo::Update() {
  if (hideAt_ >= 0 && pel::Time::unscaledTime() >= hideAt_) Hide();
}

}  // namespace kits
