#include "game/shapes/DrawLines.h"

#include "compliance/AntiAddictionSDK.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Haptics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/shapes/Line.h"

void DrawLines::Reflect(pel::Fields<DrawLines>& f) {
  f.Add("linePrefab", &DrawLines::linePrefab)
      .Add("activeShape", &DrawLines::activeShape)
      .Add("possibleColorsOfShapeList", &DrawLines::possibleColorsOfShapeList);
}

void DrawLines::Update() {
  if (!pel::Input::GetMouseButtonDown(0)) return;
  // A compliance panel over the game takes the press.
  if (!AntiAddictionSDK::GameEventEnabled()) return;
  // A press the UI took (a button, the debug button, a panel's dim layer) is not a stroke. The
  // UI sees the press first this frame: a button it hit is selected now, and anything else on a
  // canvas lies under the pointer.
  if (pel::EventSystem* events = pel::EventSystem::current();
      events && (events->currentSelectedGameObject() || events->IsPointerOverGameObject()))
    return;
  if (!linePrefab) {
    pel::Debug::LogError("[Shapes] DrawLines: the line template '" + linePrefab.path + "' is not loaded");
    return;
  }
  // The previous shape stays; it stops following the pointer because it is no longer active.
  activeShape = pel::Instantiate(linePrefab);
  // A level the player made says how much ink a stroke has.
  if (Globals* globals = Globals::Instance(); globals && globals->IsUserLevel() && activeShape)
    if (Line* line = activeShape->GetComponent<Line>()) line->drawingCounter = globals->userLevelInk;
  SetColorOfNewSHape();
  pel::Haptics::Impact(pel::HapticImpact::Light);
}

void DrawLines::SetColorOfNewSHape() {
  pel::GameObject* shape = activeShape.get();
  if (!shape) return;
  if (possibleColorsOfShapeList.empty()) {
    pel::Debug::LogWarning("[Shapes] DrawLines: the palette is empty; the shape keeps its template colour");
    return;
  }
  const int i = pel::Random::Range(0, static_cast<int>(possibleColorsOfShapeList.size()));
  const pel::Color c = possibleColorsOfShapeList[static_cast<std::size_t>(i)];
  if (auto* body = shape->GetComponent<pel::MeshRenderer>()) body->material()->color = c;
  if (auto* stroke = shape->GetComponent<pel::LineRenderer>()) {
    stroke->startColor = c;
    stroke->endColor = c;
  }
}
