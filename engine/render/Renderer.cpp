#include "engine/render/Renderer.h"

#include <atomic>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"

namespace pel {
namespace {
std::atomic<std::uint64_t> g_nextCreation{1};
}

Renderer::Renderer() : creationOrder_(g_nextCreation++) {}

Renderer::Renderer(const Renderer& other)
    : Component(other),
      sortingOrder(other.sortingOrder),
      // A renderer's own material belongs to it alone: the copy gets its own duplicate, or a
      // later colour change of the original would show on the copy too.
      material_(other.ownsMaterial_ && other.material_ ? std::make_shared<Material>(*other.material_)
                                                       : other.material_),
      ownsMaterial_(other.ownsMaterial_ && other.material_),
      visible_(false),
      creationOrder_(g_nextCreation++) {}

Renderer::~Renderer() = default;

const std::shared_ptr<Material>& Renderer::material() {
  if (!ownsMaterial_ || !material_) {
    material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    ownsMaterial_ = true;
  }
  return material_;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  ownsMaterial_ = false;
}

Color Renderer::materialColor() const { return material_ ? material_->color : Color{1, 1, 1, 1}; }

float Renderer::depth() const { return gameObject() ? transform().position().z : 0.0f; }

void Renderer::OnEnable() { RenderSystem::Get().Register(this); }

void Renderer::OnDisable() {
  visible_ = false;
  if (RenderSystem* rs = RenderSystem::Find()) rs->Unregister(this);
}

}  // namespace pel
