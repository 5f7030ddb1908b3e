#pragma once
// The real menu scene with play-time compliance on (tests/resources/compliance) and helpers to
// walk the compliance flow as a player does: taps on the panels through the event system, and
// the real-name form submitted over HTTP as a browser would.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "compliance/AntiAddictionAgent.h"
#include "compliance/AntiAddictionSDK.h"
#include "compliance/AntiAddictionTipPanel.h"
#include "compliance/AntiMessageTipPanel.h"
#include "compliance/AntiNetworkPanel.h"
#include "compliance/AntiRegisterPanel.h"
#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"
#include "engine/ui/EventSystem.h"
#include "kits/compliance/Identity.h"
#include "support/EngineTest.h"

namespace pel::test {

inline constexpr const char* kAgent = "AntiAddictionAgent";
inline constexpr const char* kRegisterClose = "AntiAddictionAgent/AntiRegisterPanel/Card/Close";
inline constexpr const char* kTipAccept = "AntiAddictionAgent/AntiAddictionTipPanel/Card/Accept";
inline constexpr const char* kMessageAccept = "AntiAddictionAgent/AntiMessageTipPanel/Card/Accept";
inline constexpr const char* kAdultId = "110105199003071239";  // born 1990-03-07
inline constexpr const char* kMinorId = "110105201506012345";  // born 2015-06-01

class ComplianceTest : public EngineTest {
 protected:
  std::string ResourceArea() override { return "compliance"; }
  void SetUp() override {
    setenv("PELMORA_NO_BROWSER", "1", 1);
    setenv("PELMORA_CREDENTIALS", "file", 1);
    setenv("PELMORA_LANGUAGE", Language(), 1);
    EngineTest::SetUp();
  }

  // The game's language in this fixture's runs.
  virtual const char* Language() const { return "zh-Hans"; }
  AntiAddictionAgent* Agent() const { return AntiAddictionSDK::Instance().agent.get(); }
  void Boot() {
    ASSERT_TRUE(rt().LoadSceneNow(0));
    Frames(1);
  }
  // Boot, the health notice, and the privacy panel when it shows.
  void BootPastPrivacy() {
    Boot();
    Frames(95);
    if (GameObject* p = rt().FindByPath("Canvas/PrivacyPanel"); p && p->activeInHierarchy())
      Press("Canvas/PrivacyPanel/Card/Continue");
  }
  void Press(const std::string& path) {
    ASSERT_TRUE(EventSystem::current()->PressPath(path)) << path;
    Frames(2);
  }
  // Runs frames until pred holds; false after limit frames.
  bool RunUntil(const std::function<bool()>& pred, int limit = 60 * 20) {
    for (int i = 0; i < limit; ++i) {
      if (pred()) return true;
      Frames(1);
    }
    return pred();
  }
  // A real-time wait for answers from threads (the page, HTTP), a frame at a time.
  bool RunUntilReal(const std::function<bool()>& pred, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (pred()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  }

  // The page address the registration panel opened (the trace and the log keep only the
  // token's start).
  std::string PageUrl() const {
    AntiAddictionAgent* agent = Agent();
    kits::WebView* view = agent ? agent->registerPanel()->curWebView.get() : nullptr;
    return view ? view->url() : std::string();
  }
  // POSTs the form as a browser would; returns the status code (0: no answer).
  static int SubmitForm(const std::string& pageUrl, const std::string& name, const std::string& idNumber) {
    // http://127.0.0.1:PORT/realname?token=T
    const std::string rest = pageUrl.substr(std::string("http://").size());
    const std::string hostPort = rest.substr(0, rest.find('/'));
    const std::string path = rest.substr(rest.find('/'), rest.find('?') - rest.find('/'));
    const std::string token = rest.substr(rest.find("token=") + 6);
    httplib::Client client("http://" + hostPort);
    httplib::Params form{{"token", token}, {"name", name}, {"idNumber", idNumber}};
    auto res = client.Post(path, form);
    return res ? res->status : 0;
  }
  int Count(const std::string& op) const {
    int n = 0;
    for (const TraceRecord& r : trace_.OfKind("compliance"))
      if (r.Text("op") == op) ++n;
    return n;
  }

  // The first run: privacy, register, page, close, login, tip. idNumber empty: the player
  // closes the page without filling it in.
  void FirstRunToTip(const std::string& idNumber) {
    BootPastPrivacy();
    ASSERT_NE(Agent(), nullptr);
    ASSERT_TRUE(RunUntil([this] { return Agent()->registerPanel()->isOpen(); })) << "the registration panel opens";
    if (!idNumber.empty()) {
      ASSERT_EQ(SubmitForm(PageUrl(), "张三", idNumber), 200);
    }
    Press(kRegisterClose);
    ASSERT_TRUE(RunUntil([this] { return Agent()->tipPanel()->isOpen(); })) << "the compliance tip opens";
  }
  // Accepts the note on today's allowance that follows a page closed without registering.
  void AcceptAllowanceNote() {
    if (Agent()->messageTipPanel()->isOpen()) Press(kMessageAccept);
  }
  void FirstRun(const std::string& idNumber) {
    FirstRunToTip(idNumber);
    AcceptAllowanceNote();
    Press(kTipAccept);
    ASSERT_TRUE(AntiAddictionSDK::Instance().LoginFinished());
  }

  // Every byte of every file under dir.
  static std::string AllFiles(const std::string& dir) {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    return all;
  }

  ScopedTraceCapture trace_;
};

}  // namespace pel::test
