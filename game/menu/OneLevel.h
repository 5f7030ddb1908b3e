#pragma once
// Puts a world background into the scene when it starts: one copy of worldPrefab.
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Template.h"

class Globals;

class OneLevel : public pel::Component {
 public:
  pel::Prefab worldPrefab;       // authored
  pel::Handle<Globals> globals;  // authored; not read

  static void Reflect(pel::Fields<OneLevel>& f);
  void Start() override;
};
