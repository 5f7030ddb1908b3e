/*
 * Lists the members of the channel record by name for the engine's field reflection. A new member
 * needs its own Add to be seen there, and renaming a member in C++ leaves its text name as it was.
 */
#include "sdk/core/VantuChannelSetting.h"

void VantuChannelSetting::Reflect(pel::Fields<VantuChannelSetting>& f) {
  f.Add("Channel", &VantuChannelSetting::Channel)
      .Add("ChannelId", &VantuChannelSetting::ChannelId)
      .Add("AppId", &VantuChannelSetting::AppId)
      .Add("AppKey", &VantuChannelSetting::AppKey)
      .Add("BannerUnitId", &VantuChannelSetting::BannerUnitId)
      .Add("InterstitialUnitId", &VantuChannelSetting::InterstitialUnitId)
      .Add("RewardVideoUnitId", &VantuChannelSetting::RewardVideoUnitId)
      .Add("NativeUnitId", &VantuChannelSetting::NativeUnitId)
      .Add("AttributionAppKey", &VantuChannelSetting::AttributionAppKey)
      .Add("CloudAppKey", &VantuChannelSetting::CloudAppKey);
}
