#pragma once
// The key-value preferences store: one SQLite file (prefs.sqlite) in the runtime's data folder.
// Every Set is written through at once, so a value survives a crash or a kill; a file busy
// with another process keeps the change pending and retries it every few frames (the frame
// loop never waits on it), and Save() exists for callers that expect it. A file that is
// damaged is replaced by a fresh store holding every row that still reads, and moved aside
// (prefs.sqlite.corrupt-<unix time>) with a warning; a folder that cannot be written is read
// and this run's changes are kept in memory (see PrefsStore). Reads of a missing key return
// the default. Main thread only.
//
// Each key holds one value of one type, the type of its last Set; a getter of another type
// reads it as missing (GetFloat of a key set with SetString returns the default), except that a
// text that is exactly an integer ("8") reads as that integer in GetInt. A mismatch is logged
// once per key. Needs a live Runtime (PrefsStore is its service).
#include <optional>
#include <string>

namespace pel {

class Prefs {
 public:
  // Stores value under key, replacing any value of any type; committed before it returns.
  static void SetInt(const std::string& key, int value);
  // The int stored under key, or defaultValue when absent or not an int (also when it is an
  // integer too wide for an int: see GetWideInt).
  static int GetInt(const std::string& key, int defaultValue = 0);
  // The integer stored under key at its full width (a file written by something else may hold
  // one wider than an int); nothing when absent or not an integer.
  static std::optional<long long> GetWideInt(const std::string& key);
  // Stores value under key, replacing any value of any type; committed before it returns.
  static void SetFloat(const std::string& key, float value);
  // The float stored under key, or defaultValue when absent or not a float.
  static float GetFloat(const std::string& key, float defaultValue = 0);
  // Stores value (any bytes) under key, replacing any value of any type.
  static void SetString(const std::string& key, const std::string& value);
  // The text stored under key, or defaultValue when absent or not a text.
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  // True when key holds a value of any type.
  static bool HasKey(const std::string& key);
  // Removes key; nothing happens when it is absent.
  static void DeleteKey(const std::string& key);
  // Removes every key.
  static void DeleteAll();
  // Nothing is pending after a Set; this only opens the store if this run has not yet.
  static void Save();
};

}  // namespace pel
