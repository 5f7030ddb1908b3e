// Every loader of authored data reads its JSON through one function that never throws: a
// number too big for a double, or nesting deeper than the limits, is logged with the file, the
// place and the reason, and the game runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/InputScript.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/platform/Prefs.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "sdk/core/VantuSDKConfig.h"
#include "services/GameConfig.h"
#include "support/EngineTest.h"
#include "support/Files.h"

namespace pel::test {
namespace {

namespace fs = std::filesystem;

// The game with a folder of modded resources in front of its own.
class ModdedGame : public EngineTest {
 protected:
  void SetUp() override {
    modDir_ = MakeTempDir("pelmora-mod-");
    EngineTest::SetUp();
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::error_code ec;
    fs::remove_all(modDir_, ec);
  }
  RuntimeOptions Options() override {
    RuntimeOptions o = EngineTest::Options();
    o.resourceRoots = Resources::DefaultRoots();
    o.resourceRoots.insert(o.resourceRoots.begin(), modDir_);
    return o;
  }
  void Started() override { LaunchRequest::Set({launchLevel_, false}); }
  // The game's own file, or an empty object, with one member that no double can hold.
  void Overflow(const std::string& resource) {
    std::string text = "{}";
    for (auto& root : Resources::DefaultRoots())
      if (fs::exists(fs::path(root) / resource)) {
        text = ReadFile(fs::path(root) / resource);
        break;
      }
    const auto brace = text.find('{');
    ASSERT_NE(brace, std::string::npos) << resource;
    text.insert(brace + 1, "\n \"moddersNumber\": 1e999,");
    WriteFile(fs::path(modDir_) / resource, text);
  }

  std::string modDir_;
  int launchLevel_ = 1;
};

TEST_F(ModdedGame, ANumberTooBigForADoubleInAnyResourceIsLoggedAndTheGameRunsOn) {
  const char* const resources[] = {
      "Levels/Level01.json",     "Worlds/World1.json",   "Scenes/1.json",
      "Settings/PlayScene.json", "Localization/en.json", "Vantu/Hint/StageHint.json",
      "VantuSDKConfig.json",     "PelmoraSetting.json",  "Vantu/GameConfig.json",
  };
  setenv("PELMORA_LANGUAGE", "en", 1);
  for (const char* resource : resources) {
    SCOPED_TRACE(resource);
    fs::remove_all(modDir_);
    fs::create_directories(modDir_);
    Overflow(resource);
    // Consent given, so the SDK reads its configuration on start-up.
    Prefs::SetInt("ISPRIVACY", 0);
    Restart();
    log_->Clear();
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(120);
    const std::string file = std::string(resource);
    // Loaded on demand: the rating button, the first sound, the SDK's start.
    if (file != "Scenes/1.json") {
      ASSERT_NE(Manager::Instance(), nullptr);
      Manager::Instance()->OpenScoreURL();
    }
    Pelmora::GameConfig::Inst();
    VantuSDKConfig::Instance();
    Frames(1);
    EXPECT_TRUE(log_->Contains(file + " at line 2, column ")) << "the file and the place";
    EXPECT_TRUE(log_->Contains("number overflow parsing '1e999'")) << "the reason";
  }
  unsetenv("PELMORA_LANGUAGE");
}

TEST_F(ModdedGame, AScriptLineOrAnImportedConfigurationWithAHugeNumberIsRefusedWithItsPlace) {
  auto script = InputScript::Parse("{\"frame\":1,\"op\":\"quit\"}\n{\"frame\":2,\"op\":\"away\",\"seconds\":1e999}\n",
                                   "big.jsonl");
  EXPECT_FALSE(script.ok());
  EXPECT_EQ(script.errorLine, 2);
  EXPECT_NE(script.error.find("big.jsonl:2: not valid JSON at column "), std::string::npos) << script.error;
  EXPECT_NE(script.error.find("number overflow"), std::string::npos) << script.error;

  ASSERT_NE(VantuSDKConfig::Instance(), nullptr);
  EXPECT_FALSE(VantuSDKConfig::ImportFromJson("{\"iOSAppID\": \"x\", \"ChannelConfigs\": [{\"Channel\": 1e999}]}"));
  EXPECT_TRUE(log_->Contains("number overflow"));
}

TEST_F(ModdedGame, DeeplyNestedChildrenAreRefusedWithoutExhaustingTheStack) {
  // 50,000 levels of children: deeper than the template limit and than the JSON limit.
  for (int depth : {300, 50'000}) {
    SCOPED_TRACE(depth);
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"name\": \"n\", \"children\": [";
    for (int i = 0; i < depth; ++i) text += "]}";
    WriteFile(fs::path(modDir_) / "Deep" / ("Nest" + std::to_string(depth) + ".json"), text);
    log_->Clear();
    auto tpl = Template::Load("Deep/Nest" + std::to_string(depth));
    if (depth == 300) {
      // Within the JSON limit: loaded down to the object limit, the deeper ones left out.
      ASSERT_NE(tpl, nullptr);
      EXPECT_TRUE(log_->Contains("objects nested deeper than 256 levels")) << "a clear reason";
    } else {
      EXPECT_EQ(tpl, nullptr);
      EXPECT_TRUE(log_->Contains("Deep/Nest50000.json at column "));
      EXPECT_TRUE(log_->Contains("nested deeper than 1024 arrays and objects"));
    }
  }
  // A template that copies in another deep one cannot stack them past the limit.
  std::string inner, outer;
  for (int i = 0; i < 200; ++i) inner += "{\"children\": [";
  for (int i = 0; i < 200; ++i) inner += "]}";
  for (int i = 0; i < 100; ++i) outer += "{\"children\": [";
  outer += "{\"template\": \"Deep/Inner\"}";
  for (int i = 0; i < 100; ++i) outer += "]}";
  WriteFile(fs::path(modDir_) / "Deep" / "Inner.json", inner);
  WriteFile(fs::path(modDir_) / "Deep" / "Outer.json", outer);
  log_->Clear();
  EXPECT_NE(Template::Load("Deep/Outer"), nullptr);
  EXPECT_TRUE(log_->Contains("template 'Deep/Inner' would nest objects deeper than 256 levels"));
  // A scene as deep as that loads as far as the limit and runs frames.
  std::string scene = "{\"objects\": [" + inner + "]}";
  WriteFile(fs::path(modDir_) / "Scenes" / "77.json", scene);
  EXPECT_TRUE(rt().LoadSceneNow(77));
  Frames(2);
}

}  // namespace
}  // namespace pel::test
