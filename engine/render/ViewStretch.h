#pragma once
// Stretches a background piece to the edges of the camera's view on the sides it names, the
// way a sliced image stretches: a band of `border` world units at each stretched side keeps its
// shape (rounded corners, a grass lip) and moves out to the view's edge, and the mesh between
// the bands is stretched evenly. A side already past the view's edge stays as authored, so a
// piece never shrinks. The sky behind a level stretches on every side; a level's ground reaches
// down to the bottom of the window and out to its sides.
#include "engine/render/ViewFitter.h"

namespace pel {

class ViewStretch : public ViewFitter {
 public:
  bool left = false, right = false, top = false, bottom = false;
  float border = 0.5f;

  static void Reflect(Fields<ViewStretch>& f);

 protected:
  Mesh Build(const Mesh& authored, const RectF& localView) const override;
};

}  // namespace pel
