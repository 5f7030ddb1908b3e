#include "engine/render/ViewFitter.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/WorldTransform.h"

namespace pel {

namespace {

// Fits the enabled fitters once a frame, after LateUpdate and before the picture (the render
// system's order is 1000).
class ViewFitSystem final : public FrameSystem {
 public:
  std::vector<ViewFitter*> fitters;

  int Order() const override { return 990; }
  void Render() override {
    // A fit may enable or disable other objects' fitters; walk a copy.
    const std::vector<ViewFitter*> now = fitters;
    for (ViewFitter* f : now)
      if (std::find(fitters.begin(), fitters.end(), f) != fitters.end()) f->Fit();
  }
};

}  // namespace

void ViewFitter::OnEnable() { Runtime::Current().Service<ViewFitSystem>().fitters.push_back(this); }

void ViewFitter::OnDisable() {
  if (Runtime* rt = Runtime::CurrentOrNull())
    if (auto* system = rt->FindService<ViewFitSystem>()) std::erase(system->fitters, this);
}

void ViewFitter::Fit() {
  auto* filter = GetComponent<MeshFilter>();
  const Camera* camera = Camera::main();
  if (!filter || !camera) return;
  if (!authored_) {
    if (!filter->sharedMesh()) return;
    authored_ = std::make_shared<const Mesh>(*filter->sharedMesh());
  }
  RectF view = camera->ViewRect();
  view = {view.x - overscan, view.y - overscan, view.width + 2 * overscan, view.height + 2 * overscan};
  const RectF local = TransformRect(WorldAffine(transform()).Inverse(), view);
  if (lastView_ && *lastView_ == local) return;
  lastView_ = local;
  filter->SetMesh(std::make_shared<Mesh>(Build(*authored_, local)));
}

}  // namespace pel
