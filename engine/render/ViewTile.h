#pragma once
// Repeats a background piece (a row of hills, a cloud) along x every `period` world units, as
// many times as the camera's view needs to be covered from edge to edge; the authored piece is
// the copy at offset 0. The copies share one mesh, so one renderer draws them all.
#include "engine/render/ViewFitter.h"

namespace pel {

class ViewTile : public ViewFitter {
 public:
  float period = 10;

  static void Reflect(Fields<ViewTile>& f);

 protected:
  Mesh Build(const Mesh& authored, const RectF& localView) const override;
};

}  // namespace pel
