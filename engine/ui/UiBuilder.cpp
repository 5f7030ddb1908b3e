/*
 * Builds UI objects from code. Element makes a child with its RectTransform, and Fill and Label
 * each add a graphic to an object the caller supplies, returning it for further changes.
 */
#include "engine/ui/UiBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace pel::ui {

GameObject* Element(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 size,
                    Vec2 position) {
  // The parent is dereferenced, so it must not be null.
  GameObject* o = GameObject::Create(name, &parent->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  rt->anchoredPosition = position;
  return o;
}

Image* Fill(GameObject* o, Color color, float radius, bool raycast) {
  auto* img = o->AddComponent<Image>();
  img->color = color;
  img->cornerRadius = radius;
  img->raycastTarget = raycast;
  return img;
}

Text* Label(GameObject* o, const std::string& text, int size, Color color, bool bold, TextAlignment alignment) {
  auto* t = o->AddComponent<Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->bold = bold;
  t->alignment = alignment;
  // The given size is the largest used; longer text shrinks towards 10 canvas units.
  t->bestFit = true;
  t->minFontSize = 10;
  return t;
}

}  // namespace pel::ui
