#pragma once
// Starts every drawing: each press of the primary pointer makes a new shape from linePrefab,
// colours it from the palette and makes it the active shape, the only one that follows the
// pointer. A press the UI takes (a button, the debug button, a panel) makes none. Presses after
// the level is complete make shapes too; those never draw and are removed at release.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"

class DrawLines : public pel::Component {
 public:
  pel::Prefab linePrefab;                             // authored: the line template
  pel::Handle<pel::GameObject> activeShape;           // the newest shape; none before the first press
  std::vector<pel::Color> possibleColorsOfShapeList;  // authored palette; must not be empty

  static void Reflect(pel::Fields<DrawLines>& f);

  void Update() override;

 private:
  void SetColorOfNewSHape();
};
