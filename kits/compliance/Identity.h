#pragma once
// The identity and play-time compliance kit, embedded in the game: accounts (AccountStore, a
// file of the data folder), registration and login, the login status, and the service's rules
// (resource "Kits/ComplianceKit"): a newly registered account is not real-name verified, so the
// kit serves its real-name page on loopback and raises the URL event with its address; an
// account that is unverified or under 18 has a daily play-time allowance, counted from the
// heartbeats of its session; when it is used up the kit raises a message event and then a
// kick-off event (trace id, rule name), and it answers a report of the executed rule with a
// message whose title contains "Execution". After a login it raises the pay-judgement event
// with the account's age band (0: under 8 or not verified, 8, 16, 18) and real-name flag.
//
// Completion callbacks and events come on the main thread, in the input phase of a later frame
// (answerDelaySeconds of game time after the call), never inside the call. Events go to the
// ComplianceClient that woke last. Every call and event is traced as kind "compliance".
// One per runtime (a frame system); main thread only, apart from the page's own thread.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "kits/compliance/AccountStore.h"
#include "kits/compliance/RealNamePage.h"

namespace kits {

class ComplianceClient;

enum class LoginStatus { NotLoggedIn, LoginInProgress, LoggedInAnonymously, LoggedIn };

struct ComplianceKitConfig {
  std::string accountsFile = "compliance-accounts.json";  // in the data folder
  std::string pageHost = "127.0.0.1";
  int pagePort = 0;  // 0: a free port
  std::string pagePath = "/realname";
  double answerDelaySeconds = 0.3;
  int hashIterations = 100000;
  double unverifiedDailySeconds = 3600;
  double minorDailySeconds = 5400;
  std::string limitTitle = "健康游戏提示";
  std::string limitMessage = "您今日的游戏时间已用完，请注意休息，合理安排游戏时间。";
  std::string unverifiedRule = "daily_limit_unverified";
  std::string minorRule = "daily_limit_minor";
  std::string executionTitle = "Execution Confirmed";
  // The limit message when the game runs in English.
  std::string limitTitleEnglish = "Time for a break";
  std::string limitMessageEnglish =
      "You have used up today's play time. Please take a rest and plan your play time wisely.";
  // Seconds a real-name page address stays good when it is not used.
  double pageTokenSeconds = 1800;
  std::string deviceUsageFile = "compliance-device.json";  // in the data folder

  // The resource "Kits/ComplianceKit"; defaults where it is missing or a value is bad.
  static ComplianceKitConfig Load();
};

class Identity;

struct IdentityResult {
  Identity* identity = nullptr;
  std::optional<std::string> error;  // absent on success
  // With an error: true when the service gave a definite no (an unknown account, a wrong
  // password, an e-mail taken); false when it could not answer and asking again may work.
  bool refused = false;
};

class Identity : public pel::FrameSystem {
 public:
  using Completion = std::function<void(const IdentityResult&)>;

  Identity();
  ~Identity() override;

  // The live runtime's kit, made on first use.
  static Identity& Current();

  // ---- identity ----
  void Register(const std::string& email, const std::string& password, Completion done);
  void Login(const std::string& email, const std::string& password, Completion done);
  LoginStatus loginStatus() const { return status_; }

  // ---- client (ComplianceClient forwards these) ----
  void AttachClient(ComplianceClient* client);
  void ContinueHeartbeat(const std::string& context, int durationSeconds);
  void ReportExecution(const std::string& traceId, const std::string& ruleName, long long executionTimeMs,
                       const std::string& context);
  // Asks for the pay judgement of the session's account: the pay-judgement event follows.
  void JudgePay(const std::string& context);
  // The kit's own information pop-up: text over the game for a few seconds (a tap closes it).
  void ShowInfo(const std::string& text);

  // The language the game runs in ("en" or "zh-Hans"): the page and the messages follow it.
  void SetLanguage(const std::string& language);
  const std::string& language() const { return language_; }

  // ---- for the game's tools and tests ----
  const ComplianceKitConfig& config() const { return config_; }
  AccountStore& accounts() { return *accounts_; }
  // The account of the session, empty when nobody is logged in.
  const std::string& sessionEmail() const { return session_.email; }
  // Seconds the session's account has played today, as counted by the kit.
  double UsedToday() const;
  // Seconds played on this device today, whatever account played them.
  double DeviceUsedToday() const;
  // The allowance of the session's account for today; negative when it has none (an adult).
  double AllowanceToday() const;
  bool pageRunning() const { return page_ && page_->running(); }

  int Order() const override { return -90; }
  void SampleInput() override;

 private:
  struct Session {
    std::string email;
    double lastBeat = -1;  // wall clock of the last heartbeat; -1 before the first
    int lastDuration = 0;
    bool kickedOff = false;
  };
  void After(double delay, std::function<void()> fn);
  void CheckAllowance();
  void OfferRealNamePage(const std::string& email);
  void RaiseMessage(const std::string& title, const std::string& msg, const std::string& context);
  void RaiseKickOff(const std::string& traceId, const std::string& ruleName);
  void RaiseUrl(const std::string& url);
  void RaisePayJudgement(int age, int isReal);
  void RaiseJudgeTime(int seconds);
  int AgeBand(const Account& a) const;
  bool English() const { return language_ != "zh-Hans"; }
  ComplianceClient* client() const;

  ComplianceKitConfig config_;
  std::shared_ptr<AccountStore> accounts_;
  std::shared_ptr<DeviceUsage> device_;
  std::string language_ = "zh-Hans";
  // The wall clock of the last frame, for the page's thread (token ages).
  std::shared_ptr<std::atomic<double>> now_ = std::make_shared<std::atomic<double>>(0);
  std::unique_ptr<RealNamePage> page_;
  std::mutex tokensMutex_;
  struct Token {
    std::string email;
    double issued;  // wall clock
  };
  std::map<std::string, Token> tokens_;
  LoginStatus status_ = LoginStatus::NotLoggedIn;
  Session session_;
  std::vector<std::string> openTraces_;
  struct Due {
    double time;
    long long order;
    std::function<void()> fn;
  };
  std::vector<Due> due_;
  long long dueOrder_ = 0;
  pel::Handle<ComplianceClient> client_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kits
