#include "engine/render/MeshFilter.h"

#include "engine/core/ComponentRegistry.h"

namespace pel {

// An own mesh is duplicated at once: the original may keep changing it in place after the copy.
MeshFilter::MeshFilter(const MeshFilter& other)
    : Component(other),
      mesh_(other.ownsMesh_ && other.mesh_ ? std::make_shared<Mesh>(*other.mesh_) : other.mesh_),
      ownsMesh_(other.ownsMesh_ && other.mesh_) {}

void MeshFilter::Reflect(Fields<MeshFilter>& f) { f.Add("mesh", &MeshFilter::mesh_); }

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  ownsMesh_ = false;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> m) {
  mesh_ = std::move(m);
  ownsMesh_ = mesh_ != nullptr;
}

Mesh& MeshFilter::mesh() {
  if (!ownsMesh_ || !mesh_) {
    mesh_ = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
    ownsMesh_ = true;
  }
  return *mesh_;
}

}  // namespace pel
