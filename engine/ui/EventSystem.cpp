/*
 * Turns the primary pointer's state into UI presses, drags, releases and button clicks, and passes
 * presses that no button took on to the scene's colliders. UiEvents reads the pointer and calls
 * PointerDown, PointerDrag or PointerUp; the down step records the target and button as handles,
 * and the later steps work from those. PressPath goes the other way, checking that an element can
 * be reached and then feeding a tap to the input.
 */
#include "engine/ui/EventSystem.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTree.h"

namespace pel {
namespace {

// The button a press on this element belongs to: its own, or the nearest one above it on the
// same canvas tree.
Button* ButtonFor(GameObject* o) {
  // The walk returns the first enabled button even if it is not interactable, so such a button
  // hides any above it; callers test IsInteractable. A null start gives null, which covers a
  // raycast that hit nothing.
  for (GameObject* g = o; g; g = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr) {
    for (Button* b : g->GetComponents<Button>())
      if (b->enabled()) return b;
    if (auto* c = g->GetComponent<Canvas>(); c && c->isRootCanvas()) break;
  }
  return nullptr;
}

bool IsSameOrBelow(const GameObject* o, const GameObject* ancestor) {
  for (const Transform* t = &o->transform(); t; t = t->parent())
    if (t->gameObject() == ancestor) return true;
  return false;
}

// Calls fn on each enabled component of an active object; a handler may destroy or deactivate
// things, so every target is checked again before its call.
void Send(GameObject* o, const std::function<void(Component*)>& fn) {
  if (!o || !o->activeInHierarchy()) return;
  // Handles are gathered before the first call, so a handler that adds or removes components
  // cannot upset the loop.
  std::vector<Handle<Component>> targets;
  for (auto& c : o->components())
    if (c->enabled()) targets.emplace_back(c.get());
  for (auto& h : targets)
    if (Component* c = h.get(); c && c->isActiveAndEnabled()) fn(c);
}

}  // namespace

EventSystem* EventSystem::current() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? &rt->Service<EventSystem>() : nullptr;
}

GameObject* EventSystem::RaycastUI(Vec2 screen) { return UiTree::Raycast(screen); }

bool EventSystem::IsPointerOverGameObject() const { return RaycastUI(Input::pointer().position) != nullptr; }

void EventSystem::UiEvents() {
  const PointerState& p = Input::pointer();
  if (p.downThisFrame && p.upThisFrame) {
    // Both in one frame: held at the end means the old press ended and a new one began.
    if (p.held) {
      // The new position belongs to the second press, so the first ends where the pointer was last
      // seen.
      PointerUp(lastPosition_);
      PointerDown(p.position);
    } else {
      PointerDown(p.position);
      PointerUp(p.position);
    }
  } else if (p.downThisFrame) {
    PointerDown(p.position);
  } else if (p.upThisFrame) {
    PointerUp(p.position);
  } else if (p.held) {
    PointerDrag(p.position);
  }
}

void EventSystem::OnSceneUnloaded() {
  // pressActive_ is left alone, so the rest of the press is still followed but reaches no element.
  press_ = nullptr;
  pressedButton_ = nullptr;
}

void EventSystem::PointerDown(Vec2 position) {
  pressActive_ = true;
  pressPosition_ = position;
  lastPosition_ = position;
  GameObject* hit = RaycastUI(position);
  press_ = hit;
  Button* button = hit ? ButtonFor(hit) : nullptr;
  // A button that is not interactable counts as none: the selection is cleared and the press also
  // goes to the world.
  if (button && !button->IsInteractable()) button = nullptr;
  pressedButton_ = button;
  // Selection and pressed state are set before the handlers run, so handlers already see the
  // button as selected.
  selected_ = button ? button->gameObject() : nullptr;
  if (button) button->SetPressed(true);
  if (hit) {
    PointerEventData e{position, {}, position, hit};
    Send(hit, [&](Component* c) { c->OnUIPointerDown(e); });
  }
  if (!button) WorldPress(position);
}

void EventSystem::WorldPress(Vec2 position) {
  Camera* camera = Camera::main();
  if (!camera) return;
  Collider2D* nearest = Physics2D::OverlapPoint(camera->ScreenToWorldPoint(position));
  if (!nearest) return;
  Send(nearest->gameObject(), [](Component* c) { c->OnPointerDown(); });
}

void EventSystem::PointerDrag(Vec2 position) {
  if (!pressActive_ || position == lastPosition_) return;
  Vec2 delta = position - lastPosition_;
  lastPosition_ = position;
  // Sliding off the button lifts its pressed state and sliding back restores it; the click is
  // decided on release.
  if (Button* b = pressedButton_.get()) b->SetPressed(ButtonFor(RaycastUI(position)) == b);
  if (GameObject* target = press_.get()) {
    PointerEventData e{position, delta, pressPosition_, target};
    Send(target, [&](Component* c) { c->OnUIDrag(e); });
  }
}

void EventSystem::PointerUp(Vec2 position) {
  if (!pressActive_) return;
  pressActive_ = false;
  Vec2 delta = position - lastPosition_;
  lastPosition_ = position;
  // Members are cleared before any handler runs, so pointerPress() is already null inside
  // OnUIPointerUp; the local handles keep the targets.
  Handle<GameObject> target = press_;
  Handle<Button> button = pressedButton_;
  press_ = nullptr;
  pressedButton_ = nullptr;
  if (Button* b = button.get()) b->SetPressed(false);
  if (GameObject* t = target.get()) {
    PointerEventData e{position, delta, pressPosition_, t};
    Send(t, [&](Component* c) { c->OnUIPointerUp(e); });
  }
  // The handle is read again because an OnUIPointerUp handler may have destroyed the button.
  Button* b = button.get();
  if (b && b->IsInteractable() && ButtonFor(RaycastUI(position)) == b) {
    ++clicks_;
    b->Click();
  }
}

bool EventSystem::PressPath(std::string_view path) {
  Runtime& rt = Runtime::Current();
  GameObject* o = rt.FindByPath(path);
  std::string name(path);
  if (!o) {
    Debug::LogError("[UI] press '" + name + "': no object at that path");
    return false;
  }
  UiElement e;
  if (!UiTree::Find(*o, e)) {
    Debug::LogError("[UI] press '" + name + "': not shown (inactive, hidden canvas, or not on a canvas)");
    return false;
  }
  Vec2 at = e.space.ScreenRect().center();
  GameObject* hit = RaycastUI(at);
  Button* own = ButtonFor(o);
  // The hit may be a child of the element or another part of the same button: a label's path
  // passes when the raycast finds the button's background.
  bool reaches = hit && (IsSameOrBelow(hit, o) || (own && ButtonFor(hit) == own));
  if (!reaches) {
    Debug::LogError("[UI] press '" + name +
                    "': " + (hit ? "covered by '" + hit->name() + "' at its centre" : "nothing there takes presses"));
    return false;
  }
  Input::Press(at);
  Input::Release(at);
  return true;
}

}  // namespace pel
