/*
 * Keeps the players' accounts (salted password hash, real-name state, play time of one day) in a
 * JSON file, and the device's own play time in a second, smaller one. The constructors read the
 * files; after that the lists in memory answer every question, and a change rewrites the whole
 * file through a temporary one that is renamed into place. Each class guards its state with its
 * mutex_; the methods ending in Locked, and DeviceUsage::Save, expect the caller to hold it. A
 * login check copies the account out under the lock and does the slow hashing outside it.
 */
#include "kits/compliance/AccountStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Debug.h"

namespace kits {
namespace {

// Two lowercase digits a byte, high half first: 0x3f gives "3f". The 32 bytes of a password hash
// so become the 64 characters that Load insists on.
std::string Hex(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Empty when hex is not an even run of hex digits.
std::optional<std::string> Unhex(const std::string& hex) {
  // Empty text passes and gives an empty string, not nullopt, which is why IsHex tests for
  // emptiness itself.
  if (hex.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For "3f": 3 * 16 + 15 = 63.
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

bool IsHex(const std::string& text) { return !text.empty() && Unhex(text).has_value(); }

// 2024 and 2000 are leap years, 1900 is not.
bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool ValidDate(int y, int m, int d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes the table below.
  if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  return d <= days[m - 1] + (m == 2 && LeapYear(y) ? 1 : 0);
}

// Keeps signs and spaces away from atoi, which would accept them.
bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// "YYYYMMDD" (birthDate) or "YYYY-MM-DD" (usageDay).
std::optional<BirthDate> ParseDate(const std::string& text, bool dashed) {
  std::string digits = text;
  if (dashed) {
    // Both dashes must be in place before they are cut out: "2024-02-29" becomes "20240229" and
    // then takes the same path as a birth date.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    digits = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  }
  if (digits.size() != 8 || !AllDigits(digits)) return std::nullopt;
  BirthDate d{std::atoi(digits.substr(0, 4).c_str()), std::atoi(digits.substr(4, 2).c_str()),
              std::atoi(digits.substr(6, 2).c_str())};
  // Eight digits are not yet a date: "20230229" gets this far and is refused here.
  if (!ValidDate(d.year, d.month, d.day)) return std::nullopt;
  return d;
}

}  // namespace

AccountStore::AccountStore(std::string path, int iterations) : path_(std::move(path)), iterations_(iterations) {
  Load();
}

// PBKDF2 with HMAC-SHA256 over the decoded salt bytes, not their hex text. The same password, salt
// and iteration count give the same 64 characters, so an account must keep the salt and count it
// was made with. An empty result means failure.
std::string AccountStore::Hash(const std::string& password, const std::string& saltHex, int iterations) {
  const std::optional<std::string> salt = Unhex(saltHex);
  if (!salt || iterations <= 0) return {};
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt->data()), static_cast<int>(salt->size()),
                        iterations, EVP_sha256(), sizeof out, out) != 1)
    return {};
  return Hex(out, sizeof out);
}

void AccountStore::Load() {
  std::lock_guard lock(mutex_);
  accounts_.clear();
  std::ifstream in(path_, std::ios::binary);
  // A file that is not there is no damage: the store starts empty, without a warning.
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // One entry in this list is enough to have the file moved aside at the end.
  std::vector<std::string> wrong;
  // With exceptions off, broken JSON comes back as a discarded value, which is not an object and
  // so lands in the first branch.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array()) {
    wrong.push_back(text.str().empty() ? "the file is empty" : "the file is not an object with a list \"accounts\"");
  } else {
    for (std::size_t i = 0; i < j["accounts"].size(); ++i) {
      const nlohmann::json& a = j["accounts"][i];
      const std::string at = "account " + std::to_string(i) + ": ";
      if (!a.is_object()) {
        wrong.push_back(at + "not an object");
        continue;
      }
      // A field that is missing or of the wrong kind is reported and left at its default.
      auto field = [&](const char* key, auto check) -> const nlohmann::json* {
        auto it = a.find(key);
        if (it == a.end()) {
          wrong.push_back(at + "\"" + key + "\" is missing");
          return nullptr;
        }
        if (!check(*it)) {
          wrong.push_back(at + "\"" + key + "\" is wrong (" + it->dump().substr(0, 40) + ")");
          return nullptr;
        }
        return &*it;
      };
      Account acc;
      // Only the fields a login needs clear this flag. Damage to the others costs their value, not
      // the account.
      bool usable = true;
      if (auto* v = field("email",
                          [](const nlohmann::json& x) { return x.is_string() && !x.get<std::string>().empty(); }))
        acc.email = v->get<std::string>();
      else usable = false;
      // An entry without "kdf" is taken as this algorithm; only a different value rules it out.
      if (auto it = a.find("kdf"); it != a.end() && *it != "pbkdf2-hmac-sha256") {
        wrong.push_back(at + "\"kdf\" is not pbkdf2-hmac-sha256");
        usable = false;
      }
      if (auto* v = field("salt", [](const nlohmann::json& x) { return x.is_string() && IsHex(x.get<std::string>()); }))
        acc.salt = v->get<std::string>();
      else usable = false;
      if (auto* v = field("hash", [](const nlohmann::json& x) {
            return x.is_string() && x.get<std::string>().size() == 64 && IsHex(x.get<std::string>());
          }))
        acc.hash = v->get<std::string>();
      else usable = false;
      // Zero rounds would make Hash fail, and the upper bound limits how long one login can take.
      if (auto* v = field("iterations", [](const nlohmann::json& x) {
            return x.is_number_integer() && x.get<long long>() >= 1 && x.get<long long>() <= kMaxIterations;
          }))
        acc.iterations = v->get<int>();
      else usable = false;
      if (auto* v = field("anonymous", [](const nlohmann::json& x) { return x.is_boolean(); }))
        acc.anonymous = v->get<bool>();
      // Must be read before birthDate, whose check depends on it.
      if (auto* v = field("realName", [](const nlohmann::json& x) { return x.is_boolean(); }))
        acc.realName = v->get<bool>();
      // A verified account needs a real "YYYYMMDD", an unverified one an empty string, just as
      // SaveLocked writes them.
      if (auto* v = field("birthDate", [&acc](const nlohmann::json& x) {
            if (!x.is_string()) return false;
            const std::string t = x.get<std::string>();
            return acc.realName ? ParseDate(t, false).has_value() : t.empty();
          })) {
        if (acc.realName) acc.birth = *ParseDate(v->get<std::string>(), false);
      } else {
        acc.realName = false;  // a verification without its birth date counts for nothing
      }
      // Empty is valid: no play time has been counted for the account yet.
      if (auto* v = field("usageDay", [](const nlohmann::json& x) {
            return x.is_string() && (x.get<std::string>().empty() || ParseDate(x.get<std::string>(), true));
          }))
        acc.usageDay = v->get<std::string>();
      // A day has 86400 seconds, so a larger count cannot be right.
      if (auto* v = field("usageSeconds", [](const nlohmann::json& x) {
            return x.is_number() && std::isfinite(x.get<double>()) && x.get<double>() >= 0 && x.get<double>() <= 86400;
          }))
        acc.usageSeconds = v->get<double>();
      if (!usable) {
        wrong.push_back(at + "dropped: it cannot be logged in to");
        continue;
      }
      if (FindLocked(acc.email)) {
        wrong.push_back(at + acc.email + " is listed twice; the first one counts");
        continue;
      }
      accounts_.push_back(std::move(acc));
    }
  }
  if (wrong.empty()) return;
  for (const std::string& w : wrong) pel::Debug::LogWarning("[ComplianceKit] " + path_ + ": " + w);
  // The time in seconds keeps the copies of separate incidents apart.
  const std::string aside = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  // Moved before the save below, which writes to the same path and would otherwise replace the
  // damaged original.
  if (std::rename(path_.c_str(), aside.c_str()) == 0) {
    pel::Debug::LogWarning("[ComplianceKit] " + path_ + " was damaged; it was moved to " + aside + " and " +
                           std::to_string(accounts_.size()) + " sound account(s) were kept");
  } else {
    pel::Debug::LogError("[ComplianceKit] " + path_ + " was damaged and cannot be moved aside");
  }
  // With no sound account nothing is written, and after the move the next start finds no file.
  if (!accounts_.empty()) SaveLocked();
}

bool AccountStore::SaveLocked() {
  nlohmann::json list = nlohmann::json::array();
  for (const Account& a : accounts_) {
    // Stays empty for an unverified account. The size has room for three ints of any value.
    char birth[48] = "";
    if (a.realName) std::snprintf(birth, sizeof birth, "%04d%02d%02d", a.birth.year, a.birth.month, a.birth.day);
    list.push_back({{"email", a.email},
                    {"kdf", "pbkdf2-hmac-sha256"},
                    {"salt", a.salt},
                    {"hash", a.hash},
                    {"iterations", a.iterations},
                    {"anonymous", a.anonymous},
                    {"realName", a.realName},
                    {"birthDate", birth},
                    {"usageDay", a.usageDay},
                    {"usageSeconds", a.usageSeconds}});
  }
  const std::string text = nlohmann::json{{"accounts", list}}.dump(1);
  // Beside the real file, so that the rename stays within one file system and replaces it in one
  // step.
  const std::string temp = path_ + ".tmp";
  // Readable and writable by the owner only, as the file holds password hashes.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + temp);
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // fsync stands first so that it runs even after a failed write. The data must be on disk before
  // the rename, or a power cut could leave the new name on an incomplete file.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  // Until the rename succeeds the previous file is untouched, so a failure here loses only the
  // latest change.
  if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + path_);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// The pointer leads into accounts_: use it only while the lock is held and before the list grows
// or shrinks.
Account* AccountStore::FindLocked(const std::string& email) {
  for (Account& a : accounts_)
    if (a.email == email) return &a;
  return nullptr;
}

bool AccountStore::Add(const std::string& email, const std::string& password, std::string& why) {
  if (email.empty() || password.empty()) {
    why = "an account needs an e-mail address and a password";
    return false;
  }
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) {
    why = "no random salt";
    return false;
  }
  Account acc;
  acc.email = email;
  acc.salt = Hex(salt, sizeof salt);
  acc.iterations = iterations_;
  // Hashed before the lock is taken, so that other calls need not wait for it.
  acc.hash = Hash(password, acc.salt, acc.iterations);
  std::lock_guard lock(mutex_);
  // Tested under the same lock as the insertion, so two calls with one address cannot both add it.
  if (FindLocked(email)) {
    why = "the account " + email + " exists already";
    return false;
  }
  accounts_.push_back(acc);
  if (!SaveLocked()) {
    // Takes the new account out again, so that memory does not hold one the file lacks. It is
    // still the last, as the lock was never released.
    accounts_.pop_back();
    why = "the account file cannot be written";
    return false;
  }
  return true;
}

