#pragma once
// The game's long-lived helper on the SDK's persistent object: delayed calls that survive scene
// loads, the registry of drawn shapes (kept across levels; entries whose object was destroyed
// stay and are skipped by every reader), the shape-state broadcast and the sorting order of a
// shape's renderers. Created by the first Init; lives to the end of the run. Main thread only.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/flow/PanelType.h"
#include "game/shapes/LineState.h"

namespace Pelmora {

class GameEntry : public pel::Component {
 public:
  // The one instance; null before Init.
  static GameEntry* Instance();

  // Registry of drawn-shape objects in registration order.
  std::vector<pel::Handle<pel::GameObject>> linesObjects;

  // Start-up of the game's services; repeated calls do nothing while the instance lives.
  static void Init();
  // Calls callback (when set) once after time game seconds, or on the next frame when
  // time <= 0. Runs on the persistent instance, so a scene load does not cancel it; needs Init.
  static void Delay(float time, std::function<void()> callback);

  // Hook for a panel's opening effect; panels open without one.
  void PanelEffect(pel::GameObject* panel, PanelType type);
  // Hands state to every shape registered when the call begins, exactly once each, also when
  // receiving it takes the shape out of the registry.
  void SetLineState(LineState state);
  // Appends lineItem unless it is registered already.
  void AddLineObject(pel::GameObject* lineItem);
  // Removes lineItem's entry if there is one.
  void RemoveLineObject(pel::GameObject* lineItem);
  void ClearLines();
  // Sorting order of the sprite renderers on faceObj and its active descendants.
  void ChangeFaceOrderLayer(pel::GameObject* faceObj, int layer);
  // Sorting order of the mesh renderers on lineObj and its active descendants.
  void ChangeLineOrderLayer(pel::GameObject* lineObj, int layer);

  void OnDestroy() override;

 private:
  pel::Routine OnDelayCall(float time, std::function<void()> callback);
  static inline pel::Handle<GameEntry> instance;
};

}  // namespace Pelmora
