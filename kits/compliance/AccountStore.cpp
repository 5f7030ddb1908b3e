/*
 * Keeps accounts in memory and mirrors them to a JSON file. The constructor loads the file once;
 * after that lookups read the vector, and changes rewrite the whole file through SaveLocked. The
 * public methods that touch the accounts take mutex_ themselves, while SaveLocked and FindLocked
 * expect the caller to hold it already, because the mutex is not recursive. Password hashing is
 * slow, so Add and Check do it outside the lock.
 */
#include "kits/compliance/AccountStore.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Debug.h"

namespace kits {
namespace {

// Writes the high four bits of a byte first, so 0xAF becomes "af".
std::string Hex(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// Reverses Hex two digits at a time: "0aff" gives the bytes 10 and 255. A single digit left over
// at the end is ignored.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

}  // namespace

AccountStore::AccountStore(std::string path, int iterations) : path_(std::move(path)), iterations_(iterations) {
  Load();
}

// The 32 derived bytes come back as 64 hex digits. An empty string means the derivation failed,
// which Check treats as no match.
std::string AccountStore::Hash(const std::string& password, const std::string& saltHex, int iterations) {
  const std::string salt = Unhex(saltHex);
  unsigned char out[32];
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), iterations,
                        EVP_sha256(), sizeof out, out) != 1)
    return {};
  return Hex(out, sizeof out);
}

void AccountStore::Load() {
  std::lock_guard lock(mutex_);
  accounts_.clear();
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON comes back as a discarded value, which fails the
  // is_object test below just as a wrong layout does.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object() || !j.contains("accounts") || !j["accounts"].is_array()) {
    const std::string aside = path_ + ".corrupt-" + std::to_string(std::time(nullptr));
    // Moved away so that the next save, which replaces path_, does not destroy the old contents.
    // The store goes on empty.
    std::rename(path_.c_str(), aside.c_str());
    pel::Debug::LogWarning("[ComplianceKit] " + path_ + " is not an account file; it was moved to " + aside);
    return;
  }
  for (const auto& a : j["accounts"]) {
    if (!a.is_object()) continue;
    Account acc;
    acc.email = a.value("email", "");
    acc.salt = a.value("salt", "");
    acc.hash = a.value("hash", "");
    // An entry without a count gets 0, and Check refuses such an account.
    acc.iterations = a.value("iterations", 0);
    acc.anonymous = a.value("anonymous", false);
    acc.realName = a.value("realName", false);
    const std::string birth = a.value("birthDate", "");
    // Eight digits: four for the year, two for the month, two for the day. Anything of another
    // length leaves the default birth date.
    if (birth.size() == 8) {
      acc.birth.year = std::atoi(birth.substr(0, 4).c_str());
      acc.birth.month = std::atoi(birth.substr(4, 2).c_str());
      acc.birth.day = std::atoi(birth.substr(6, 2).c_str());
    }
    acc.usageDay = a.value("usageDay", "");
    acc.usageSeconds = a.value("usageSeconds", 0.0);
    // An entry without an e-mail could not be looked up, so it is skipped and is absent from the
    // file after the next save.
    if (!acc.email.empty()) accounts_.push_back(std::move(acc));
  }
}

// Needs mutex_ held. Writes a temporary file beside the real one and renames it over, so a failure
// on the way leaves the previous file in place.
bool AccountStore::SaveLocked() {
  nlohmann::json list = nlohmann::json::array();
  for (const Account& a : accounts_) {
    char birth[48] = "";
    // Unverified accounts are written with an empty birth date, which Load skips by its length.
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
  const std::string temp = path_ + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + temp);
    return false;
  }
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // The sync comes before the rename so that the new name does not point at data still unwritten.
  // A short write above already counts as failure.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  if (!ok || std::rename(temp.c_str(), path_.c_str()) != 0) {
    pel::Debug::LogError("[ComplianceKit] cannot write " + path_);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// Needs mutex_ held. The pointer goes into accounts_, so it is good only until the vector changes
// or the lock is released.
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
  acc.hash = Hash(password, acc.salt, acc.iterations);
  std::lock_guard lock(mutex_);
  // Looked up under the same lock as the insertion, so two threads adding one address cannot both
  // succeed.
  if (FindLocked(email)) {
    why = "the account " + email + " exists already";
    return false;
  }
  accounts_.push_back(acc);
  if (!SaveLocked()) {
    // The lock has been held since push_back, so the last element is still the new one, and memory
    // again matches the file.
    accounts_.pop_back();
    why = "the account file cannot be written";
    return false;
  }
  return true;
}

// Works on a copy from Find, so the lock is free during the hash. The account's own iteration
// count is used, so accounts made under another setting still match.
std::optional<Account> AccountStore::Check(const std::string& email, const std::string& password) const {
  std::optional<Account> acc = Find(email);
  if (!acc || acc->iterations <= 0) return std::nullopt;
  const std::string hash = Hash(password, acc->salt, acc->iterations);
  // The sizes must agree first, because CRYPTO_memcmp reads the same number of bytes from both.
  // Its running time does not depend on where they differ.
  if (hash.empty() || hash.size() != acc->hash.size() || CRYPTO_memcmp(hash.data(), acc->hash.data(), hash.size()) != 0)
    return std::nullopt;
  return acc;
}

std::optional<Account> AccountStore::Find(const std::string& email) const {
  std::lock_guard lock(mutex_);
  for (const Account& a : accounts_)
    if (a.email == email) return a;
  return std::nullopt;
}

bool AccountStore::MarkVerified(const std::string& email, const BirthDate& birth) {
  std::lock_guard lock(mutex_);
  Account* a = FindLocked(email);
  if (!a) return false;
  a->realName = true;
  a->birth = birth;
  return SaveLocked();
}

// The stored total belongs to a single day: after 3500 seconds on one day, 20 seconds on the next
// give 20, not 3520. An unknown e-mail gives 0.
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

}  // namespace kits
