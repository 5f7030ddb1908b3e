#pragma once
// The single instance of a plain object type T, made on first access and kept until the
// Runtime ends (one per run of the game). T derives from Singleton<T> and may keep its
// constructor private if it befriends Singleton<T>. Main thread only, and checked: the holder
// lives in the runtime's statics, which assert the main thread, so it takes no lock (a lock
// around the make alone would not make the unguarded read before it safe).
#include <memory>

#include "engine/core/RuntimeStatic.h"

template <class T>
class Singleton {
 public:
  static T& instance() {
    auto& held = *_instance;
    if (!held) held.reset(new T());
    return *held;
  }

 protected:
  Singleton() = default;
  ~Singleton() = default;

  static inline pel::RuntimeStatic<std::unique_ptr<T>> _instance;
};
