/*
 * Flattens the shown canvases into one ordered run of elements, handing placement, alpha and input
 * switches down by value so that siblings do not affect each other. Raycast and Find are visitors
 * over the same walk. A visitor has no way to stop the walk, so both run it to the end and keep
 * their result in a captured variable.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace pel {
namespace {

void Inherit(UiElement& e, const GameObject& o) {
  for (auto* g : o.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    e.alpha *= Clamp01(g->alpha);
    e.blocksRaycasts = e.blocksRaycasts && g->blocksRaycasts;
    e.interactable = e.interactable && g->interactable;
  }
}

bool CanvasesEnabled(const GameObject& o) {
  for (auto* c : o.GetComponents<Canvas>())
    if (!c->enabled()) return false;
  return true;
}

void WalkObject(GameObject& o, const UiElement& parent, bool isRoot,
                const std::function<void(const UiElement&)>& visit) {
  if (!o.activeInHierarchy() || !CanvasesEnabled(o)) return;
  UiElement e = parent;
  e.object = &o;
  // The root's space was already resolved by Walk; applying ChildSpace to it as well would place
  // it twice.
  if (!isRoot) e.space = RectTransform::ChildSpace(parent.space, o);
  Inherit(e, o);
  visit(e);
  // Children may be reparented by a visitor; walk a snapshot.
  std::vector<GameObject*> children = o.transform().children();
  for (GameObject* child : children) WalkObject(*child, e, false, visit);
}

}  // namespace

std::vector<Canvas*> UiTree::RootCanvases() {
  std::vector<Canvas*> out;
  Runtime* rt = Runtime::CurrentOrNull();
  if (!rt) return out;
  for (Canvas* c : rt->FindObjectsOfType<Canvas>())
    if (c->isRootCanvas() && c->isShown()) out.push_back(c);
  // The sort must be stable: canvases with equal sortingOrder keep the order in which the runtime
  // listed them.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void UiTree::Walk(const std::function<void(const UiElement&)>& visit) {
  for (Canvas* c : RootCanvases()) {
    UiElement root;
    if (!RectTransform::ResolveObject(*c->gameObject(), root.space)) continue;
    WalkObject(*c->gameObject(), root, true, visit);
  }
}

GameObject* UiTree::Raycast(Vec2 screen) {
  GameObject* hit = nullptr;
  // Later in drawing order is on top, so the last hit wins.
  Walk([&](const UiElement& e) {
    if (!e.blocksRaycasts) return;
    for (auto* g : e.object->GetComponents<Graphic>())
      if (g->enabled() && g->raycastTarget && g->HitTest(e.space, screen)) {
        hit = e.object;
        // Leaves only this element's visit; the walk goes on, and a later element may still
        // replace the hit.
        return;
      }
  });
  return hit;
}

bool UiTree::Find(const GameObject& object, UiElement& out) {
  bool found = false;
  Walk([&](const UiElement& e) {
    if (e.object == &object) {
      out = e;
      found = true;
    }
  });
  return found;
}

}  // namespace pel
