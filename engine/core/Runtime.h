#pragma once
// The runtime: owns the running scene's objects and runs the frame. One Runtime exists at a
// time (Runtime::Current()); tests make a fresh one per case, which resets every engine
// service. The frame, in order (see Frame()):
//   1 input sampled  2 fixed physics steps, each with its contact messages  3 UI events
//   4 Start for new components, then Update  5 routines resume  6 LateUpdate  7 rendering
//   8 pending destructions, then a pending scene load
// Main thread only: the thread that makes the runtime is the only one that may touch scenes,
// objects, components, services and runtime statics (AssertMainThread checks it); worker jobs
// hand their results back through PostToMainThread. Built with PEL_VALIDATE (on in the dev
// preset), the runtime checks its own lists after every phase of the frame.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Routine.h"

namespace pel {

class Component;
class Template;
class WorkerPool;
struct Prefab;

// The last second of the year 9999 in Unix seconds: the latest the wall clock reads. Times are
// kept in 64-bit integers downstream (ticks, stamps), which this keeps far from overflowing.
inline constexpr double kLatestWallClock = 253402300799.0;

struct RuntimeOptions {
  std::uint64_t seed = 1;
  std::string dataDir;                     // preferences and logs; created if missing
  std::vector<std::string> resourceRoots;  // empty: Resources::DefaultRoots()
  bool headless = true;
  double fixedDeltaTime = 1.0 / 60.0;
  int maxFixedStepsPerFrame = 5;
  // Headless runs read a virtual wall clock that starts here (Unix seconds) and advances with
  // frame time; unset means it starts at the real time.
  std::optional<double> virtualClockStart;
  bool virtualClock = true;  // false: the wall clock is the system clock
  int workerThreads = 2;
  int screenWidth = 720, screenHeight = 1280;
};

// Engine services keyed by type, created on first use and destroyed with the runtime.
class RuntimeService {
 public:
  virtual ~RuntimeService() = default;
};

// A service that takes part in the frame's engine phases; lower order runs first.
class FrameSystem : public RuntimeService {
 public:
  virtual int Order() const { return 0; }
  virtual void SampleInput() {}
  virtual void FixedStep(double /*dt*/) {}
  virtual void UiEvents() {}
  virtual void Render() {}
  // Last in the frame, after destruction and any scene load.
  virtual void EndOfFrame() {}
  // After a scene's objects were destroyed, before the next scene is built.
  virtual void OnSceneUnloaded() {}
};

// The one main-thread check. Asserts (naming what and the fix) when called on another thread
// than the live runtime's; does nothing without a runtime.
void AssertMainThread(const char* what);

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The live runtime; asserts when there is none.
  static Runtime& Current();
  static Runtime* CurrentOrNull();
  // True on the thread that made this runtime.
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
  // True from the start of Frame to its return, the end-of-frame scene load included.
  bool inFrame() const { return inFrame_; }

  const RuntimeOptions& options() const { return options_; }
  const std::string& dataDir() const { return options_.dataDir; }
  Resources& resources() { return resources_; }

