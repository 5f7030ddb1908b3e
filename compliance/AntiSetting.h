#pragma once
// The play-time compliance build settings (resource "Compliance/AntiSetting"): whether the flow
// runs at all, the domain of the device's account e-mail, and the connectivity probe's address
// (empty: no check). Read once per runtime; a missing or bad resource leaves the defaults (on,
// "player.pelmora.game", no probe) and is logged.
#include <string>

struct AntiSetting {
  bool enabled = true;
  std::string emailDomain = "player.pelmora.game";
  std::string probeAddress;

  static const AntiSetting& Get();
};
