#pragma once
// The single component of type T among the loaded scene objects. The first access finds it
// (and logs an error when there is more than one, keeping the first found), or, when there is
// none, makes an object named "_" + T's qualified name that survives scene loads and adds a T
// to it. Later accesses return the same component while it lives. Main thread only.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/core/RuntimeStatic.h"
#include "services/TypeName.h"

template <class T>
class SingletonMB : public pel::Component {
 public:
  static T* instance() {
    pel::Handle<T>& held = *__instance;
    if (T* live = held.get()) return live;
    pel::Runtime& rt = pel::Runtime::Current();
    std::vector<T*> found = rt.template FindObjectsOfType<T>();
    if (found.size() > 1)
      pel::Debug::LogError(
          "[SingletonMB] Something went really wrong  - there should never be more than 1 singleton! Reopening the "
          "scene might fix it.");
    if (!found.empty()) {
      held = found.front();
    } else {
      pel::GameObject* holder = rt.CreateObject("_" + pel::QualifiedTypeName<T>());
      held = holder->AddComponent<T>();
      rt.DontDestroyOnLoad(holder);
    }
    return held.get();
  }
  // True while a found or made instance lives.
  static bool IsExistInstance() {
    const pel::Handle<T>* held = __instance.TryGet();
    return held && held->get() != nullptr;
  }

 private:
  static inline pel::RuntimeStatic<pel::Handle<T>> __instance;
};
