#pragma once
// The face of a drawn shape (the face template, "Prefabs/Face"): two equal eyes and a mouth
// picked at random from the authored pictures, with a random eye spacing and size, placed at a
// random point inside the shape's outline so that both eyes and the mouth lie inside it. Every
// 50 attempts the features are picked anew; after 500 the face is hidden. A face that is kept
// is then fitted so that everything it draws lies inside the outline: at its place when it fits
// there, else shrunk there or moved to the roomiest point of the outline, whichever leaves it
// larger.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace pel {
class Sprite;
}

class Appearance : public pel::Component {
 public:
  std::vector<std::shared_ptr<pel::Sprite>> possibleEyesList;    // authored
  std::vector<std::shared_ptr<pel::Sprite>> possibleMouthsList;  // authored
  pel::Handle<pel::GameObject> faceGroup;                        // authored: children 0, 1, 2 are eye, eye, mouth
  pel::Handle<pel::GameObject> eye01, eye02, mouth;              // taken from faceGroup at start
  std::int32_t counterToChangeFeatures = 0;                      // placement attempts so far

  // Draws for one point of PointInArea before it gives up on an outline that has no room.
  static constexpr int kPointSearchLimit = 100;
  // Room kept between what the face draws and the outline, world units.
  static constexpr float kOutlineMargin = 0.04f;

  static void Reflect(pel::Fields<Appearance>& f);

  // A random world point inside the nearest collider on this object or its ancestors (z 0).
  // The search is bounded: when no draw falls inside, the last draw is returned (the placement
  // check then fails, and the attempt counts like any other).
  pel::Vec3 PointInArea();

  // The face places itself as soon as it exists rather than at its first Start, which comes a
  // frame later: the frame that creates the face already draws it in place.
  void Awake() override;

 private:
  void FindTheFaceElements();
  void CreateTheFaceFeatures();
  bool CheckIfFeaturesInsideTheShape();
  void FitTheFaceInsideTheOutline();
};
