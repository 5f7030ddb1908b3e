/*
 * Reports the host, the operating system and the app, holding what must last in one DeviceState
 * per Runtime. The unique identifier is settled in a fixed order: an override, the cached value, a
 * digest of the first valid machine id, and last the id in the data folder. Host name and model
 * are read afresh on each call, while the app settings are loaded on first request and then kept.
 */
#include "engine/platform/DeviceInfo.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/Debug.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"

namespace pel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDeviceIdFile = "device-id";
// The fixed key that makes the identifier specific to this app (a digest of the machine id
// under any other key tells nothing about ours, and ours tells nothing of the machine id).
constexpr const char kAppKey[] = "Pelmora device identifier v1";

struct AppSettings {
  std::string identifier;
  std::string version;
  static void Reflect(Fields<AppSettings>& f) {
    f.Add("identifier", &AppSettings::identifier).Add("version", &AppSettings::version);
  }
};

// The override and the derived id are held apart, so clearing the override brings back the cached
// id without reading the files again.
struct DeviceState : RuntimeService {
  std::optional<std::string> overrideId;
  std::optional<std::string> uniqueId;
  std::vector<std::string> machineIdFiles{"/etc/machine-id", "/var/lib/dbus/machine-id"};
  std::optional<AppSettings> app;
};

DeviceState& State() { return Runtime::Current().Service<DeviceState>(); }

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // High nibble first, two digits per byte: 0x2F gives "2f".
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

// A 128-bit id written as 32 lower-case hex digits, not all zero (systemd's empty value).
bool IsId128(const std::string& s) {
  if (s.size() != 32) return false;
  bool nonZero = false;
  for (char c : s) {
    // isxdigit also accepts A-F, hence the second test. The casts are needed because a negative
    // char is undefined input for these functions.
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
    nonZero |= c != '0';
  }
  return nonZero;
}

// A missing or unreadable file gives "", which IsId128 rejects, so callers need no error path of
// their own.
std::string FirstLine(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

std::optional<std::string> FromMachineId(const std::vector<std::string>& files) {
  for (auto& file : files) {
    std::string id = FirstLine(file);
    if (!IsId128(id)) continue;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The -1 leaves the terminating NUL out of the key. Changing the key bytes or this length
    // would change the identifier of every machine.
    if (!HMAC(EVP_sha256(), kAppKey, sizeof kAppKey - 1, reinterpret_cast<const unsigned char*>(id.data()), id.size(),
              mac, &size) ||
        size < 16) {
      Debug::LogWarning("[Device] could not derive the identifier from " + file);
      continue;
    }
    // SHA-256 yields 32 bytes; the first 16 become 32 digits, the length IsId128 asks for.
    return Hex(mac, 16);
  }
  return std::nullopt;
}

std::string NewRandomId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // RAND_bytes fails only without an entropy source; the OS one is the next best.
    std::ifstream urandom("/dev/urandom", std::ios::binary);
    urandom.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  }
  return Hex(bytes, sizeof bytes);
}

// The id kept in the data folder, made on first use; written whole or not at all.
std::string FromDataFolder() {
  const std::string& dir = Runtime::Current().dataDir();
  if (dir.empty()) {
    Debug::LogWarning("[Device] no machine id and no data folder: the identifier lasts this run only");
    return NewRandomId();
  }
  fs::path file = fs::path(dir) / kDeviceIdFile;
  std::string kept = FirstLine(file.string());
  // A damaged file, say one cut to 31 digits, counts as absent and is replaced below.
  if (IsId128(kept)) return kept;
  std::string id = NewRandomId();
  // The temporary file sits beside its target so that the rename stays within one file system and
  // replaces the old file in one step.
  fs::path tmp = file;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << id << '\n';
    // Buffered output may fail only when flushed, so the check has to follow. The enclosing block
    // then closes the stream before the rename.
    out.flush();
    if (!out) {
      Debug::LogWarning("[Device] could not write " + tmp.string() + ": the identifier lasts this run only");
      return id;
    }
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  // The new id is still returned; UniqueIdentifier caches it, so it holds for this runtime even
  // though it was not kept.
  if (ec) Debug::LogWarning("[Device] could not keep " + file.string() + ": " + ec.message());
  return id;
}

const AppSettings& App() {
  DeviceState& s = State();
  if (!s.app) {
    // Filled before loading, so a failed load leaves empty texts in place and is not tried again
    // on each call.
    s.app.emplace();
    LoadSettingsAsset("App", *s.app);
  }
  return *s.app;
}

}  // namespace

std::string DeviceInfo::DeviceName() {
  char name[256] = {};
  // The last byte is held back and stays zero, which keeps a truncated name terminated.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string DeviceInfo::DeviceModel() {
  struct utsname u {};
  uname(&u);
  std::string os;
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    for (std::string line; os.empty() && std::getline(in, line);) {
      if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
      os = line.substr(12);
      // Strips one matching pair of quotes: "Debian" in quotes becomes Debian. The size test keeps
      // a lone quote from passing as a pair.
      if (os.size() >= 2 && (os.front() == '"' || os.front() == '\'') && os.back() == os.front())
        os = os.substr(1, os.size() - 2);
    }
    if (!os.empty()) break;
  }
  // Without a readable name the kernel stands in, as in "Linux 6.1.0 x86_64" once the machine is
  // added.
  if (os.empty()) os = std::string(u.sysname) + " " + u.release;
  return os + " " + u.machine;
}

std::string DeviceInfo::UniqueIdentifier() {
  DeviceState& s = State();
  // Tests for presence, not content, so an empty override still wins.
  if (s.overrideId) return *s.overrideId;
  if (!s.uniqueId) {
    if (auto id = FromMachineId(s.machineIdFiles)) s.uniqueId = std::move(*id);
    else s.uniqueId = FromDataFolder();
  }
  return *s.uniqueId;
}

std::string DeviceInfo::AppIdentifier() { return App().identifier; }

std::string DeviceInfo::AppVersion() { return App().version; }

void DeviceInfo::OverrideUniqueIdentifier(const std::string& id) { State().overrideId = id; }

void DeviceInfo::ClearUniqueIdentifierOverride() { State().overrideId.reset(); }

void DeviceInfo::SetMachineIdFiles(std::vector<std::string> files) {
  DeviceState& s = State();
  s.machineIdFiles = std::move(files);
  // Makes the next UniqueIdentifier call derive the id from the new files; an override stays in
  // force.
  s.uniqueId.reset();
}

}  // namespace pel
