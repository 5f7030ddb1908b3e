#pragma once
// Background pieces that follow the main camera's view: a fitter rebuilds the mesh of the
// MeshFilter on its object from the mesh authored there, so the piece reaches the edges of
// whatever the camera sees, on any screen shape. Fitting runs in the rendering phase, after
// every LateUpdate (a camera fitted in LateUpdate is already settled), just before the picture
// is drawn, and only when the view seen in the object's own space has changed: a resized window
// is followed in the same frame. The authored mesh is never changed; the drawn one is the
// filter's own.
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Mesh.h"
#include "engine/render/Rect.h"

namespace pel {

class ViewFitter : public Component {
 public:
  // How far past the view's edges a fitted piece reaches, in world units, so no smoothed edge
  // shows at the border of the picture.
  float overscan = 0.5f;

  void OnEnable() override;
  void OnDisable() override;

  // Fits the mesh to the main camera's view now (the rendering phase calls it).
  void Fit();
  // The mesh as authored, once the first fit has taken it from the filter.
  const Mesh* authoredMesh() const { return authored_.get(); }

 protected:
  template <class T>
  static void ReflectFitter(Fields<T>& f) {
    f.Add("overscan", &ViewFitter::overscan);
  }
  // Builds the drawn mesh from the authored one for the view (in the object's local space,
  // already grown by overscan).
  virtual Mesh Build(const Mesh& authored, const RectF& localView) const = 0;

 private:
  std::shared_ptr<const Mesh> authored_;
  std::optional<RectF> lastView_;
};

}  // namespace pel
