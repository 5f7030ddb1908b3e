#pragma once
// Protected storage for the secrets the game keeps on the device (the compliance account's
// password). On a desktop whose session bus offers a secret service, the secret goes there
// (libsecret; one item per key, whatever the data folder's path). Otherwise it goes into one file
// of the data folder, "credentials.bin", that only the user may read (mode 0600, set back when
// found wider); its content is sealed with AES-256-GCM under a key tied to this machine and this
// user (not the folder's path: a moved or restored folder still opens). The seal keeps the
// secret from a casual read of a copied folder; it does not stand against a program running as
// this user on this machine, which can derive the key. PELMORA_CREDENTIALS=file forces the file.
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
