#include "compliance/AntiAddictionSDK.h"

#include <utility>

#include "compliance/AntiAddictionAgent.h"
#include "compliance/AntiConst.h"
#include "compliance/AntiSetting.h"
#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeStatic.h"
#include "engine/core/Template.h"
#include "engine/ui/Localization.h"

namespace {
pel::RuntimeStatic<AntiAddictionSDK> _instance;
// Compliance panels open now: the game has its input while none is.
pel::RuntimeStatic<int> openPanels_{0};
}  // namespace

AntiAddictionSDK& AntiAddictionSDK::Instance() { return *_instance; }

void AntiAddictionSDK::InitSDK() {
  // A live agent makes a repeated call do nothing. After a failed attempt agent is still empty, so
  // a later call tries again.
  if (agent) return;
  if (!AntiSetting::Get().enabled) {
    pel::Debug::Log("[Anti] play-time compliance is switched off in this build");
    return;
  }
  auto tpl = pel::Template::Load("AntiAddictionAgent");
  if (!tpl || !tpl->root()) {
    pel::Debug::LogError("[Anti] the template AntiAddictionAgent cannot be loaded");
    return;
  }
  pel::GameObject* object = pel::Instantiate(*tpl);
  AntiAddictionAgent* made = object ? object->GetComponent<AntiAddictionAgent>() : nullptr;
  if (!made) {
    pel::Debug::LogError("[Anti] the template AntiAddictionAgent has no AntiAddictionAgent");
    return;
  }
  agent = made;
}

void AntiAddictionSDK::CheckLoginAgent(std::function<void()> resultAction) {
  auto done = [action = std::move(resultAction)] {
    Instance().loginFinished_ = true;
    if (action) action();
  };
  if (!AntiSetting::Get().enabled) {
    done();
    return;
  }
  AntiAddictionAgent* a = agent.get();
  if (!a) {
    pel::Debug::LogError("[Anti] CheckLoginAgent before InitSDK: the login cannot start");
    return;
  }
  AntiConst::CheckChinaNetwork(a, [](bool) {
    pel::Localization& words = pel::Localization::Get();
    Instance().ShowMessageTip(words.GetTranslation("AntiNetTitle"), words.GetTranslation("AntiNetMessage"), [] {
      pel::Debug::Log("[Anti] no network for the compliance check: the game quits");
      pel::Runtime::Current().RequestQuit();
    });
  });
  a->CheckLogin(std::move(done));
}

void AntiAddictionSDK::ShowAntiTip(std::function<void()> resultAction) {
  if (AntiAddictionAgent* a = agent.get()) a->ShowAntiTip(std::move(resultAction));
}

void AntiAddictionSDK::ShowMessageTip(const std::string& title, const std::string& msg,
                                      std::function<void()> resultAction) {
  if (AntiAddictionAgent* a = agent.get()) a->ShowMessageTip(title, msg, std::move(resultAction));
}

void AntiAddictionSDK::EnableGameEvent(bool enable) {
  int& open = *openPanels_;
  if (!enable) ++open;
  else if (open > 0) --open;
}

bool AntiAddictionSDK::GameEventEnabled() {
  int* open = openPanels_.TryGet();
  return !open || *open == 0;
}
