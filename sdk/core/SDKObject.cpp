/*
 * Passes each engine message straight to its slot. Create returns with the slots still empty, so a
 * message that arrives before the owner fills them is dropped, not kept for later.
 */
#include "sdk/core/SDKObject.h"

#include "engine/core/Runtime.h"
#include "sdk/core/VantuSDK.h"

SDKObject* SDKObject::Create() {
  pel::GameObject* host = pel::GameObject::Create(VantuSDK::K_SDK_OBJECT_NAME);
  pel::DontDestroyOnLoad(host);
  return host->AddComponent<SDKObject>();
}

void SDKObject::Update() {
  if (OnUpdate) OnUpdate();
}

void SDKObject::OnApplicationPause(bool paused) {
  if (OnPause) OnPause(paused);
}

void SDKObject::OnApplicationFocus(bool focused) {
  if (OnFocus) OnFocus(focused);
}

void SDKObject::OnApplicationQuit() {
  if (OnQuit) OnQuit();
}
