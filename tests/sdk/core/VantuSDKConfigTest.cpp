/*
 * Checks how the SDK configuration is loaded, imported from JSON text, exported again and searched
 * for its Android channel record, and how the SDK's folders are made. Several tests build a text
 * with Config and Record, import it, and then read the shared object or the captured log. An
 * import changes that one object in place, so a pointer taken earlier shows the new values. One
 * fixture starts without a configuration file and follows the failing path until the file is put
 * in place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/Debug.h"
#include "sdk/core/VantuSDKConfig.h"
#include "sdk/core/VantuSDKPath.h"
#include "support/EngineTest.h"

namespace pel::test {
namespace {

using SdkConfig = EngineTest;

// The application id is pasted in without escaping, so it must hold no quotes or backslashes.
// Channel 0 gives a record that the Android lookup returns, while a record with channel 1 is
// passed over.
std::string Record(int channel, const std::string& appId) {
  return R"({"Channel": )" + std::to_string(channel) + R"(, "ChannelId": "ch", "AppId": ")" + appId +
         R"(", "AppKey": "k", "BannerUnitId": "b", "InterstitialUnitId": "i", "RewardVideoUnitId": "r",
            "NativeUnitId": "n", "AttributionAppKey": "a", "CloudAppKey": "c"})";
}

// Both arguments are raw JSON. An empty records text gives an empty ChannelConfigs array, and
// debug may be a value of the wrong type, such as a quoted text or {}.
std::string Config(const std::string& records, const char* debug = "false") {
  return std::string(R"({"iOSAppID": "ios-1", "DebugMode": )") + debug +
         R"(, "vantuServerProject": "proj", "ChannelConfigs": [)" + records + "]}";
}

TEST_F(SdkConfig, AuthoredConfigurationHasAnAndroidRecordOfPlaceholders) {
  VantuSDKConfig* cfg = VantuSDKConfig::Instance();
  ASSERT_NE(cfg, nullptr);
  EXPECT_EQ(VantuSDKConfig::Instance(), cfg);
  const VantuChannelSetting* android = cfg->VantuChannelSetting();
  ASSERT_NE(android, nullptr);
  EXPECT_EQ(android->Channel, AdChannel::Android);
  for (const std::string* id : {&android->AppId, &android->AppKey, &android->BannerUnitId, &android->InterstitialUnitId,
                                &android->RewardVideoUnitId, &android->AttributionAppKey, &android->CloudAppKey})
    EXPECT_NE(id->find("PLACEHOLDER"), std::string::npos) << *id;
  EXPECT_FALSE(android->ChannelId.empty());
  EXPECT_FALSE(cfg->vantuServerProject.empty());
  // The shipped game reports to a log server on this machine (scripts/logserver listens there).
  EXPECT_EQ(cfg->vantuServerAddress, "http://127.0.0.1:8318");
  EXPECT_EQ(cfg->vantuBridge, "device");
  EXPECT_GT(cfg->vantuOutboxMaxRecords, 0);
  EXPECT_FALSE(cfg->vantuWebHost.empty());
  EXPECT_EQ(log_->CountLevel(LogLevel::Error), 0);
}

TEST_F(SdkConfig, TheFirstAndroidRecordWins) {
  ASSERT_TRUE(
      VantuSDKConfig::ImportFromJson(Config(Record(1, "ios") + "," + Record(0, "first") + "," + Record(0, "second"))));
  const VantuChannelSetting* android = VantuSDKConfig::Instance()->VantuChannelSetting();
  ASSERT_NE(android, nullptr);
  EXPECT_EQ(android->AppId, "first");
  EXPECT_EQ(android->CloudAppKey, "c");
  // The lookup only selects: the iOS record and the second Android one stay in the list.
  EXPECT_EQ(VantuSDKConfig::Instance()->ChannelConfigs.size(), 3u);
}

TEST_F(SdkConfig, AnIosOnlyConfigurationGivesNoChannelSetting) {
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(Config(Record(1, "ios"))));
  EXPECT_EQ(VantuSDKConfig::Instance()->VantuChannelSetting(), nullptr);
  EXPECT_TRUE(log_->Contains("no channel record for Android"));
}

TEST_F(SdkConfig, ImportNeverTakesDebugModeAndReplacesTheRecords) {
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(Config(Record(0, "x"), "true")));
  VantuSDKConfig* cfg = VantuSDKConfig::Instance();
  EXPECT_FALSE(cfg->DebugMode);
  EXPECT_EQ(cfg->iOSAppID, "ios-1");
  EXPECT_EQ(cfg->vantuServerProject, "proj");
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(Config("")));
  // cfg was fetched before this second import, so the empty list also shows that the object is
  // updated rather than replaced by another.
  EXPECT_TRUE(cfg->ChannelConfigs.empty());
  EXPECT_EQ(cfg->VantuChannelSetting(), nullptr);
  // Whatever "DebugMode" holds, it is ignored rather than failing the import.
  for (const char* debug : {"\"yes\"", "1", "null", "{}"}) {
    SCOPED_TRACE(debug);
    ASSERT_TRUE(VantuSDKConfig::ImportFromJson(Config(Record(0, "y"), debug)));
    EXPECT_FALSE(cfg->DebugMode);
    // The count stays at 1 through all four rounds; an import that appended would reach 2 in the
    // second.
    ASSERT_EQ(cfg->ChannelConfigs.size(), 1u);
  }
}

TEST_F(SdkConfig, AMalformedImportChangesNothing) {
  const std::string before = VantuSDKConfig::ExportToJson();
  ASSERT_FALSE(before.empty());
  // Most entries carry a new iOSAppID next to the broken part, so an import that wrote fields
  // before checking the whole text would show up in the export. The last number is 2 to the power
  // 32, which would become 0, the Android channel, if it were cut to 32 bits.
  const char* bad[] = {
      "",
      "{ not json",
      "[1, 2]",
      R"({"iOSAppID": "changed"})",                        // no ChannelConfigs array
      R"({"iOSAppID": "changed", "ChannelConfigs": {}})",  // not an array
      R"({"iOSAppID": 5, "ChannelConfigs": []})",          // a number for a text
      R"({"iOSAppID": "changed", "ChannelConfigs": [{"Channel": 0, "AppId": "ok"}, {"Channel": "0"}]})",
      R"({"iOSAppID": "changed", "ChannelConfigs": [{"Channel": 0}, 7]})",
      R"({"iOSAppID": "changed", "ChannelConfigs": [{"Channel": 0, "AppKey": null}]})",
      R"({"iOSAppID": "changed", "ChannelConfigs": [{"Channel": 4294967296}]})",
  };
  for (const char* text : bad) {
    // Emptied for each text, so that the count below means one error for this import alone.
    log_->Clear();
    EXPECT_FALSE(VantuSDKConfig::ImportFromJson(text)) << text;
    EXPECT_EQ(log_->CountLevel(LogLevel::Error), 1) << text;
    EXPECT_EQ(VantuSDKConfig::ExportToJson(), before) << text;
  }
}

TEST_F(SdkConfig, ExportIsIndentedJsonThatImportsBackToTheSameConfiguration) {
  const std::string exported = VantuSDKConfig::ExportToJson();
  EXPECT_NE(exported.find("\n    \"ChannelConfigs\""), std::string::npos) << exported;
  EXPECT_NE(exported.find("\"DebugMode\": false"), std::string::npos);
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(Config(Record(0, "round"))));
  const std::string once = VantuSDKConfig::ExportToJson();
  ASSERT_TRUE(VantuSDKConfig::ImportFromJson(once));
  // Compares two exports, not the export with the hand-written text, whose spacing and member
  // order differ.
  EXPECT_EQ(VantuSDKConfig::ExportToJson(), once);
  EXPECT_EQ(VantuSDKConfig::Instance()->VantuChannelSetting()->AppId, "round");
}

// The data folder is the only resource root: there is no configuration.
class SdkConfigMissing : public EngineTest {
 protected:
  // With the data folder as the only root, the test decides when the configuration exists by
  // copying it there.
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots = {dataDir_};
    return o;
  }
};

TEST_F(SdkConfigMissing, AMissingConfigurationIsReportedAndTriedAgain) {
  EXPECT_EQ(VantuSDKConfig::Instance(), nullptr);
  EXPECT_TRUE(log_->Contains("VantuSDKConfig"));
  // A valid text does not help here: with no loaded object to change, the import fails and the
  // export is empty.
  EXPECT_FALSE(VantuSDKConfig::ImportFromJson(Config(Record(0, "x"))));
  EXPECT_EQ(VantuSDKConfig::ExportToJson(), "");
  // Once the file appears, the next access loads it.
  std::filesystem::copy_file(std::filesystem::path(Resources::DefaultRoots().back()) / "VantuSDKConfig.json",
                             std::filesystem::path(dataDir_) / "VantuSDKConfig.json");
  EXPECT_NE(VantuSDKConfig::Instance(), nullptr);
}

TEST_F(SdkConfig, SdkFoldersLiveInTheDataFolderAndEnsureSaysWhetherTheyExisted) {
  EXPECT_EQ(VantuSDKPath::Resources(), dataDir_ + "/PelmoraSDK/Resources");
  EXPECT_EQ(VantuSDKPath::SDK(), dataDir_ + "/PelmoraSDK/SDK");
  EXPECT_FALSE(VantuSDKPath::Exists(VantuSDKPath::SDK()));
  // The result tells whether the folder was there before the call, so false here is not a failure:
  // the folder is made, and the same call then returns true.
  EXPECT_FALSE(VantuSDKPath::Ensure(VantuSDKPath::SDK()));
  EXPECT_TRUE(VantuSDKPath::Exists(VantuSDKPath::SDK()));
  EXPECT_TRUE(VantuSDKPath::Ensure(VantuSDKPath::SDK()));
  EXPECT_TRUE(std::filesystem::is_directory(VantuSDKPath::SDK()));
}

}  // namespace
}  // namespace pel::test
