#pragma once
// The player's drawing: one scene object made from the line template ("Prefabs/Line"). While the
// pointer is held it samples the pointer into an outline (world units, drawing order), shows it
// as a stroke, keeps its polygon collider on the outline and spends ink. On release it becomes a
// filled, dressed dynamic body with a face. The object stays at x = 0, y = 0, unrotated and
// unscaled while drawn, because the outline's world points are used as local coordinates.
//
// Rejected when it has 5 points or fewer, when no part of it is 0.12 units thick (a stroke, however
// it wobbles), when it overlaps an "obstaculo" or "spike" body or
// lies in a "redzone" one frame after it is finished; destroyed when it touches a spike or
// when the player taps it.
//
// The template's body mesh is a transparent, zero-area placeholder spanning the world: the body
// must count as visible to the camera while the stroke is drawn, because a release removes a
// shape whose body was not visible in the last rendered frame. The fill replaces it.
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/ui/LocalizationPhrase.h"
#include "game/shapes/LineState.h"

namespace pel {
class LineRenderer;
class PolygonCollider2D;
}  // namespace pel
class Manager;
class DrawLines;

class Line : public pel::Component {
 public:
  pel::Handle<Manager> manager;                  // looked up at start
  pel::Handle<pel::LineRenderer> lineRenderer;   // authored: the stroke
  pel::Handle<pel::PolygonCollider2D> edgeCol;   // authored: the shape's own collider
  std::optional<std::vector<pel::Vec2>> points;  // absent until the first sample
  bool isMoving = false;                         // the body is not kinematic
  pel::Handle<DrawLines> drawLines;              // looked up at start
  pel::Vec3 backLayerOffset;                     // authored
  pel::Vec3 shadowOffset;                        // authored
  bool isCollidingWithSomething = false;
  pel::Prefab appearancePrefab;                 // authored: the face template
  float drawingCounter = 10;                    // ink left, 0.1 per point
  pel::Prefab destroyShapeParticles;            // authored: the burst
  pel::Prefab spikePopParticles;                // authored: the sharper pop of a spike death
  pel::LocalizationPhrase notificationMessage;  // shown if rejected after finishing
  LineState lineState = LineState::None;
  bool isPlayParticle = true;

  static void Reflect(pel::Fields<Line>& f);

  // A state from outside (the registry's broadcast). Ignored when it equals the current one,
  // when it is None on a finished or destroyed shape, and when it is Visible_State on a shape
  // that is not hidden.
  void SetState(LineState state);
  // lineState is Finish_State or Destory_State.
  bool IsFinishOrDetory() const;
  // Adds a pointer sample in world units, when it is more than 0.05 from the last point.
  void UpdateLine(pel::Vec2 mousePos);
  // Starts the face creation (as the finish does).
  void AssignAppearance();

  // The dressing copies, made by the finish in this order; public for the dressing's own use.
  void CreateTheBackLayer();
  void CreateTheShadow();

  void Start() override;
  void Update() override;
  void OnPointerDown() override;
  void OnDisable() override;
  void OnCollisionEnter2D(const pel::Collision2D& collision) override;
  void OnTriggerEnter2D(pel::Collider2D* other) override;

 private:
  // True from the finish until the check one frame later: a spike met then rejects the shape
  // with its message, which the check can no longer show once the shape is gone.
  bool finishCheckPending_ = false;
  // This shape shows the ink bar: from its stroke's first frame until the stroke ends in any way
  // (finished, dropped, destroyed, removed at release).
  bool showsBar_ = false;
  void ShowInkBar();
  void HideInkBar();
  void UpdateState();
  void SetPoint(pel::Vec2 point);
  void UpdateDrawCounter();
  void CheckIfShapeHasLittlePointsAndRemove();
  // The burst and sound of a removed shape; a spike (bySpike) makes the sharper pop.
  void DestroyTheShape(bool bySpike = false);
  void RaycastHint();
  void OnInstencesPrefab();
  pel::Routine InstencesPrefabTask();
  pel::Routine Wait1Frame();
};
