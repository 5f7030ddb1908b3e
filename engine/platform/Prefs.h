#pragma once
// The key-value preferences store: one SQLite file (prefs.sqlite) in the runtime's data folder.
// Every Set is written through at once, so a value survives a crash or a kill; Save() exists
// for callers that expect it and flushes nothing further. A file that cannot be opened or is
// corrupt is moved aside (prefs.sqlite.corrupt-<unix time>) with a warning, and a fresh store
// is used. Reads of a missing key return the default. Main thread only.
#include <string>

namespace pel {

class Prefs {
 public:
  static void SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float defaultValue = 0);
  static void SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();
};

}  // namespace pel