std::optional<Account> AccountStore::Check(const std::string& email, const std::string& password) const {
  std::optional<Account> acc = Find(email);
  if (!acc || acc->iterations <= 0 || acc->iterations > kMaxIterations) return std::nullopt;
  const std::string hash = Hash(password, acc->salt, acc->iterations);
  // The lengths must match first, because CRYPTO_memcmp reads that many bytes from both sides. Its
  // running time does not depend on where they differ.
  if (hash.empty() || hash.size() != acc->hash.size() || CRYPTO_memcmp(hash.data(), acc->hash.data(), hash.size()) != 0)
    return std::nullopt;
  return acc;
}

// Returns a copy, which stays valid after the lock is released but does not follow later changes.
std::optional<Account> AccountStore::Find(const std::string& email) const {
  std::lock_guard lock(mutex_);
  for (const Account& a : accounts_)
    if (a.email == email) return a;
  return std::nullopt;
}

// Sets the flag and the date together, since Load drops a verification without a valid date. For
// the same reason birth must be a real calendar date.
bool AccountStore::MarkVerified(const std::string& email, const BirthDate& birth) {
  std::lock_guard lock(mutex_);
  Account* a = FindLocked(email);
  if (!a) return false;
  a->realName = true;
  a->birth = birth;
  return SaveLocked();
}

