#pragma once
// The play-time compliance facade the game calls: InitSDK once at start (creates the agent from
// the template "AntiAddictionAgent"), CheckLoginAgent once the privacy consent is given (the
// connectivity check and the login flow, side by side; resultAction runs once the player may
// play), and the two tips. With compliance switched off (Compliance/AntiSetting "enabled"),
// no agent is made and CheckLoginAgent runs its action at once. One instance per runtime.
// Main thread only.
#include <functional>
#include <string>

#include "engine/core/Object.h"

class AntiAddictionAgent;

class AntiAddictionSDK {
 public:
  pel::Handle<AntiAddictionAgent> agent;

  static AntiAddictionSDK& Instance();

  void InitSDK();
  void CheckLoginAgent(std::function<void()> resultAction);
  void ShowAntiTip(std::function<void()> resultAction);
  void ShowMessageTip(const std::string& title, const std::string& msg, std::function<void()> resultAction);
  // The panels call it as they open (false) and close (true); the game leaves its drawing and
  // its own UI alone while any panel is open (a kick-off tip over the age tip closes alone).
  static void EnableGameEvent(bool enable);
  static bool GameEventEnabled();
  // True once a login check has let the player play in this run.
  bool LoginFinished() const { return loginFinished_; }

 private:
  bool loginFinished_ = false;
};
