#pragma once
// The SDK ids and keys of one platform channel, one record of the SDK configuration. Texts
// default to empty.
#include <string>

#include "engine/core/Fields.h"
#include "sdk/core/AdChannel.h"

struct VantuChannelSetting {
  AdChannel Channel = AdChannel::Android;  // the lookup key
  std::string ChannelId;                   // distribution channel name for analytics and attribution
  std::string AppId;                       // ad mediation app id
  std::string AppKey;                      // ad mediation app key
  std::string BannerUnitId;
  std::string InterstitialUnitId;
  std::string RewardVideoUnitId;
  std::string NativeUnitId;
  std::string AttributionAppKey;  // install-attribution app key
  std::string CloudAppKey;        // outside analytics app key

  static void Reflect(pel::Fields<VantuChannelSetting>& f);
};
