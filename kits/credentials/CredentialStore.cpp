/*
 * Keeps named secrets either in the desktop's secret service or sealed in a JSON file in the data
 * folder. The first call that needs the backend probes for the service and caches the answer for
 * the runtime. Read asks the service first and then the file, so Write and Erase also look after
 * the file when the service is in use. The file path is a chain: ReadFile loads the whole object,
 * Seal or Unseal handles a single value, and WriteFile replaces the file whole. FileKey derives
 * the same key each time from the machine id and user id, so nothing about the key is stored.
 */
#include "kits/credentials/CredentialStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>
// A desktop keeps secrets in its secret service when it offers one; a browser has none, so
// there the sealed file (in the page's own origin storage) is the store.
#ifndef __EMSCRIPTEN__
#include <libsecret/secret.h>
#define PEL_SECRET_SERVICE 1
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeStatic.h"

namespace kits {
namespace {

constexpr const char* kFileName = "credentials.bin";
// Seal and Unseal both cut the sealed bytes by these sizes, so changing either one makes stored
// entries unreadable.
constexpr std::size_t kNonceBytes = 12, kTagBytes = 16;

#ifdef PEL_SECRET_SERVICE
// Items are found by their key alone: the data folder may be moved or restored elsewhere and
// its secrets must still be found. (Items stored with a "folder" attribute by older builds match
// too; a lookup ignores attributes it does not name.)
const SecretSchema* Schema() {
  // libsecret matches on the schema name as well under SECRET_SCHEMA_NONE, so renaming it would
  // hide items already stored. The null entry ends the attribute list.
  static const SecretSchema schema = {"org.pelmora.Credential",
                                      SECRET_SCHEMA_NONE,
                                      {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}
#endif

// -1: not decided yet in this runtime; otherwise a Backend.
pel::RuntimeStatic<int> chosenBackend{-1};

// Probes whether a secret service can be reached, and is called just once per runtime by
// CurrentBackend. Only the exact value "file" forces the file; another value leaves the probe to
// decide.
bool SecretServiceOffered() {
  if (const char* force = std::getenv("PELMORA_CREDENTIALS"); force && std::string(force) == "file") return false;
#ifndef PEL_SECRET_SERVICE
  return false;
#else
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Without a session bus address the library is not called at all.
  if (!bus || !*bus) return false;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (!service) {
    if (error) {
      pel::Debug::Log(std::string("[Credentials] no secret service on the session bus (") + error->message +
                      "); secrets go to a protected file");
      g_error_free(error);
    }
    return false;
  }
  // The reference served only the probe; the secret_password_* calls take no service object.
  g_object_unref(service);
  return true;
#endif
}

// ---- the sealed file ----

std::string Hex(const unsigned char* data, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

// The inverse of Hex, so it takes lower-case digits only: "ab" gives 10 * 16 + 11 = 171. Odd
// length or another character returns false, and out may then hold the bytes decoded so far.
bool Unhex(const std::string& text, std::vector<unsigned char>& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < text.size(); i += 2) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      return -1;
    };
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

// The first word of the first file that yields one, or an empty string when neither does. The
// result feeds FileKey, so a changed id leaves earlier sealed entries unopenable.
std::string MachineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id) return id;
  }
  return {};
}

// The sealing key: this machine and this user, not the folder's path, so a moved or restored
// folder still opens. It keeps the secret out of a casual read of a copied folder; it is no
// guard against someone running as this user here (the 0600 mode and the secret service are).
std::vector<unsigned char> FileKey() {
  // The exact text, separators and order are part of the key: any change here makes existing
  // sealed secrets fail to open.
  const std::string material = "pelmora-credentials\n" + MachineId() + "\n" + std::to_string(getuid());
  // SHA-256 gives 32 bytes, just the key length AES-256 takes.
  std::vector<unsigned char> key(32);
  unsigned int len = 0;
  EVP_Digest(material.data(), material.size(), key.data(), &len, EVP_sha256(), nullptr);
  return key;
}

// Encrypts plain and returns hex of nonce, ciphertext and tag in that order. An 8-byte secret
// becomes 12 + 8 + 16 = 36 bytes, so 72 hex characters. Any failing step gives nothing.
std::optional<std::string> Seal(const std::string& plain) {
  std::vector<unsigned char> key = FileKey();
  unsigned char nonce[kNonceBytes];
  // The key is the same for every secret, and GCM must not see one nonce twice under one key, so
  // each seal draws a new random one.
  if (RAND_bytes(nonce, sizeof nonce) != 1) return std::nullopt;
  std::vector<unsigned char> out(plain.size() + 16);
  unsigned char tag[kTagBytes];
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  // Each later step is guarded by ok, so after a failure the rest are skipped and control still
  // reaches the free, which accepts null.
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1;
  total = len;
  // GCM adds no bytes here, but the tag can be fetched only after this call has finished the
  // encryption.
  ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return Hex(nonce, kNonceBytes) + Hex(out.data(), static_cast<std::size_t>(total)) + Hex(tag, kTagBytes);
}

// Undoes Seal. Nothing is returned for bad hex, for input too short to hold nonce and tag, or when
// the tag does not match, as with another key or altered bytes.
std::optional<std::string> Unseal(const std::string& sealed) {
  std::vector<unsigned char> bytes;
  // 28 bytes is the least possible: the nonce and tag of an empty secret.
  if (!Unhex(sealed, bytes) || bytes.size() < kNonceBytes + kTagBytes) return std::nullopt;
  std::vector<unsigned char> key = FileKey();
  const unsigned char* nonce = bytes.data();
  const unsigned char* cipher = bytes.data() + kNonceBytes;
  const int cipherLen = static_cast<int>(bytes.size() - kNonceBytes - kTagBytes);
  std::vector<unsigned char> tag(bytes.end() - kTagBytes, bytes.end());
  std::vector<unsigned char> out(static_cast<std::size_t>(cipherLen) + 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0, total = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx, out.data(), &len, cipher, cipherLen) == 1;
  total = len;
  // The expected tag must be set before the final call, which does the comparison. Until that
  // succeeds the bytes in out are unverified, so they are not returned on failure.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
       EVP_DecryptFinal_ex(ctx, out.data() + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(total));
}

// The result is a JSON object in every case, so callers can find, erase or index without checking
// its type. A file that cannot be opened gives an empty one.
nlohmann::json ReadFile() {
  const std::string path = CredentialStore::FilePath();
  struct stat st {};
  // Any group or other bit counts as too wide: 0644 & 077 leaves 044, while 0600 leaves 0. The
  // mode is narrowed before the contents are read.
  if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
    if (::chmod(path.c_str(), 0600) == 0)
      pel::Debug::LogWarning(std::string("[Credentials] ") + kFileName + " could be read by others (mode " + mode +
                             "); it is set back to 0600");
    else
      pel::Debug::LogError(std::string("[Credentials] ") + kFileName + " has mode " + mode +
                           " and cannot be set back to 0600");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return nlohmann::json::object();
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, bad JSON gives a discarded value, which fails the object test
  // below. The damaged file stays in place until the next WriteFile replaces it.
  nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
  if (!j.is_object()) {
    pel::Debug::LogWarning("[Credentials] " + std::string(kFileName) + " is unreadable; it is started anew");
    return nlohmann::json::object();
  }
  return j;
}

// Written beside the old file and moved over it, created 0600 from the first byte on.
bool WriteFile(const nlohmann::json& j) {
  const std::string path = CredentialStore::FilePath();
  const std::string temp = path + ".tmp";
  const std::string text = j.dump();
  // The mode given to open applies only when the file is created; the fchmod below also covers a
  // temporary file left from an earlier run.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    pel::Debug::LogError("[Credentials] cannot write " + temp);
    return false;
  }
  ::fchmod(fd, 0600);
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // fsync stands first so that it runs even after a short write. The data must reach the disk
  // before the rename, or a crash could leave the new name on incomplete contents.
  ok = ::fsync(fd) == 0 && ok;
  ::close(fd);
  // The rename swaps the file in one step within the same folder, so a failure up to here leaves
  // the old file as it was.
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
    pel::Debug::LogError("[Credentials] cannot write " + path);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string CredentialStore::FilePath() { return pel::Runtime::Current().dataDir() + "/" + kFileName; }

CredentialStore::Backend CredentialStore::CurrentBackend() {
  // Backend values start at 0, so -1 cannot be mistaken for a choice. Once set, later changes to
  // the environment have no effect in this runtime.
  if (*chosenBackend < 0)
    chosenBackend = static_cast<int>(SecretServiceOffered() ? Backend::SecretService : Backend::File);
  return static_cast<Backend>(*chosenBackend);
}

std::optional<std::string> CredentialStore::Read(const std::string& key) {
#ifdef PEL_SECRET_SERVICE
  if (CurrentBackend() == Backend::SecretService) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    // Neither an error nor a missing item ends the search; both go on to the file below.
    if (error) {
      pel::Debug::LogWarning(std::string("[Credentials] the secret service could not be read: ") + error->message);
      g_error_free(error);
    }
    if (secret) {
      std::string value(secret);
      secret_password_free(secret);
      return value;
    }
    // A secret kept in the file before the service was there still counts.
  }
#endif
  nlohmann::json j = ReadFile();
  auto it = j.find(key);
  // An entry that is not a string is treated as absent.
  if (it == j.end() || !it->is_string()) return std::nullopt;
  std::optional<std::string> plain = Unseal(it->get<std::string>());
  if (!plain) pel::Debug::LogWarning("[Credentials] the stored secret '" + key + "' cannot be opened on this machine");
  return plain;
}