// Only one day is kept. With 3500 seconds on "2024-05-01", adding 60 for "2024-05-02" gives 60,
// not 3560. The day must have the "YYYY-MM-DD" form to survive the next Load.
double AccountStore::AddUsage(const std::string& email, const std::string& day, double seconds) {
  std::lock_guard lock(mutex_);
  Account* a = FindLocked(email);
  if (!a) return 0;
  if (a->usageDay != day) {
    a->usageDay = day;
    a->usageSeconds = 0;
  }
  a->usageSeconds += seconds;
  SaveLocked();
  return a->usageSeconds;
}

// Raises the day's count to seconds instead of adding them: with 1200 on the account, 1800 gives
// 1800, while 900 leaves 1200. Repeating a call therefore counts nothing twice.
double AccountStore::TakeOverUsage(const std::string& email, const std::string& day, double seconds) {
  std::lock_guard lock(mutex_);
  Account* a = FindLocked(email);
  if (!a) return 0;
  if (a->usageDay != day) {
    a->usageDay = day;
    a->usageSeconds = 0;
  }
  if (seconds <= a->usageSeconds) return a->usageSeconds;
  a->usageSeconds = seconds;
  SaveLocked();
  return a->usageSeconds;
}

// ---- the device's count ----

DeviceUsage::DeviceUsage(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  // When j is not an object these are mere placeholders; the condition below tests is_object again
  // before it looks at them.
  auto day = j.is_object() ? j.find("usageDay") : j.end();
  auto seconds = j.is_object() ? j.find("usageSeconds") : j.end();
  if (j.is_object() && day != j.end() && day->is_string() && ParseDate(day->get<std::string>(), true) &&
      seconds != j.end() && seconds->is_number() && std::isfinite(seconds->get<double>()) &&
      seconds->get<double>() >= 0 && seconds->get<double>() <= 86400) {
    // Both values are taken or neither, as a count means nothing without its day.
    day_ = day->get<std::string>();
    seconds_ = seconds->get<double>();
    return;
  }
  pel::Debug::LogWarning("[ComplianceKit] " + path_ + " is damaged; the device's play time starts from the account's");
}

double DeviceUsage::On(const std::string& day) const {
  std::lock_guard lock(mutex_);
  // Another day reads as 0, but the stored count stays until Add moves on to a new day.
  return day == day_ ? seconds_ : 0;
}

double DeviceUsage::Add(const std::string& day, double seconds) {
  std::lock_guard lock(mutex_);
  if (day != day_) {
    day_ = day;
    seconds_ = 0;
  }
  seconds_ += seconds;
  Save();
  return seconds_;
}

// The same steps as AccountStore::SaveLocked. A failure is only logged, and the count in memory
// goes on.
void DeviceUsage::Save() {
  const std::string text = nlohmann::json{{"usageDay", day_}, {"usageSeconds", seconds_}}.dump();
  const std::string temp = path_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + temp);
    return;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + path_);
    std::remove(temp.c_str());
  }
}

}  // namespace kits
