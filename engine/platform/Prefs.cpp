#include "engine/platform/Prefs.h"

#include <limits>

#include "engine/core/Runtime.h"
#include "engine/platform/PrefsStore.h"

namespace pel {
namespace {
PrefsStore& Store() { return Runtime::Current().Service<PrefsStore>(); }
}  // namespace

void Prefs::SetInt(const std::string& key, int value) { Store().WriteInt(key, value); }

int Prefs::GetInt(const std::string& key, int defaultValue) {
  auto v = Store().ReadInt(key);
  // A file written by something else may hold a wider integer than an int.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return defaultValue;
  return static_cast<int>(*v);
}

std::optional<long long> Prefs::GetWideInt(const std::string& key) { return Store().ReadInt(key); }

void Prefs::SetFloat(const std::string& key, float value) { Store().WriteFloat(key, value); }

float Prefs::GetFloat(const std::string& key, float defaultValue) {
  auto v = Store().ReadFloat(key);
  return v ? static_cast<float>(*v) : defaultValue;
}

void Prefs::SetString(const std::string& key, const std::string& value) { Store().WriteText(key, value); }

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
  auto v = Store().ReadText(key);
  return v ? std::move(*v) : defaultValue;
}

bool Prefs::HasKey(const std::string& key) { return Store().Contains(key); }

void Prefs::DeleteKey(const std::string& key) { Store().Delete(key); }

void Prefs::DeleteAll() { Store().DeleteAll(); }

// Opens the store if nothing has yet, so the file exists once Save returns.
void Prefs::Save() { Store(); }

}  // namespace pel
