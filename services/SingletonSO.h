#pragma once
// The single instance of a settings asset type T, read on first access from the resource named
// after T (SettingsResourceName of its qualified name: "Pelmora::PelmoraSetting" is resource
// "PelmoraSetting", from the root of the resource folders). When the resource is missing or
// is not JSON (logged), a T with every field at its default stands in; it is not saved. The
// instance is kept until the Runtime ends. T derives from SingletonSO<T>, is
// default-constructible and has a Reflect field list. Main thread only, and checked, so no lock
// (see Singleton.h).
#include <memory>
#include <string>

#include "engine/core/Resources.h"
#include "engine/core/RuntimeStatic.h"
#include "services/TypeName.h"

template <class T>
class SingletonSO {
 public:
  static T& instance() {
    auto& held = *_instance;
    if (held) return *held;
    auto loaded = std::make_unique<T>();
    if (!pel::LoadSettingsAsset(ResourceName(), *loaded)) loaded = std::make_unique<T>();
    held = std::move(loaded);
    return *held;
  }
  // True once the instance has been made in this run.
  static bool IsExistInstance() {
    const auto* held = _instance.TryGet();
    return held && *held;
  }
  static std::string ResourceName() { return pel::SettingsResourceName(pel::QualifiedTypeName<T>()); }

 protected:
  SingletonSO() = default;
  ~SingletonSO() = default;

  static inline pel::RuntimeStatic<std::unique_ptr<T>> _instance;
};