bool CredentialStore::Write(const std::string& key, const std::string& secret) {
#ifdef PEL_SECRET_SERVICE
  if (CurrentBackend() == Backend::SecretService) {
    GError* error = nullptr;
    const std::string label = "Pelmora " + key;
    const gboolean stored = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
    if (stored) {
      // No second copy stays behind in the file.
      nlohmann::json j = ReadFile();
      // erase returns the number of entries removed, so the file is rewritten only if the key was
      // in it.
      if (j.erase(key)) WriteFile(j);
      return true;
    }
    pel::Debug::LogWarning(std::string("[Credentials] the secret service refused the secret (") +
                           (error ? error->message : "no reason given") + "); it goes to the protected file");
    if (error) g_error_free(error);
  }
#endif
  // Reached with the File backend or after the service refused. Sealing comes before the file is
  // touched, so a failure here leaves it unchanged.
  std::optional<std::string> sealed = Seal(secret);
  if (!sealed) {
    pel::Debug::LogError("[Credentials] the secret could not be sealed");
    return false;
  }
  // The whole object is loaded and written back, which keeps the other keys' entries.
  nlohmann::json j = ReadFile();
  j[key] = *sealed;
  return WriteFile(j);
}

// Clears both places, because Read would otherwise still find a copy in the file. Erasing a key
// that is stored nowhere succeeds.
bool CredentialStore::Erase(const std::string& key) {
  bool ok = true;
#ifdef PEL_SECRET_SERVICE
  if (CurrentBackend() == Backend::SecretService) {
    GError* error = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &error, "key", key.c_str(), nullptr);
    // Only an error counts as failure; the call's own result is also false when no item matched.
    if (error) {
      ok = false;
      g_error_free(error);
    }
  }
#endif
  nlohmann::json j = ReadFile();
  // WriteFile stands on the left so that it runs even when the service has already failed.
  if (j.erase(key)) ok = WriteFile(j) && ok;
  return ok;
}

}  // namespace kits
