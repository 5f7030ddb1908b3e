#pragma once
// Holds the mesh that a MeshRenderer on the same object draws. Copy on write like materials:
// mesh() gives this filter a mesh of its own (a copy of a shared one) to modify; a copied
// filter (Instantiate of a live object) shares a shared mesh and duplicates an own one, so
// neither changes the other.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Mesh.h"

namespace pel {

class MeshFilter : public Component {
 public:
  MeshFilter() = default;
  MeshFilter(const MeshFilter& other);

  static void Reflect(Fields<MeshFilter>& f);  // "mesh": a path or an inline mesh

  // The mesh in use; may be null.
  const std::shared_ptr<Mesh>& sharedMesh() const { return mesh_; }
  // Uses m, shared: the next mesh() call copies it.
  void SetSharedMesh(std::shared_ptr<Mesh> m);
  // Uses m as this filter's own mesh (a mesh made for it, as a fill builds one).
  void SetMesh(std::shared_ptr<Mesh> m);
  // This filter's own mesh, copied from the shared one first if needed; never null.
  Mesh& mesh();

 private:
  std::shared_ptr<Mesh> mesh_;
  bool ownsMesh_ = false;
};

}  // namespace pel
