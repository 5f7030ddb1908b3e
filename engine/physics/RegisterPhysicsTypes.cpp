/*
 * Registers the five 2D physics components under the names of their classes. The names are plain
 * strings, so renaming a class does not change the name it is registered under.
 */
#include "engine/physics/RegisterPhysicsTypes.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/HingeJoint2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace pel {

void RegisterPhysicsTypes(ComponentRegistry& registry) {
  registry.Register<BoxCollider2D>("BoxCollider2D");
  registry.Register<CircleCollider2D>("CircleCollider2D");
  registry.Register<HingeJoint2D>("HingeJoint2D");
  registry.Register<PolygonCollider2D>("PolygonCollider2D");
  registry.Register<Rigidbody2D>("Rigidbody2D");
}

}  // namespace pel