  // ---- the frame ----
  // Runs one frame of dt seconds of unscaled time.
  void Frame(double dt);
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) Frame(options_.fixedDeltaTime);
  }

  // ---- time ----
  long long frameCount() const { return frameCount_; }
  // Wall time the last whole frame spent in each of its phases, in seconds (for debug tools).
  struct PhaseTimes {
    double input = 0, physics = 0, ui = 0, update = 0, routines = 0, lateUpdate = 0, render = 0, end = 0;
  };
  const PhaseTimes& lastPhaseTimes() const { return phaseTimes_; }
  double time() const { return time_; }
  double deltaTime() const { return deltaTime_; }
  double unscaledTime() const { return unscaledTime_; }
  double unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double timeScale() const { return timeScale_; }
  void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
  // Unix seconds (UTC) of the wall clock: virtual in headless runs.
  double WallClockSeconds() const;
  // The app spent this long without frames (a phone in the background).
  // Saturates at kLatestWallClock.
  void AdvanceWallClock(double seconds) {
    if (seconds > 0) awaySeconds_ = std::min(awaySeconds_ + seconds, kLatestWallClock);
  }

  std::mt19937_64& rng() { return rng_; }

  // ---- objects ----
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  // Deep copy of a template's root (or of a live object) into the scene, under parent.
  GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  void DontDestroyOnLoad(GameObject* object);
  void SetActive(GameObject* object, bool active);
  void SetEnabled(Component* component, bool enabled);
  void Reparent(GameObject* child, GameObject* parent, bool worldPositionStays);
  Component* AddComponent(GameObject* object, std::unique_ptr<Component> component);

  // Every object of the running scene, including surviving ones, in creation order.
  template <class F>
  void ForEachObject(F&& fn) const {
    for (std::size_t i = 0; i < objects_.size(); ++i)
      if (objects_[i]) fn(objects_[i].get());
  }
  std::vector<GameObject*> RootObjects() const;
  template <class T>
  T* FindObjectOfType() const {
    for (auto& o : objects_)
      if (o && o->activeInHierarchy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o && o->activeInHierarchy())
        for (T* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  // By name path from a root object: "Canvas/Panel/Button".
  GameObject* FindByPath(std::string_view path) const;
  std::size_t objectCount() const;

  // ---- scenes ----
  // Takes effect at the end of the frame: every object not marked to survive is destroyed and
  // resources/Scenes/<index>.json is built. A scene that cannot be read is logged and the
  // current scene stays. Asked outside a frame, it takes effect at the end of the next one; of
  // several requests in one frame the last wins.
  void LoadScene(int index);
  int activeSceneIndex() const { return sceneIndex_; }
  // Loads a scene now, outside a frame (start-up and tests). Refused while a frame runs (logged,
  // nothing changes, false): code that runs in a frame asks with LoadScene.
  bool LoadSceneNow(int index);
  void AddSceneLoadedListener(std::function<void(int)> fn) { sceneLoaded_.push_back(std::move(fn)); }

  // ---- routines and threads ----
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutines(Component* owner);
  std::size_t routineCount() const;
  // Thread-safe: fn runs on the main thread at the start of the next routine phase.
  void PostToMainThread(std::function<void()> fn);
  WorkerPool& workers();

  // ---- application messages ----
  void SendApplicationPause(bool paused);
  void SendApplicationFocus(bool focused);
  void SendApplicationQuit();
  // Ends the run after this frame; a failed run (the game's own check did not pass) makes the
  // app exit with a failure status.
  void RequestQuit(bool failed = false) {
    quitRequested_ = true;
    runFailed_ = runFailed_ || failed;
  }
  bool quitRequested() const { return quitRequested_; }
  bool runFailed() const { return runFailed_; }

  // ---- services ----
  template <class T>
  T& Service() {
    AssertMainThread("Runtime::Service");
    for (auto& s : services_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T&>(*s.service);
    auto* raw = new T();
    AddService(std::type_index(typeid(T)), std::unique_ptr<RuntimeService>(raw));
    return *raw;
  }
  template <class T>
  T* FindService() const {
    for (auto& s : services_)
      if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.service.get());
    return nullptr;
  }

  // The template cache of Template::Load.
  std::shared_ptr<const Template> CachedTemplate(const std::string& path) const;
  void CacheTemplate(const std::string& path, std::shared_ptr<const Template> tpl);
  bool IsTemplateLoading(const std::string& path) const;
  void SetTemplateLoading(const std::string& path, bool loading);

 private:
  struct ServiceEntry {
    std::type_index type;
    std::unique_ptr<RuntimeService> service;
  };
  struct RoutineEntry {
    Routine::Handle handle;
    Handle<Component> owner;
    std::shared_ptr<RoutineHandle::Control> control;
  };

  void AddService(std::type_index type, std::unique_ptr<RuntimeService> service);
  GameObject* Adopt(std::unique_ptr<GameObject> object);
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void RefreshActive(GameObject* object);
  void AddToUpdateList(Component* c);
  void RemoveFromUpdateList(Component* c);
  void RunStarts();
  void RunUpdates();
  void RunLateUpdates();
  void ResumeRoutines();
  void DrainMainThreadQueue();
  void FlushDestroyed();
  void DestroyObjectNow(GameObject* object);
  void DestroyComponentNow(Component* component);
  void CompactStorage();
  void ApplySceneLoad();
  bool BuildScene(int index, bool logMissing);
  std::vector<GameObject*> CloneTrees(const std::vector<const GameObject*>& roots, Transform* parent);
  bool IsReady(const RoutineWait& wait) const;
  std::vector<FrameSystem*> SystemsSnapshot() const;
  // PEL_VALIDATE builds: checks the object, update, start and destruction lists after phase.
  void Validate(const char* phase) const;

  RuntimeOptions options_;
  Resources resources_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> updateList_;
  std::vector<Component*> pendingStart_;
  // Handles: a scene load or an OnDestroy may free a marked object before the flush reaches it.
  std::vector<Handle<GameObject>> destroyObjects_;
  std::vector<Handle<Component>> destroyComponents_;
  bool storageDirty_ = false;
  std::vector<RoutineEntry> routines_;
  std::mutex mainQueueMutex_;
  std::vector<std::function<void()>> mainQueue_;
  std::unique_ptr<WorkerPool> workers_;
  std::vector<ServiceEntry> services_;
  std::vector<FrameSystem*> systems_;
  std::vector<std::function<void(int)>> sceneLoaded_;
  struct TemplateCache;
  std::unique_ptr<TemplateCache> templates_;

  long long frameCount_ = 0;
  PhaseTimes phaseTimes_;
  double time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
  double fixedAccumulator_ = 0;
  double clockStart_ = 0, awaySeconds_ = 0;
  std::mt19937_64 rng_;
  int sceneIndex_ = -1;
  std::optional<int> pendingScene_;
  bool quitRequested_ = false;
  bool runFailed_ = false;
  bool inFrame_ = false;
  std::thread::id mainThread_;
};

// Free functions over Runtime::Current(), for game code.
GameObject* Instantiate(const Template& tpl, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
void Destroy(GameObject* object);
void Destroy(Component* component);
void DontDestroyOnLoad(GameObject* object);

}  // namespace pel
