#pragma once
// The device's compliance account and the connectivity check beside the login. The e-mail and
// the two flags are kept in the preferences store; the password only in the protected
// credential storage (kits/credentials), under "AntiPwdID:" and its e-mail, so two installations
// of one user never share one. One found under the bare key "AntiPwdID" (in that storage or the
// preferences, from older builds) is used and moved there. The e-mail is stored only once its
// password is: a stored e-mail without a password means the password was lost. Main thread only.
#include <functional>
#include <string>

#include "engine/core/Routine.h"

namespace pel {
class Component;
}

class AntiConst {
 public:
  static constexpr const char* kEmailKey = "AntiEmailID";
  static constexpr const char* kPwdKey = "AntiPwdID";
  static constexpr const char* kRealNameKey = "AntiIsRealName";
  static constexpr const char* kFirstLoginKey = "AntiIsFirstLogin";
  // Milliseconds the connectivity probe may take (six seconds).
  static constexpr long kProbeTimeoutMs = 6000;

  static std::string EmailID();
  static void EmailID(const std::string& value);
  // The password of the stored e-mail; empty when there is none or it cannot be read.
  static std::string PwdID();
  // Stores the password of the stored e-mail; false (logged) when it could not be kept.
  static bool PwdID(const std::string& value);
  static bool StorePwd(const std::string& email, const std::string& value);
  // The password, then (only when it was kept) the e-mail; false when the password was not kept.
  static bool StoreAccount(const std::string& email, const std::string& password);
  // Drops the stored account (its e-mail and password), before a new one is made.
  static void ForgetAccount();
  static std::string PwdKeyFor(const std::string& email);
  static int IsRealName();
  static void IsRealName(int value);
  static int IsFirstLogin();
  static void IsFirstLogin(int value);
  static bool IsUserCreate();

  // The current time as a file time (100 ns since 1601-01-01 UTC) "@" the e-mail domain.
  static std::string GetRandEmailID();
  // len lower-case letters from the operating system's random source.
  static std::string GetRandPwdID(int len);

  // The connectivity check: callback(false) when the device has no reachability (at once) or
  // the probe fails (status other than 200, transport error, time-out), nothing on success.
  // An empty probe address skips the check. The probe's routine runs on context.
  static void CheckChinaNetwork(pel::Component* context, std::function<void(bool)> callback);

 private:
  static pel::Routine SendUrl(std::string probe, std::function<void(bool)> callback);
};
