/*
 * Ties component classes of the flow, hints and shapes code to the names the registry knows them
 * by. One call passes the registry first to the hints module and then through the list here, flow
 * classes before shapes classes. Nothing is kept here between calls; the results go into the
 * registry passed in.
 */
#include "game/flow/RegisterGameTypes.h"

#include "engine/core/ComponentRegistry.h"
// Complete types for the copies of the handles BlockItem holds.
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "game/flow/AccessPanel.h"
#include "game/flow/Autoplay.h"
#include "game/flow/CameraFit.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/FitBoxToMesh.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/flow/OneWorld.h"
#include "game/flow/PageNotice.h"
#include "game/flow/StoreNotice.h"
#include "game/hints/RegisterGameHintsTypes.h"
#include "game/shapes/Appearance.h"
#include "game/shapes/BlockItem.h"
#include "game/shapes/CameraSize.h"
#include "game/shapes/CreateShadow.h"
#include "game/shapes/DrawLines.h"
#include "game/shapes/FillPolygon.h"
#include "game/shapes/KeepPosition.h"
#include "game/shapes/Line.h"
#include "game/shapes/OnlickLine.h"

void RegisterGameTypes(pel::ComponentRegistry& registry) {
  // The types of the modules below first.
  RegisterGameHintsTypes(registry);
  registry.Register<AccessPanel>("AccessPanel");
  registry.Register<Autoplay>("Autoplay");
  registry.Register<CameraFit>("CameraFit");
  registry.Register<FinishTrigger>("FinishTrigger");
  registry.Register<FitBoxToMesh>("FitBoxToMesh");
  // The name is a plain string, separate from the class: this one leaves out the Pelmora
  // namespace, as BlockItem's does below.
  registry.Register<Pelmora::GameEntry>("GameEntry");
  registry.Register<Globals>("Globals");
  registry.Register<Manager>("Manager");
  registry.Register<OneWorld>("OneWorld");
  // Only the two kinds of notice are listed: their shared base, ScreenNotice, gets no entry here,
  // so a new kind needs its own line.
  registry.Register<StoreNotice>("StoreNotice");
  registry.Register<PageNotice>("PageNotice");
  registry.Register<Appearance>("Appearance");
  registry.Register<Pelmora::BlockItem>("BlockItem");
  registry.Register<CameraSize>("CameraSize");
  registry.Register<CreateShadow>("CreateShadow");
  registry.Register<DrawLines>("DrawLines");
  registry.Register<FillPolygon>("FillPolygon");
  registry.Register<KeepPosition>("KeepPosition");
  registry.Register<Line>("Line");
  registry.Register<OnlickLine>("OnlickLine");
}
