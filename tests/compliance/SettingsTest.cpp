// Broken settings files are said so in the log and leave the defaults in place: the compliance
// kit's, the ad network's, the compliance switch's, and an emptied phrase table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compliance/AntiSetting.h"
#include "engine/ui/Localization.h"
#include "kits/ads/AdNetwork.h"
#include "tests/compliance/ComplianceTest.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

// One row of the parameterised suite: a resource file to break, the text put in it, and what must
// hold afterwards. The path's last part also names the test, so it has to differ between rows.
struct BrokenFile {
  const char* path;  // under the resource root, without ".json"
  const char* text;
  std::vector<const char*> logs;
  // Held as a function because the rows are built when the suite is registered; the settings can
  // only be asked for inside a running test.
  std::function<void()> keptDefaults;
};

class BrokenSettings : public ComplianceTest, public ::testing::WithParamInterface<BrokenFile> {
 protected:
  // The broken file has to be on disk, and root_ set, before the base set-up, since Options()
  // hands root_ to the runtime.
  void SetUp() override {
    root_ = MakeTempDir("pelmora-settings-");
    const fs::path file = fs::path(root_) / (std::string(GetParam().path) + ".json");
    fs::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is fully written
    // before the base set-up starts.
    std::ofstream(file) << GetParam().text;
    ComplianceTest::SetUp();
  }
  void TearDown() override {
    ComplianceTest::TearDown();
    std::error_code ec;
    // Removed only after the base tear-down; with the error code, a failed removal does not throw.
    fs::remove_all(root_, ec);
  }
  RuntimeOptions Options() override {
    RuntimeOptions o = ComplianceTest::Options();
    // Put in front of the base's roots, so that the broken file is met before a good one of the
    // same path.
    o.resourceRoots.insert(o.resourceRoots.begin(), root_);
    return o;
  }
  std::string root_;
};

// The defaults are checked first, so a settings file read only on first access has also been read
// before the log is searched.
TEST_P(BrokenSettings, AreLoggedAndKeepTheirDefaults) {
  GetParam().keptDefaults();
  for (const char* line : GetParam().logs) EXPECT_TRUE(log_->Contains(line)) << line;
}

INSTANTIATE_TEST_SUITE_P(
    , BrokenSettings,
    ::testing::Values(
        BrokenFile{"Kits/ComplianceKit",
                   R"({"hashIterations": "many", "unverifiedDailySeconds": -3, "pagePort": 70000,
                       "accountsFile": "../elsewhere.json", "colour": 1})",
                   {R"("hashIterations" is "many", not a whole number from 10000)",
                    R"("unverifiedDailySeconds" is -3, not a number from 0)", R"("pagePort" is 70000)",
                    R"("accountsFile" is "../elsewhere.json", not a file name without a folder)",
                    R"(the key "colour" is unknown and ignored)"},
                   [] {
                     const kits::ComplianceKitConfig& c = kits::Identity::Current().config();
                     // Compared with a freshly constructed config, so a changed default needs no
                     // edit here.
                     const kits::ComplianceKitConfig defaults;
                     EXPECT_EQ(c.hashIterations, defaults.hashIterations);
                     EXPECT_EQ(c.unverifiedDailySeconds, defaults.unverifiedDailySeconds);
                     EXPECT_EQ(c.pagePort, defaults.pagePort);
                     EXPECT_EQ(c.accountsFile, defaults.accountsFile);
                   }},
        BrokenFile{"Kits/AdNetwork",
                   R"({"fillRateBanner": 3, "loadLatencyMin": "soon", "locationCode": 7, "popups": true})",
                   {R"("fillRateBanner" is 3.000000, outside 0.000000 to 1.000000)", "loadLatencyMin", "popups",
                    R"("locationCode" is 7, not 0, 1 or 2)"},
                   [] {
                     const adnet::AdNetworkSettings& s = adnet::AdNetwork::Settings();
                     // These expectations are literal values and must follow a change of the
                     // network's defaults.
                     EXPECT_EQ(s.fillRateBanner, 1.0f);
                     EXPECT_EQ(s.loadLatencyMin, 0.5f);
                     EXPECT_EQ(s.locationCode, adnet::kLocationOutsideEU);
                   }},
        BrokenFile{"Compliance/AntiSetting",
                   R"({"enabled": "yes", "emailDomain": "", "probe": "x"})",
                   {R"("enabled" is "yes", not true or false)", R"("emailDomain" is "", not a lower-case host name)",
                    R"(the key "probe" is unknown and ignored)"},
                   [] {
                     const AntiSetting defaults;
                     EXPECT_EQ(AntiSetting::Get().enabled, defaults.enabled);
                     EXPECT_EQ(AntiSetting::Get().emailDomain, defaults.emailDomain);
                   }},
        BrokenFile{"Localization/zh-Hans",
                   "{}",
                   {"the phrase table Localization/zh-Hans is empty or missing: its phrases fall back to English"},
                   [] {
                     // The language must still be zh-Hans, or the English phrase below would prove
                     // no fallback. A failed ASSERT leaves only this lambda, and the log lines are
                     // still checked.
                     ASSERT_EQ(Localization::Get().language(), "zh-Hans");
                     EXPECT_EQ(Localization::Get().GetTranslation("AntiLoading1"), "Loading.");
                   }}),
    [](const ::testing::TestParamInfo<BrokenFile>& param) {
      // GoogleTest accepts only letters, digits and underscores here: "Localization/zh-Hans" loses
      // its folder, then its hyphen, and becomes "zhHans".
      std::string name = param.param.path;
      name.erase(0, name.find('/') + 1);
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

}  // namespace
}  // namespace pel::test
