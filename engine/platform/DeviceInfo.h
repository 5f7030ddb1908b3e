#pragma once
// What the game may know of the device and the app. On the desktop the unique identifier comes
// from the machine id the operating system keeps (/etc/machine-id, else
// /var/lib/dbus/machine-id), or, where there is none, from a random id created once and kept in
// the data folder (device-id). The machine id itself is confidential to the host, so the
// identifier is an app-specific digest of it (HMAC-SHA256 under a fixed key of this app, first
// 16 bytes): stable for the machine, 32 lower-case hex digits, and not the machine id. App
// identifier and version are settings (resources/App.json: {"identifier": "...", "version":
// "..."}); a missing or bad file is logged and reads as empty texts.
// Overrides and cached values belong to the current Runtime and end with it. Main thread only.
#include <string>
#include <vector>

namespace pel {

class DeviceInfo {
 public:
  static std::string DeviceName();   // host name
  static std::string DeviceModel();  // operating system and machine
  // Stable per machine (or per data folder where the machine has no id); read once per runtime.
  static std::string UniqueIdentifier();
  static std::string AppIdentifier();  // "identifier" of the App settings
  static std::string AppVersion();     // "version" of the App settings
  // Tests and the headless app may pin the identifier; an empty id is kept as empty.
  static void OverrideUniqueIdentifier(const std::string& id);
  // Back to the machine's identifier.
  static void ClearUniqueIdentifierOverride();
  // Tests: the files read for the machine id, in order (default: the two system files).
  static void SetMachineIdFiles(std::vector<std::string> files);
};

}  // namespace pel
