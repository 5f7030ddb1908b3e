#pragma once
// The single instance of a plain object type T, made on first access and kept until the
// Runtime ends (one per run of the game). T derives from Singleton<T> and may keep its
// constructor private if it befriends Singleton<T>. Main thread only; the instance is made
// under the type's lock.
#include <memory>
#include <mutex>

#include "engine/core/RuntimeStatic.h"

template <class T>
class Singleton {
 public:
  static T& instance() {
    auto& held = *_instance;
    if (!held) {
      std::lock_guard<std::mutex> lock(syncRoot);
      held.reset(new T());
    }
    return *held;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

  static inline std::mutex syncRoot;
  static inline pel::RuntimeStatic<std::unique_ptr<T>> _instance;
};
