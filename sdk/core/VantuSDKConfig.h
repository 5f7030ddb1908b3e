#pragma once
// The SDK's ids and keys: one settings asset, resource "VantuSDKConfig", with one record per
// platform channel. Every consumer reads the Android record, whatever it runs on. The asset is
// loaded on first use and kept for the run; a failed load is tried again at the next access.
// The JSON form (ExportToJson / ImportFromJson) has one member per field below, by name.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/RuntimeStatic.h"
#include "sdk/core/VantuChannelSetting.h"

class VantuSDKConfig {
 public:
  // Where the authoring project keeps the asset; not read at run time.
  static constexpr const char* ConfigPath = "Assets/PelmoraSDK/Resources/VantuSDKConfig.asset";
  static constexpr const char* kResourcePath = "VantuSDKConfig";

  std::string iOSAppID;            // app store id; informational
  bool DebugMode = false;          // informational; an import always clears it
  std::string vantuServerProject;  // project word of the log server's request path
  std::string vantuServerAddress;  // scheme, host and port of the log server
  std::string vantuWebHost;        // host name of the privacy and terms pages
  // Which ad wrapper the build uses: "adapter" (the mediation adapter, the default) or "stub"
  // (no ads at all, every request only logged).
  std::string adWrapper = kAdWrapperAdapter;
  // The mediation account's placement that gets the adapter's placement custom data.
  std::string adCustomDataPlacementId;
  static constexpr const char* kAdWrapperAdapter = "adapter";
  static constexpr const char* kAdWrapperStub = "stub";
  // Which platform bridge the SDK uses: "device" (the default) or "stub" (only logs).
  std::string vantuBridge = "device";
  // Most analytics records kept unsent on the device; the oldest go first beyond it.
  int vantuOutboxMaxRecords = 10000;
  // Answers that fail a record (3xx, 5xx, 408, 429) before it moves to the dead letters.
  int vantuOutboxMaxAttempts = 6;
  // Most records a pause or a focus loss sends, one request after another.
  int vantuFlushMaxRecords = 50;
  // Longest wait at quit for records still being sent; the rest stays for the next start.
  float vantuQuitSendSeconds = 2.0f;
  std::vector<::VantuChannelSetting> ChannelConfigs;  // in authoring order

  // The loaded asset, loading it when none is held; null when the resource is missing or
  // unreadable (the reason is logged). Valid until the Runtime ends.
  static VantuSDKConfig* Instance();
  // Reads the resource into a new configuration; null when it is missing or not JSON.
  static std::unique_ptr<VantuSDKConfig> LoadInstance();

  // The Android record (the first in array order), or null when there is none.
  const ::VantuChannelSetting* VantuChannelSetting() const;

  // The loaded configuration as indented JSON; "" (with an error logged) when none is loaded.
  static std::string ExportToJson();
  // Reads jsonString over the loaded configuration: iOSAppID, vantuServerProject and every
  // channel record are replaced, DebugMode is set to false. The whole text is checked first: on
  // any error (not JSON, a wrong value type, no "ChannelConfigs" array, no configuration
  // loaded) the reason is logged, nothing changes and the answer is false.
  static bool ImportFromJson(const std::string& jsonString);

  static void Reflect(pel::Fields<VantuSDKConfig>& f);

 private:
  const ::VantuChannelSetting* FindAdConfigByName(AdChannel channel) const;

  static inline pel::RuntimeStatic<std::unique_ptr<VantuSDKConfig>> instance;
};
