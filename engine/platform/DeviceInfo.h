#pragma once
// What the game may know of the device and the app. On the desktop the unique identifier is
// the machine id the operating system keeps (/etc/machine-id), or, where there is none, a
// random id created once and kept in the data folder. App identifier and version are settings
// (resources/App.json: {"identifier": "...", "version": "..."}).
#include <string>

namespace pel {

class DeviceInfo {
 public:
  static std::string DeviceName();   // host name
  static std::string DeviceModel();  // operating system and machine
  static std::string UniqueIdentifier();
  static std::string AppIdentifier();
  static std::string AppVersion();
  // Tests and the headless app may pin the identifier.
  static void OverrideUniqueIdentifier(const std::string& id);
};

}  // namespace pel
