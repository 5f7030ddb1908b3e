#include "compliance/AntiConst.h"

#include <openssl/rand.h>

#include <cmath>
#include <cstdint>

#include "compliance/AntiSetting.h"
#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/platform/Http.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Reachability.h"
#include "kits/credentials/CredentialStore.h"

std::string AntiConst::EmailID() { return pel::Prefs::GetString(kEmailKey, ""); }

void AntiConst::EmailID(const std::string& value) {
  pel::Prefs::SetString(kEmailKey, value);
  pel::Prefs::Save();
}

std::string AntiConst::PwdKeyFor(const std::string& email) { return std::string(kPwdKey) + ":" + email; }

std::string AntiConst::PwdID() {
  const std::string email = EmailID();
  if (email.empty()) return "";
  if (std::optional<std::string> kept = kits::CredentialStore::Read(PwdKeyFor(email))) return *kept;
  // Older builds kept one password under the bare key, in protected storage or the preferences.
  std::string old;
  if (std::optional<std::string> bare = kits::CredentialStore::Read(kPwdKey)) old = *bare;
  else if (pel::Prefs::HasKey(kPwdKey)) old = pel::Prefs::GetString(kPwdKey, "");
  if (old.empty()) return "";
  if (kits::CredentialStore::Write(PwdKeyFor(email), old)) {
    kits::CredentialStore::Erase(kPwdKey);
    if (pel::Prefs::HasKey(kPwdKey)) {
      pel::Prefs::DeleteKey(kPwdKey);
      pel::Prefs::Save();
    }
    pel::Debug::Log("[Anti] the stored password moved into protected storage under its account");
  }
  return old;
}

bool AntiConst::PwdID(const std::string& value) { return StorePwd(EmailID(), value); }

bool AntiConst::StorePwd(const std::string& email, const std::string& value) {
  if (email.empty() || !kits::CredentialStore::Write(PwdKeyFor(email), value)) {
    pel::Debug::LogError("[Anti] the password could not be kept in protected storage");
    return false;
  }
  if (pel::Prefs::HasKey(kPwdKey)) pel::Prefs::DeleteKey(kPwdKey);
  return true;
}

bool AntiConst::StoreAccount(const std::string& email, const std::string& password) {
  if (!StorePwd(email, password)) return false;
  EmailID(email);
  return true;
}

void AntiConst::ForgetAccount() {
  const std::string email = EmailID();
  if (!email.empty()) kits::CredentialStore::Erase(PwdKeyFor(email));
  pel::Prefs::DeleteKey(kEmailKey);
  pel::Prefs::Save();
}

int AntiConst::IsRealName() { return pel::Prefs::GetInt(kRealNameKey, 0); }

void AntiConst::IsRealName(int value) {
  pel::Prefs::SetInt(kRealNameKey, value);
  pel::Prefs::Save();
}

int AntiConst::IsFirstLogin() { return pel::Prefs::GetInt(kFirstLoginKey, 0); }

void AntiConst::IsFirstLogin(int value) {
  pel::Prefs::SetInt(kFirstLoginKey, value);
  pel::Prefs::Save();
}

bool AntiConst::IsUserCreate() { return !EmailID().empty(); }

std::string AntiConst::GetRandEmailID() {
  // 100 ns ticks between 1601-01-01 and 1970-01-01.
  constexpr std::int64_t kEpochDelta = 116444736000000000LL;
  const double now = pel::Time::WallClock();
  // One second is 10,000,000 ticks, so a clock value of 1.5 gives 116444736000000000 + 15000000 =
  // 116444736015000000.
  const std::int64_t ticks = kEpochDelta + static_cast<std::int64_t>(std::floor(now * 1e7));
  return std::to_string(ticks) + "@" + AntiSetting::Get().emailDomain;
}

// Each accepted byte gives one letter: 0 is 'a', 25 is 'z', 26 is 'a' again and 233 is 'z' (233 %
// 26 = 25). Rejected bytes add nothing, so the loop draws further blocks of 32 until len is
// reached. If the random source fails, letters already gathered are discarded and the result is
// empty; a len of zero or less also gives an empty string.
std::string AntiConst::GetRandPwdID(int len) {
  std::string out;
  while (static_cast<int>(out.size()) < len) {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      pel::Debug::LogError("[Anti] the system's random source failed");
      return {};
    }
    // 234 = 9 * 26: bytes above it would favour the first letters.
    for (unsigned char b : bytes)
      if (b < 234 && static_cast<int>(out.size()) < len) out += static_cast<char>('a' + b % 26);
  }
  return out;
}

void AntiConst::CheckChinaNetwork(pel::Component* context, std::function<void(bool)> callback) {
  const std::string probe = AntiSetting::Get().probeAddress;
  if (probe.empty()) {
    pel::Debug::Log("[Anti] no probe address is set: the connectivity check is skipped");
    return;
  }
  if (pel::Reachability::Current() == pel::NotReachable) {
    if (callback) callback(false);
    return;
  }
  if (!context) {
    pel::Debug::LogError("[Anti] the connectivity check needs the agent's object");
    return;
  }
  // SendUrl takes both arguments by value, so they outlive this call while the request is pending.
  context->StartRoutine(SendUrl(probe, std::move(callback)));
}

pel::Routine AntiConst::SendUrl(std::string probe, std::function<void(bool)> callback) {
  pel::HttpFetch fetch = pel::Http::Fetch(pel::HttpRequest("GET", probe, "", kProbeTimeoutMs));
  pel::HttpResponse response = co_await fetch;
  // Only status 200 without a transport error passes; a 204, for example, counts as a failure.
  if (!response.error.empty() || response.statusCode != 200) {
    pel::Debug::LogWarning("[Anti] the connectivity probe failed: " +
                           (response.error.empty() ? "status " + std::to_string(response.statusCode) : response.error));
    if (callback) callback(false);
  }
}
