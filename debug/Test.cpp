/*
 * Starts the compliance SDK in Awake, asks it for a login on the first enable, and lets Update
 * turn the cube once the login callback has set isRunning.
 */
#include "debug/Test.h"

#include "compliance/AntiAddictionSDK.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

void Test::Reflect(pel::Fields<Test>& f) {
  f.Add("gameTipTxt", &Test::gameTipTxt).Add("cubeObj", &Test::cubeObj).Method("StartGame", &Test::StartGame);
}

void Test::Awake() { AntiAddictionSDK::Instance().InitSDK(); }

void Test::OnEnable() {
  if (enabledOnce_) return;
  enabledOnce_ = true;
  if (pel::Text* t = gameTipTxt.get()) t->text = "-------游戏加载中-------";
  // Cleared before the login check, so a callback that fires at once is not overwritten.
  isRunning = false;
  // A handle, not this, because the answer may come after the component is destroyed.
  const pel::Handle<Test> self(this);
  AntiAddictionSDK::Instance().CheckLoginAgent([self] {
    if (Test* test = self.get()) test->StartGame();
  });
}

void Test::StartGame() {
  if (pel::Text* t = gameTipTxt.get()) t->text = "-------游戏运行中-------";
  isRunning = true;
}

void Test::Update() {
  if (!isRunning) return;
  // A flat game turns its cube about the screen's axis; one degree a frame.
  if (pel::GameObject* cube = cubeObj.get())
    cube->transform().SetLocalRotation(cube->transform().localRotation() + 1.0f);
}
