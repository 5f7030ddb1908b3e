#pragma once
// The identity kit's accounts: one JSON file of the data folder, written whole (beside the old
// one, then moved over it, mode 0600) after every change. A password is kept only as a salted
// PBKDF2-HMAC-SHA256 hash; a real-name verification keeps only the birth date it gave, never
// the name or the number. Safe to use from the real-name page's server thread and the main
// thread at once.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kits/compliance/ResidentId.h"

namespace kits {

struct Account {
  std::string email;
  std::string salt;  // hex
  std::string hash;  // hex
  int iterations = 0;
  bool anonymous = false;  // a guest account of the service: its login counts as anonymous
  bool realName = false;
  BirthDate birth;       // valid when realName
  std::string usageDay;  // local date "YYYY-MM-DD" the usage counts for
  double usageSeconds = 0;
};

class AccountStore {
 public:
  // More rounds than this are taken for a tampered file, not a slow hash.
  static constexpr long long kMaxIterations = 10'000'000;

  // Reads path (a missing file is an empty store; an unreadable one is logged and kept aside).
  explicit AccountStore(std::string path, int iterations);

  // False when the e-mail is taken or the file cannot be written.
  bool Add(const std::string& email, const std::string& password, std::string& why);
  // The account when email and password match; nothing otherwise.
  std::optional<Account> Check(const std::string& email, const std::string& password) const;
  std::optional<Account> Find(const std::string& email) const;
  bool MarkVerified(const std::string& email, const BirthDate& birth);
  // Adds seconds to the account's usage of day (starting the day afresh when it changed) and
  // returns the day's total.
  double AddUsage(const std::string& email, const std::string& day, double seconds);
  // Raises the account's usage of day to at least seconds; returns the day's total.
  double TakeOverUsage(const std::string& email, const std::string& day, double seconds);
  const std::string& path() const { return path_; }

  // PBKDF2-HMAC-SHA256 of password with salt (hex), as hex.
  static std::string Hash(const std::string& password, const std::string& saltHex, int iterations);

 private:
  void Load();
  bool SaveLocked();
  Account* FindLocked(const std::string& email);

  std::string path_;
  int iterations_;
  mutable std::mutex mutex_;
  std::vector<Account> accounts_;
};

// The play time counted on this device today, whatever account played it: one small file of the
// data folder beside the account file, so that losing or damaging either gives no allowance
// back (a new account takes the device's count over). A damaged file is logged and counts 0.
class DeviceUsage {
 public:
  explicit DeviceUsage(std::string path);
  // Seconds played on day.
  double On(const std::string& day) const;
  // Adds seconds to day (starting afresh on a new day); returns the day's total.
  double Add(const std::string& day, double seconds);
  const std::string& path() const { return path_; }

 private:
  void Save();
  std::string path_;
  mutable std::mutex mutex_;
  std::string day_;
  double seconds_ = 0;
};

}  // namespace kits
