#pragma once
// The SDK's folders inside the application's data folder, for configuration tooling.
// Needs a live Runtime (its data folder).
#include <string>

class VantuSDKPath {
 public:
  // <data folder>/PelmoraSDK/Resources
  static std::string Resources();
  // <data folder>/PelmoraSDK/SDK
  static std::string SDK();
  // True when dirPath is an existing folder.
  static bool Exists(const std::string& dirPath);
  // Creates dirPath with any missing parents; returns whether it existed before the call.
  // A folder that cannot be created is logged.
  static bool Ensure(const std::string& dirPath);
};
