/*
 * Enters the render module's component classes in the ComponentRegistry passed in, each under a
 * string name.
 */
#include "engine/render/RegisterRenderTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/ViewStretch.h"
#include "engine/render/ViewTile.h"

namespace pel {

void RegisterRenderTypes(ComponentRegistry& registry) {
  // The names are literals, not taken from the classes, so renaming a class leaves its registered
  // name unchanged.
  registry.Register<Camera>("Camera");
  registry.Register<LineRenderer>("LineRenderer");
  registry.Register<MeshFilter>("MeshFilter");
  registry.Register<MeshRenderer>("MeshRenderer");
  registry.Register<ParticleSystem>("ParticleSystem");
  registry.Register<SpriteRenderer>("SpriteRenderer");
  registry.Register<ViewStretch>("ViewStretch");
  registry.Register<ViewTile>("ViewTile");
}

}  // namespace pel
