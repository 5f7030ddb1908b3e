/*
 * Builds the two SDK folder paths from the current Runtime's data folder, and tests for or creates
 * folders. The filesystem calls take an error_code, so a failure shows in the result or the log
 * and not as an exception.
 */
#include "sdk/core/VantuSDKPath.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Debug.h"
#include "engine/core/Runtime.h"

namespace fs = std::filesystem;

std::string VantuSDKPath::Resources() {
  return (fs::path(pel::Runtime::Current().dataDir()) / "PelmoraSDK" / "Resources").string();
}

std::string VantuSDKPath::SDK() {
  return (fs::path(pel::Runtime::Current().dataDir()) / "PelmoraSDK" / "SDK").string();
}

bool VantuSDKPath::Exists(const std::string& dirPath) {
  std::error_code ec;
  return fs::is_directory(dirPath, ec);
}

// False covers both a folder just made and one that could not be made.
bool VantuSDKPath::Ensure(const std::string& dirPath) {
  if (Exists(dirPath)) return true;
  std::error_code ec;
  fs::create_directories(dirPath, ec);
  if (ec) pel::Debug::LogError("[VantuSDKPath] cannot create " + dirPath + ": " + ec.message());
  return false;
}
