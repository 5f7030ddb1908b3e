#pragma once
// Protected storage for the secrets the game keeps on the device (the compliance account's
// password). On a desktop whose session bus offers a secret service, the secret goes there
// (libsecret; one item per key and data folder). Otherwise it goes into one file of the data
// folder, "credentials.bin", that only the user may read (mode 0600); its content is sealed with
// AES-256-GCM under a key tied to this machine, this user and this data folder, so the secret is
// not in the clear even in a copy of the folder. PELMORA_CREDENTIALS=file forces the file.
// Secrets are never logged. Main thread; needs a live Runtime (its data folder).
#include <optional>
#include <string>

namespace kits {

class CredentialStore {
 public:
  enum class Backend { SecretService, File };

  // The secret stored under key, or nothing when there is none or it cannot be read.
  static std::optional<std::string> Read(const std::string& key);
  // Stores secret under key, replacing any earlier one. False (logged) when it could not be kept.
  static bool Write(const std::string& key, const std::string& secret);
  // Removes key's secret; true when none is left.
  static bool Erase(const std::string& key);
  // Where secrets of this run go; decided once per runtime.
  static Backend CurrentBackend();
  // The file used by the File backend.
  static std::string FilePath();
};

}  // namespace kits
