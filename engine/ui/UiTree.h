#pragma once
// Walks of the shown canvases in drawing order, shared by drawing and pointer hit tests so the
// two always agree on what is where and what is on top.
#include <functional>
#include <vector>

#include "engine/ui/RectTransform.h"

namespace pel {

class Canvas;
class GameObject;

struct UiElement {
  GameObject* object = nullptr;
  UiSpace space;
  float alpha = 1;             // product of the canvas-group alphas on the way down
  bool blocksRaycasts = true;  // no canvas group on the way down turned hit tests off
  bool interactable = true;    // no canvas group on the way down turned buttons off
};

class UiTree {
 public:
  // Shown root canvases of the running scene, in drawing order (sortingOrder, then creation).
  static std::vector<Canvas*> RootCanvases();
  // Every active object of every shown root canvas in drawing order: a parent before its
  // children, siblings in order. A disabled canvas below a root hides its subtree.
  static void Walk(const std::function<void(const UiElement&)>& visit);
  // The topmost element under a screen point whose graphic is a raycast target, or null.
  static GameObject* Raycast(Vec2 screen);
  // The state (alpha, switches) an object inherits; false when it is not in a shown canvas.
  static bool Find(const GameObject& object, UiElement& out);
};

}  // namespace pel
