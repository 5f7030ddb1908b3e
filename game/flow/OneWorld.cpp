#include "game/flow/OneWorld.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

void OneWorld::Reflect(pel::Fields<OneWorld>& f) {
  f.Add("bgTopColor", &OneWorld::bgTopColor)
      .Add("bgBottomColor", &OneWorld::bgBottomColor)
      .Add("bgGradientMat", &OneWorld::bgGradientMat);
}

// Also on creation: the play scene makes the world during its first update, and the frame it
// is drawn in comes before any Start of it. The colours are set once.
void OneWorld::Awake() { Start(); }

void OneWorld::Start() {
  if (applied_) return;
  applied_ = true;
  if (!bgGradientMat) return;
  // The material is shared: every background that uses it takes these colours.
  bgGradientMat->SetColor("_ColorHigh", bgTopColor);
  bgGradientMat->SetColor("_ColorLow", bgBottomColor);
}
