/*
 * Drives a game world frame by frame and owns its objects, services, routines and worker pool.
 * Frame takes one time step through input, fixed physics, UI, Start and Update, routines,
 * LateUpdate, rendering and cleanup, with each phase drawing on shared lists: updateList_,
 * pendingStart_, routines_ and the destroy queues. Destroy and LoadScene only record a request,
 * which Frame carries out at its end, so pointers held by a running phase stay valid. Lists are
 * blanked during the frame and compacted later, which keeps indices stable. One Runtime is current
 * at a time, and the free functions at the end forward to it.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/core/WorkerPool.h"

namespace pel {
namespace {
// Set by the constructor and cleared as the destructor's last step, so lifecycle callbacks run
// during teardown can still reach Runtime::Current().
Runtime* g_current = nullptr;
// Slack in seconds for comparing summed times: a total that rounding leaves a hair under its
// target still counts as having reached it.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

// Templates by path, plus the set of paths currently marked as loading. Entries are shared, so
// replacing one leaves the old template alive for whoever still holds it.
struct Runtime::TemplateCache {
  std::map<std::string, std::shared_ptr<const Template>> cache;
  std::set<std::string> loading;
};

// The parameter is moved from first, so the later initialisers read options_ instead. That relies
// on options_ being declared before resources_ and rng_ in the class, since members initialise in
// declaration order.
Runtime::Runtime(RuntimeOptions options)
    : options_(std::move(options)),
      resources_(options_.resourceRoots.empty() ? Resources::DefaultRoots() : options_.resourceRoots),
      templates_(std::make_unique<TemplateCache>()),
      rng_(options_.seed),
      mainThread_(std::this_thread::get_id()) {
  if (g_current) {
    std::fprintf(stderr, "pel::Runtime: a runtime exists already; destroy it before making another\n");
    assert(false && "one Runtime at a time");
  }
  g_current = this;
  // Input and Screen are static state that outlives a runtime, so they are set again here and
  // nothing carries over from an earlier one.
  Input::Reset();
  Screen::SetSize(options_.screenWidth, options_.screenHeight);
  Screen::SetInsets(0, 0);
  Screen::SetReservedInsets(0, 0);
  if (!options_.dataDir.empty()) {
    // With an error_code the call reports a file system failure through ec instead of throwing, so
    // construction goes on.
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);
  }
  // A given virtualClockStart replaces the system time as the base that WallClockSeconds counts
  // from.
  clockStart_ = options_.virtualClockStart
                    ? *options_.virtualClockStart
                    : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Runtime::~Runtime() {
  // The pool goes first because its callback captures this and posts into mainQueue_, which must
  // still exist at that point.
  workers_.reset();
  // Each entry owns its coroutine frame. Destroying the frames before the objects lets routine
  // locals be cleaned up while the components they may refer to are still there.
  for (auto& r : routines_) r.handle.destroy();
  routines_.clear();
  // Roots first; each takes its subtree with it.
  for (GameObject* root : RootObjects()) DestroyObjectNow(root);
  // DestroyObjectNow only empties slots; this drops the slots themselves. Services are released
  // after the objects, last added first, so OnDisable and OnDestroy can still use them.
  objects_.clear();
  templates_.reset();
  while (!services_.empty()) services_.pop_back();
  g_current = nullptr;
}

Runtime& Runtime::Current() {
  assert(g_current && "no pel::Runtime: create one (tests: use the engine test fixture)");
  return *g_current;
}

Runtime* Runtime::CurrentOrNull() { return g_current; }

void AssertMainThread(const char* what) {
  // Passes when no runtime exists, since there is then no main thread to compare with.
  if (!g_current || g_current->OnMainThread()) return;
  std::fprintf(stderr, "pel: %s called off the main thread; hand the work back with Runtime::PostToMainThread\n", what);
  assert(false && "main thread only");
}

double Runtime::WallClockSeconds() const {
  // Without the virtual clock this is plain system time. With it, time moves only as frames add to
  // unscaledTime_ and awaySeconds_ changes, so timeScale_ has no effect on it.
  if (!options_.virtualClock)
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Saturates: no run reads a time past the year 9999, whatever it was started or sent to.
  const double t = clockStart_ + unscaledTime_ + awaySeconds_;
  return t < kLatestWallClock ? t : kLatestWallClock;
}

// ---------------------------------------------------------------- the frame

void Runtime::Frame(double dt) {
  AssertMainThread("Runtime::Frame");
  // A nested call would advance the time and walk lists that the outer call is still walking, so
  // it returns before touching any state.
  if (inFrame_) {
    Debug::LogError("[Engine] Frame called from inside a frame; ignored");
    assert(false && "Frame is not reentrant");
    return;
  }
  inFrame_ = true;
  ++frameCount_;
  // The unscaled pair follows dt as given, the other pair follows timeScale_. With dt 0.02 and a
  // scale of 0.5, unscaledTime_ grows by 0.02 and time_ by 0.01; at scale 0 game time stands still
  // while frames go on.
  unscaledDeltaTime_ = dt;
  unscaledTime_ += dt;
  deltaTime_ = dt * timeScale_;
  time_ += deltaTime_;

  using PhaseClock = std::chrono::steady_clock;
  PhaseTimes times;
  PhaseClock::time_point mark = PhaseClock::now();
  // Stores the seconds since the previous lap and restarts the measurement, so a phase's figure
  // includes the Validate call that ends it.
  auto lap = [&mark](double& into) {
    const PhaseClock::time_point now = PhaseClock::now();
    into = std::chrono::duration<double>(now - mark).count();
    mark = now;
  };

  // (1) input
  Input::Sample();
  // Systems run in ascending Order(), as sorted by AddService.
  for (FrameSystem* s : SystemsSnapshot()) s->SampleInput();
  Validate("input");
  lap(times.input);

  // (2) fixed physics steps, each followed by its contact messages
  fixedAccumulator_ += deltaTime_;
  int steps = 0;
  // Consumes the accumulated game time in whole steps and carries the rest over. With a step of
  // 0.02 and 0.05 accumulated, two steps run and 0.01 waits for the next frame.
  while (fixedAccumulator_ + kTimeEpsilon >= options_.fixedDeltaTime && steps < options_.maxFixedStepsPerFrame) {
    for (FrameSystem* s : SystemsSnapshot()) s->FixedStep(options_.fixedDeltaTime);
    fixedAccumulator_ -= options_.fixedDeltaTime;
    ++steps;
  }
  // When the step limit is hit with more than a step still owed, the debt is dropped; otherwise a
  // slow frame would make the following ones slower still. With a step of 0.02, a limit of 5 and
  // 0.2 accumulated, five steps run and the remaining 0.1 is discarded.
  if (steps == options_.maxFixedStepsPerFrame && fixedAccumulator_ > options_.fixedDeltaTime) fixedAccumulator_ = 0;
  Validate("physics");
  lap(times.physics);

  // (3) UI events
  for (FrameSystem* s : SystemsSnapshot()) s->UiEvents();
  Validate("UI events");
  lap(times.ui);

  // (4) Start, then Update
  RunStarts();
  Validate("Start");
  RunUpdates();
  Validate("Update");
  lap(times.update);

  // (5) routines, with the continuations of finished worker jobs first
  DrainMainThreadQueue();
  ResumeRoutines();
  Validate("routines");
  lap(times.routines);

  // (6) LateUpdate
  RunLateUpdates();
  Validate("LateUpdate");
  lap(times.lateUpdate);

  // (7) rendering
  for (FrameSystem* s : SystemsSnapshot()) s->Render();
  Validate("rendering");
  lap(times.render);

  // (8) end of frame
  FlushDestroyed();
  // This name is more than a label: Validate compares it with "destruction" to run the extra check
  // that the flush left nothing behind.
  Validate("destruction");
  ApplySceneLoad();
  Validate("scene load");
  // Comes after the scene load, so systems see the new scene's objects here, although those have
  // not had Start yet.
  for (FrameSystem* s : SystemsSnapshot()) s->EndOfFrame();
  Validate("end of frame");
  lap(times.end);
  // Published in one go at the end, so code asking during a frame gets the complete figures of the
  // previous one.
  phaseTimes_ = times;
  inFrame_ = false;
}

void Runtime::RunStarts() {
  std::vector<Component*> batch;
  // Takes the whole list away, so components queued by a Start call land in the emptied
  // pendingStart_ and start next frame. The raw pointers in batch stay valid because Destroy only
  // queues during a frame.
  batch.swap(pendingStart_);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    Component* c = batch[i];
    // DestroyComponentNow and DestroyObjectNow blank entries instead of erasing them.
    if (!c) continue;
    if (!c->isActiveAndEnabled() || !c->onEnableCalled_) {
      // Starts when it is next enabled; OnEnable queues it again.
      continue;
    }
    // Set before the call: if Start disables and re-enables the component, ActivateComponent then
    // puts it on the update list instead of queueing a second Start. The add below finds it listed
    // and does nothing.
    c->started_ = true;
    c->Start();
    // Start may have disabled or destroyed it.
    if (c->onEnableCalled_ && !c->destroyPending_) AddToUpdateList(c);
  }
}

// The list is walked by index over the entries it had when the phase began: components added
// meanwhile wait for the next frame, removed ones leave a null slot. The list is compacted only
// at the end of the frame and by a scene load, neither of which can happen inside the walk
// (LoadSceneNow is refused in a frame).
void Runtime::RunUpdates() {
  // RunStarts has already run, so a component started this frame gets its first Update in the same
  // frame.
  const std::size_t n = updateList_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = updateList_[i]) c->Update();
}

void Runtime::RunLateUpdates() {
  // The size is read anew, so a started component that was enabled during Update gets LateUpdate
  // in this frame even though it missed Update.
  const std::size_t n = updateList_.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = updateList_[i]) c->LateUpdate();
}

void Runtime::AddToUpdateList(Component* c) {
  // updateSlot_ is the component's index in updateList_, or -1 when it is not listed. This check
  // keeps a component from being listed, and so updated, twice.
  if (c->updateSlot_ >= 0) return;
  c->updateSlot_ = static_cast<int>(updateList_.size());
  updateList_.push_back(c);
}

void Runtime::RemoveFromUpdateList(Component* c) {
  if (c->updateSlot_ < 0) return;
  // Blanks the slot instead of erasing it, because RunUpdates may be walking the list and later
  // components rely on their index. Removing B from A, B, C leaves A, null, C, with C still in
  // slot 2 until CompactStorage moves it to 1.
  updateList_[static_cast<std::size_t>(c->updateSlot_)] = nullptr;
  c->updateSlot_ = -1;
  storageDirty_ = true;
}

// ---------------------------------------------------------------- lifecycle

void Runtime::ActivateComponent(Component* c) {
  GameObject* o = c->gameObject_;
  // Does nothing on an inactive object; RefreshActive calls again for each component once the
  // object becomes active.
  if (!o->activeInHierarchy_ || c->destroyPending_) return;
  // Awake runs once, even for a disabled component, as long as its object is active. The flag is
  // set first so that a nested activation from inside Awake does not repeat it.
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // All conditions are tested again because Awake may have disabled the component, switched its
  // object off or queued its destruction.
  if (c->enabled_ && !c->onEnableCalled_ && o->activeInHierarchy_ && !c->destroyPending_) {
    c->onEnableCalled_ = true;
    c->OnEnable();
    if (!c->onEnableCalled_) return;  // disabled itself in OnEnable
    // Start comes only once, so a started component goes straight back to updates, while a new one
    // waits for RunStarts. The search avoids a double entry when a component is enabled, disabled
    // and enabled again before its Start.
    if (c->started_) AddToUpdateList(c);
    else if (std::find(pendingStart_.begin(), pendingStart_.end(), c) == pendingStart_.end())
      pendingStart_.push_back(c);
  }
}

void Runtime::DeactivateComponent(Component* c) {
  // OnDisable is paired with OnEnable: a component that never got the one does not get the other.
  // A leftover pendingStart_ entry is harmless, as RunStarts skips components that are not
  // enabled.
  if (!c->onEnableCalled_) return;
  c->onEnableCalled_ = false;
  RemoveFromUpdateList(c);
  c->OnDisable();
}

void Runtime::SetEnabled(Component* c, bool enabled) {
  if (c->enabled_ == enabled) return;
  // On an inactive object this flag is all that changes; it takes effect when the object is next
  // activated.
  c->enabled_ = enabled;
  if (enabled) ActivateComponent(c);
  else DeactivateComponent(c);
}

void Runtime::RefreshActive(GameObject* o) {
  GameObject* parent = o->transform_.parent_;
  // An object is active only if its own flag and every ancestor's are on; the parent's cached
  // result already covers the ancestors above it.
  bool now = o->activeSelf_ && (!parent || parent->activeInHierarchy_);
  if (now == o->activeInHierarchy_) {
    // Children may still differ when this object's own state is unchanged but they moved.
    return;
  }
  o->activeInHierarchy_ = now;
  if (now) {
    // Indexed, with the size read each time, because Awake or OnEnable may add components and
    // reallocate the vector.
    for (std::size_t i = 0; i < o->components_.size(); ++i) ActivateComponent(o->components_[i].get());
  } else {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      // Switching an object off ends its components' routines. SetEnabled(false) does not pass
      // through here, so a merely disabled component keeps its routines.
      StopRoutines(c);
      DeactivateComponent(c);
    }
  }
  // A copy, since the callbacks reached by the recursion may reparent objects and change the
  // original list.
  auto children = o->transform_.children_;
  for (GameObject* child : children) RefreshActive(child);
}

void Runtime::SetActive(GameObject* o, bool active) {
  if (o->activeSelf_ == active) return;
  o->activeSelf_ = active;
  RefreshActive(o);
}

Component* Runtime::AddComponent(GameObject* o, std::unique_ptr<Component> component) {
  AssertMainThread("Runtime::AddComponent");
  Component* c = component.get();
  // Must be set before activation, which reads it. On an active object Awake and, if enabled,
  // OnEnable have run by the time this method returns, while Start waits for RunStarts.
  c->gameObject_ = o;
  o->components_.push_back(std::move(component));
  ActivateComponent(c);
  return c;
}

void Runtime::Reparent(GameObject* child, GameObject* parent, bool worldPositionStays) {
  Transform& t = child->transform_;
  // A cycle would make the recursive walks over children, such as RefreshActive, run without end.
  if (parent && parent->transform_.IsChildOf(&t)) {
    Debug::LogError("[Engine] cannot parent '" + child->name() + "' under its own descendant");
    return;
  }
  // Read before the links change, as the same local values under another parent would mean a
  // different world pose. Without worldPositionStays the local values are kept and the object may
  // jump.
  Vec3 worldPos = t.position();
  float worldRot = t.rotation();
  if (t.parent_) {
    auto& sib = t.parent_->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
  }
  t.parent_ = parent;
  if (parent) parent->transform_.children_.push_back(child);
  if (worldPositionStays) {
    t.SetPosition(worldPos);
    t.SetRotation(worldRot);
  }
  // The new parent may differ in active state from the old one, which can switch the whole subtree
  // on or off.
  RefreshActive(child);
}

GameObject* Runtime::Adopt(std::unique_ptr<GameObject> object) {
  // A set runtime_ marks a live scene object; Destroy refuses objects without one. The returned
  // pointer stays valid when objects_ grows, because only the owning unique_ptrs move.
  object->runtime_ = this;
  objects_.push_back(std::move(object));
  return objects_.back().get();
}

GameObject* Runtime::CreateObject(std::string name, Transform* parent) {
  AssertMainThread("Runtime::CreateObject");
  GameObject* o = Adopt(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
  // Passing false keeps the fresh object's local values, so it is placed relative to its parent.
  if (parent) Reparent(o, parent->gameObject(), false);
  return o;
}

// ---------------------------------------------------------------- copies

std::vector<GameObject*> Runtime::CloneTrees(const std::vector<const GameObject*>& roots, Transform* parent) {
  AssertMainThread("Runtime::Instantiate");
  // Maps every source object and component to its copy. Copying runs in separate passes: build all
  // trees, remap references, attach to the parent, then activate. Remapping must wait for the full
  // table, because a field may refer to an object that is cloned later.
  RemapTable table;
  std::vector<GameObject*> created;  // every new object, parents before children
  std::vector<GameObject*> newRoots;

  // Build inactive first so no lifecycle call sees a half-made tree.
  auto clone = [&](auto& self, const GameObject& src, GameObject* newParent) -> GameObject* {
    auto fresh = std::unique_ptr<GameObject>(new GameObject(src.name()));
    GameObject* o = fresh.get();
    o->tag_ = src.tag_;
    o->layer_ = src.layer_;
    o->activeSelf_ = src.activeSelf_;
    o->activeInHierarchy_ = false;
    o->transform_.localPosition_ = src.transform_.localPosition_;
    o->transform_.localRotation_ = src.transform_.localRotation_;
    o->transform_.localScale_ = src.transform_.localScale_;
    Adopt(std::move(fresh));
    if (newParent) {
      // Linked by hand instead of through Reparent, which would call RefreshActive and could wake
      // components too early.
      o->transform_.parent_ = newParent;
      newParent->transform_.children_.push_back(o);
    }
    table.Add(&src, o);
    created.push_back(o);
    for (auto& c : src.components_) {
      const ComponentType* type = ComponentRegistry::Get().Find(*c);
      if (!type) {
        Debug::LogError("[Engine] component of an unregistered type on '" + src.name() +
                        "' is not copied; register it in its module's Register<Module>Types function");
        continue;
      }
      auto copy = type->clone(*c);
      copy->gameObject_ = o;
      table.Add(c.get(), copy.get());
      o->components_.push_back(std::move(copy));
    }
    for (GameObject* child : src.transform_.children_) self(self, *child, o);
    return o;
  };
  for (const GameObject* r : roots) newRoots.push_back(clone(clone, *r, nullptr));

  for (GameObject* o : created)
    for (auto& c : o->components_) {
      // Needs no null check, since components of unregistered types were left out while cloning.
      const ComponentType* type = ComponentRegistry::Get().Find(*c);
      RemapFields(type->self(c.get()), *type->fields, table);
    }

  for (GameObject* r : newRoots) {
    if (parent) {
      r->transform_.parent_ = parent->gameObject();
      parent->gameObject()->transform_.children_.push_back(r);
    }
  }
  // Activation: parents before children, components in order.
  for (GameObject* o : created) {
    // Works in one pass because created lists parents first: an active child under an inactive
    // parent comes out inactive. The flags are complete before the first Awake, so callbacks see a
    // consistent tree.
    GameObject* p = o->transform_.parent_;
    o->activeInHierarchy_ = o->activeSelf_ && (!p || p->activeInHierarchy_);
  }
  for (GameObject* o : created) {
    // Read again for each object, as an earlier object's Awake or OnEnable may have switched this
    // one off.
    if (!o->activeInHierarchy_) continue;
    for (std::size_t i = 0; i < o->components_.size(); ++i) ActivateComponent(o->components_[i].get());
  }
  return newRoots;
}

GameObject* Runtime::Instantiate(const Template& tpl, Transform* parent) {
  if (!tpl.root()) {
    Debug::LogError("[Engine] Instantiate: template '" + tpl.path() + "' has no object");
    return nullptr;
  }
  // One source root yields exactly one new root, so front() is valid.
  return CloneTrees({tpl.root()}, parent).front();
}

GameObject* Runtime::Instantiate(const GameObject& original, Transform* parent) {
  return CloneTrees({&original}, parent).front();
}

// ---------------------------------------------------------------- destruction

void Runtime::Destroy(GameObject* o) {
  AssertMainThread("Runtime::Destroy");
  // Null and repeated calls are ignored, so an object is queued once. It stays in the scene until
  // FlushDestroyed.
  if (!o || o->destroyPending_) return;
  if (!o->runtime_) {
    Debug::LogError("[Engine] Destroy: '" + o->name() + "' is a template prototype, not a scene object");
    return;
  }
  o->destroyPending_ = true;
  destroyObjects_.push_back(o);
}

void Runtime::Destroy(Component* c) {
  AssertMainThread("Runtime::Destroy");
  if (!c || c->destroyPending_) return;
  // From here on ActivateComponent and StartRoutine refuse the component, but one already on the
  // update list still gets its calls until the flush.
  c->destroyPending_ = true;
  destroyComponents_.push_back(c);
}

void Runtime::DontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  // The mark goes on the root because BuildScene checks only roots, so the whole tree survives a
  // scene load and not just this object.
  GameObject* root = o->transform_.root()->gameObject();
  root->dontDestroyOnLoad_ = true;
}

void Runtime::FlushDestroyed() {
  // OnDestroy may destroy more; those go in the same flush.
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    // Moved out first, so that Destroy calls made by callbacks fill a new list, which the outer
    // loop picks up, instead of altering the one being walked.
    auto comps = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& h : comps) {
      Component* c = h.get();
      if (!c || c->gameObject_->destroyPending_) continue;  // gone already, or goes with its object
      DestroyComponentNow(c);
    }
    auto objs = std::move(destroyObjects_);
    destroyObjects_.clear();
    // If both a parent and its child were queued, destroying the parent takes the child along, and
    // the child's handle then gives null.
    for (auto& h : objs)
      if (GameObject* o = h.get()) DestroyObjectNow(o);
  }
  CompactStorage();
}

void Runtime::DestroyComponentNow(Component* c) {
  GameObject* o = c->gameObject_;
  StopRoutines(c);
  DeactivateComponent(c);
  // Pairs with Awake: a component whose object was never active gets no OnDestroy.
  if (c->awoken_) c->OnDestroy();
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  auto it = std::find_if(o->components_.begin(), o->components_.end(),
                         [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  // Erasing the unique_ptr frees the component, so it comes last, after the routines, update list
  // and start list have let go of it.
  if (it != o->components_.end()) o->components_.erase(it);
}

void Runtime::DestroyObjectNow(GameObject* o) {
  o->destroyPending_ = true;
  // A copy, because each child removes itself from the original list as it is destroyed. Children
  // go before their parent, last one first.
  auto children = o->transform_.children_;
  for (auto it = children.rbegin(); it != children.rend(); ++it) DestroyObjectNow(*it);
  for (auto& c : o->components_) {
    StopRoutines(c.get());
    // Set before deactivation so that an OnDisable callback cannot enable the component again.
    c->destroyPending_ = true;
    DeactivateComponent(c.get());
  }
  // A second pass, so every component is disabled before the first OnDestroy, and a callback can
  // still reach its siblings, which are freed together with the object.
  for (auto& c : o->components_) {
    if (c->awoken_) c->OnDestroy();
    std::replace(pendingStart_.begin(), pendingStart_.end(), c.get(), static_cast<Component*>(nullptr));
  }
  if (GameObject* p = o->transform_.parent_) {
    auto& sib = p->transform_.children_;
    sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
    o->transform_.parent_ = nullptr;
  }
  for (auto& slot : objects_)
    if (slot.get() == o) {
      // Frees the object but keeps the slot, so the positions of other objects do not shift. The
      // null stays until CompactStorage, which storageDirty_ requests.
      slot.reset();
      break;
    }
  storageDirty_ = true;
}

void Runtime::CompactStorage() {
  if (!storageDirty_) return;
  storageDirty_ = false;
  objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
  updateList_.erase(std::remove(updateList_.begin(), updateList_.end(), nullptr), updateList_.end());
  // Removal shifted the later entries, so each component is told its new index;
  // RemoveFromUpdateList would otherwise blank someone else's slot.
  for (std::size_t i = 0; i < updateList_.size(); ++i) updateList_[i]->updateSlot_ = static_cast<int>(i);
  pendingStart_.erase(std::remove(pendingStart_.begin(), pendingStart_.end(), nullptr), pendingStart_.end());
}

// ---------------------------------------------------------------- lookup

std::vector<GameObject*> Runtime::RootObjects() const {
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o && !o->transform_.parent_) roots.push_back(o.get());
  return roots;
}

GameObject* Runtime::FindWithTag(std::string_view tag) const {
  // Returns the first match in storage order and passes over inactive objects as well as emptied
  // slots.
  for (auto& o : objects_)
    if (o && o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<GameObject*> Runtime::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (o && o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

GameObject* Runtime::FindByPath(std::string_view path) const {
  auto slash = path.find('/');
  // Splits off the root's name: "UI/Panel/Ok" looks for a root "UI" and then "Panel/Ok" below it.
  // Without a slash, substr with npos takes the whole path. Inactive roots match too, and if
  // several share the name, the search goes on to the next when the rest is not found.
  std::string_view first = path.substr(0, slash);
  for (auto& o : objects_) {
    if (!o || o->transform_.parent_ || o->name_ != first) continue;
    if (slash == std::string_view::npos) return o.get();
    if (Transform* t = o->transform_.Find(path.substr(slash + 1))) return t->gameObject();
  }
  return nullptr;
}

std::size_t Runtime::objectCount() const {
  return static_cast<std::size_t>(
      std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o != nullptr; }));
}

// ---------------------------------------------------------------- scenes

void Runtime::LoadScene(int index) {
  AssertMainThread("Runtime::LoadScene");
  // Holds a single request, so the last call in a frame wins.
  pendingScene_ = index;
}

void Runtime::ApplySceneLoad() {
  if (!pendingScene_) return;
  int index = *pendingScene_;
  // Cleared before building, so a LoadScene called from the new scene's Awake is kept and applied
  // at the end of the next frame.
  pendingScene_.reset();
  BuildScene(index, true);
}

bool Runtime::LoadSceneNow(int index) {
  AssertMainThread("Runtime::LoadSceneNow");
  if (inFrame_) {
    // Building a scene in the middle of a phase would destroy objects that phase is walking.
    Debug::LogError("[Scene] LoadSceneNow(" + std::to_string(index) +
                    ") refused: a frame is running; LoadScene loads it at the end of the frame");
    return false;
  }
  return BuildScene(index, true);
}

bool Runtime::BuildScene(int index, bool logMissing) {
  std::string path = "Scenes/" + std::to_string(index);
  // The scene is read and parsed before anything is destroyed, which is why a missing or broken
  // file can leave the current scene untouched.
  auto text = resources_.ReadText(path, ".json");
  if (!text) {
    if (logMissing) Debug::LogError("[Scene] " + path + ".json: missing; the current scene stays");
    return false;
  }
  auto tpl = Template::FromText(*text, path + ".json", true);
  if (!tpl) {
    Debug::LogError("[Scene] " + path + ".json cannot be read; the current scene stays");
    return false;
  }
  for (GameObject* root : RootObjects())
    if (!root->dontDestroyOnLoad_) DestroyObjectNow(root);
  CompactStorage();
  for (FrameSystem* s : SystemsSnapshot()) s->OnSceneUnloaded();
  sceneIndex_ = index;
  // These pointers lead into tpl, which must stay alive until CloneTrees has copied the objects.
  std::vector<const GameObject*> roots(tpl->roots().begin(), tpl->roots().end());
  CloneTrees(roots, nullptr);
  // Listeners run after the new objects' Awake and OnEnable, but before their Start.
  for (auto& fn : sceneLoaded_) fn(index);
  return true;
}

// ---------------------------------------------------------------- routines

namespace detail {
void BeginWait(RoutineWait& wait, RoutineWait::Kind kind) {
  // Clears what an earlier wait left behind, such as its predicate or signal, before the new one
  // is filled in.
  wait = {};
  wait.kind = kind;
  wait.frame = Runtime::Current().frameCount();
}
double CurrentGameTime() { return Runtime::Current().time(); }
void SubmitWorkerJob(std::function<void()> job, std::function<void()> done) {
  Runtime::Current().workers().Submit(std::move(job), std::move(done));
}
}  // namespace detail

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception in flight to learn its type. It ends in the log, so resume() returns
    // normally and the callers just find the routine done.
    throw;
  } catch (const std::exception& e) {
    Debug::LogError(std::string("[Routine] ended by an exception: ") + e.what());
  } catch (...) {
    Debug::LogError("[Routine] ended by an exception");
  }
}

RoutineHandle Runtime::StartRoutine(Component* owner, Routine routine) {
  AssertMainThread("Runtime::StartRoutine");
  // Takes the coroutine frame over from the Routine object; from here each path must either
  // destroy the handle or store it in routines_.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto control = std::make_shared<RoutineHandle::Control>();
  if (!owner->gameObject_ || !owner->gameObject_->activeInHierarchy_ || owner->destroyPending_) {
    Debug::LogWarning("[Routine] not started: '" +
                      (owner->gameObject_ ? owner->gameObject_->name() : std::string("?")) +
                      "' is inactive or destroyed");
    h.destroy();
    control->finished = true;
    return RoutineHandle(control);
  }
  h.resume();  // up to the first suspension
  // A routine that never suspends is over already and gets no entry; its handle reports it as
  // finished.
  if (h.done()) {
    h.destroy();
    control->finished = true;
    return RoutineHandle(control);
  }
  // The owner is held through a Handle, so ResumeRoutines can tell when the component no longer
  // exists.
  routines_.push_back({h, Handle<Component>(owner), control});
  return RoutineHandle(control);
}

void Runtime::StopRoutines(Component* owner) {
  for (auto& r : routines_)
    if (r.owner.get() == owner) r.control->stopped = true;
}

std::size_t Runtime::routineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(), [](const RoutineEntry& r) {
    return !r.control->stopped && !r.control->finished;
  }));
}

bool Runtime::IsReady(const RoutineWait& w) const {
  // A wait lasts at least until the next frame: one begun in frame 10 is ready in frame 11 at the
  // earliest, even if its time or condition is already met.
  if (frameCount_ <= w.frame) return false;
  switch (w.kind) {
    case RoutineWait::Kind::Frame: return true;
    // Measured in scaled game time, so such waits stretch with timeScale_ and do not progress
    // while it is 0.
    case RoutineWait::Kind::Time: return time_ + kTimeEpsilon >= w.time;
    case RoutineWait::Kind::Until: return !w.until || w.until();
    case RoutineWait::Kind::Signal: return !w.signal || w.signal->done;
  }
  return true;
}

void Runtime::ResumeRoutines() {
  // Routines started during this walk have already run up to their first suspension, so they are
  // left for the next frame.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Index access: a resumed routine may start others, which appends to routines_.
    RoutineEntry& r = routines_[i];
    if (r.control->stopped || r.control->finished) continue;
    if (!r.owner) {
      r.control->stopped = true;
      continue;
    }
    if (!IsReady(r.handle.promise().wait)) continue;
    // Handle and control are copied because the resumed code may append to routines_, and a
    // reallocation would leave r dangling.
    Routine::Handle h = r.handle;
    auto control = r.control;
    h.resume();
    if (h.done()) control->finished = true;
  }
  // Sweep ended routines; frames are destroyed here, never while running.
  auto ended = [](const RoutineEntry& r) { return r.control->stopped || r.control->finished; };
  // Erasing an entry does not free its coroutine frame, so the frames are destroyed explicitly
  // before the entries go.
  for (auto& r : routines_)
    if (ended(r)) r.handle.destroy();
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), ended), routines_.end());
}

void Runtime::PostToMainThread(std::function<void()> fn) {
  // Can be called from any thread; the function runs later, when the main thread drains the queue
  // in its routine phase.
  std::lock_guard lock(mainQueueMutex_);
  mainQueue_.push_back(std::move(fn));
}

void Runtime::DrainMainThreadQueue() {
  // Headless frames are replayable: a job's continuation always runs in the first routine
  // phase after it was submitted, however fast the worker threads are.
  if (options_.headless && workers_) workers_->WaitIdle();
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mainQueueMutex_);
    // Swapped under the lock but run without it, so a function may call PostToMainThread itself
    // without deadlock. What it posts waits for the next drain.
    batch.swap(mainQueue_);
  }
  for (auto& fn : batch) fn();
}

WorkerPool& Runtime::workers() {
  // Created on first use, so a runtime that submits no jobs starts no pool.
  if (!workers_)
    workers_ = std::make_unique<WorkerPool>(options_.workerThreads,
                                            [this](std::function<void()> fn) { PostToMainThread(std::move(fn)); });
  return *workers_;
}

// ---------------------------------------------------------------- messages

namespace {
template <class F>
void Broadcast(const Runtime& rt, F&& fn) {
  // Targets are gathered before any call, since a callback may create or remove components. The
  // handles skip those gone by their turn; components added meanwhile are not called.
  std::vector<Handle<Component>> targets;
  rt.ForEachObject([&](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    for (auto& c : o->components())
      if (c->enabled()) targets.emplace_back(c.get());
  });
  for (auto& h : targets)
    if (Component* c = h.get()) fn(c);
}
}  // namespace

void Runtime::SendApplicationPause(bool paused) {
  Broadcast(*this, [&](Component* c) { c->OnApplicationPause(paused); });
}
void Runtime::SendApplicationFocus(bool focused) {
  Broadcast(*this, [&](Component* c) { c->OnApplicationFocus(focused); });
}
void Runtime::SendApplicationQuit() {
  Broadcast(*this, [&](Component* c) { c->OnApplicationQuit(); });
  quitRequested_ = true;
}

// ---------------------------------------------------------------- services and caches

std::vector<FrameSystem*> Runtime::SystemsSnapshot() const {
  // A copy: a system may be created while another one runs (the first collider made in a click).
  return systems_;
}

void Runtime::AddService(std::type_index type, std::unique_ptr<RuntimeService> service) {
  // Kept before the move, because service is empty afterwards. systems_ holds plain pointers to
  // objects that services_ owns.
  RuntimeService* raw = service.get();
  services_.push_back({type, std::move(service)});
  if (auto* sys = dynamic_cast<FrameSystem*>(raw)) {
    systems_.push_back(sys);
    // A stable sort keeps registration order among equals: adding a system of order 10 to orders
    // 10 and 20 places it between them.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](FrameSystem* a, FrameSystem* b) { return a->Order() < b->Order(); });
  }
}

std::shared_ptr<const Template> Runtime::CachedTemplate(const std::string& path) const {
  auto it = templates_->cache.find(path);
  // Null means the path is not cached, which lets the caller tell a miss without a second lookup.
  return it == templates_->cache.end() ? nullptr : it->second;
}
void Runtime::CacheTemplate(const std::string& path, std::shared_ptr<const Template> tpl) {
  templates_->cache[path] = std::move(tpl);
}
bool Runtime::IsTemplateLoading(const std::string& path) const { return templates_->loading.count(path) > 0; }
void Runtime::SetTemplateLoading(const std::string& path, bool loading) {
  if (loading) templates_->loading.insert(path);
  else templates_->loading.erase(path);
}

// ---------------------------------------------------------------- validation

void Runtime::Validate(const char* phase) const {
#ifdef PEL_VALIDATE
  std::string fault;
  auto fail = [&](std::string what) {
    // Keeps the first fault only, as later ones are often its consequences.
    if (fault.empty()) fault = std::move(what);
  };
  // A sorted vector, not a set: this runs ten times a frame in every checked build, and a node
  // per component made it most of a checked headless run's time.
  std::vector<const Component*> live;
  live.reserve(objects_.size() * 2);
  for (auto& o : objects_) {
    if (!o) {
      // Null slots are legal only while storageDirty_ announces a compaction.
      if (!storageDirty_) fail("an empty object slot while the storage is marked compact");
      continue;
    }
    if (o->runtime_ != this) fail("object '" + o->name() + "' belongs to another runtime");
    for (auto& c : o->components_) {
      if (c->gameObject_ != o.get()) fail("a component of '" + o->name() + "' names another object");
      live.push_back(c.get());
    }
  }
  std::sort(live.begin(), live.end());
  // Compares addresses without reading through the pointer, so a stale one can be tested; the
  // checks that follow read a component only once it is known to be live.
  auto isLive = [&live](const Component* c) { return std::binary_search(live.begin(), live.end(), c); };
  for (std::size_t i = 0; i < updateList_.size(); ++i) {
    const Component* c = updateList_[i];
    if (!c) {
      if (!storageDirty_) fail("an empty update slot while the storage is marked compact");
      continue;
    }
    if (!isLive(c)) {
      fail("update slot " + std::to_string(i) + " holds a component that no object has");
      continue;
    }
    if (c->updateSlot_ != static_cast<int>(i))
      fail("update slot " + std::to_string(i) + " holds a component that believes it is in slot " +
           std::to_string(c->updateSlot_) + " (listed twice, or moved)");
    if (!c->started_ || !c->onEnableCalled_)
      fail("update slot " + std::to_string(i) + " on '" + c->gameObject_->name() +
           "' holds a component that is not started and enabled");
  }
  // The reverse of the check above: there every slot must name its component, here every component
  // that claims a slot must be found in it.
  for (const Component* c : live)
    if (c->updateSlot_ >= 0 && (static_cast<std::size_t>(c->updateSlot_) >= updateList_.size() ||
                                updateList_[static_cast<std::size_t>(c->updateSlot_)] != c))
      fail("a component on '" + c->gameObject_->name() + "' names an update slot that does not hold it");
  std::vector<const Component*> waiting;
  for (const Component* c : pendingStart_) {
    // Nulls pass unconditionally here, since blanking a start entry does not by itself set
    // storageDirty_.
    if (!c) continue;
    if (!isLive(c)) fail("the start list holds a component that no object has");
    else if (c->started_) fail("the start list holds a started component on '" + c->gameObject_->name() + "'");
    waiting.push_back(c);
  }
  std::sort(waiting.begin(), waiting.end());
  // After sorting, equal pointers lie side by side, so one pass finds a duplicate.
  if (std::adjacent_find(waiting.begin(), waiting.end()) != waiting.end())
    fail("the start list holds a component twice");
  if (std::string(phase) == "destruction" && (!destroyObjects_.empty() || !destroyComponents_.empty() || storageDirty_))
    fail("destructions are left after the flush");
  if (!fault.empty()) {
    std::fprintf(stderr, "pel::Runtime check after %s (frame %lld): %s\n", phase, frameCount_, fault.c_str());
    assert(false && "runtime lists are inconsistent; see the message above");
  }
#else
  (void)phase;
#endif
}

// ---------------------------------------------------------------- free functions

GameObject* Instantiate(const Template& tpl, Transform* parent) { return Runtime::Current().Instantiate(tpl, parent); }
GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  // A prefab can carry a path without a loaded asset; that is logged and gives null, so callers
  // must check the result.
  if (!prefab.asset) {
    Debug::LogError("[Engine] Instantiate: template '" + prefab.path + "' is not loaded");
    return nullptr;
  }
  return Runtime::Current().Instantiate(*prefab.asset, parent);
}
GameObject* Instantiate(const GameObject& original, Transform* parent) {
  return Runtime::Current().Instantiate(original, parent);
}
void Destroy(GameObject* object) { Runtime::Current().Destroy(object); }
void Destroy(Component* component) { Runtime::Current().Destroy(component); }
void DontDestroyOnLoad(GameObject* object) { Runtime::Current().DontDestroyOnLoad(object); }

}  // namespace pel
