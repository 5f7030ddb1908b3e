#include "game/shapes/Line.h"

#include "compliance/AntiAddictionSDK.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"
#include "game/flow/Manager.h"
#include "game/hints/HintManager.h"
#include "game/shapes/DrawLines.h"
#include "game/shapes/FillPolygon.h"
#include "game/shapes/KeepPosition.h"
#include "game/shapes/OutlineWidth.h"
#include "services/SoundManager.h"

namespace {
constexpr float kMinSampleDistance = 0.05f;  // world units between two stored points
constexpr float kInkPerPoint = 0.1f;
constexpr std::size_t kMinPoints = 6;  // fewer make no shape
constexpr float kDrawDepth = -3;       // the body's z; its dressing sits behind at 0
// An outline thinner than this everywhere reads as a stroke: its body would be a near-invisible
// sliver, light enough to slip into any gap. A plank a player means to draw is twice as thick.
constexpr float kLineWidth = 0.12f;

pel::Rigidbody2D* BodyOf(const pel::Component& c) { return c.GetComponent<pel::Rigidbody2D>(); }

void Unregister(pel::GameObject* shape) {
  if (auto* entry = Pelmora::GameEntry::Instance()) entry->RemoveLineObject(shape);
}

// A dressing copy draws only: no behaviour, no physics, no children of its own.
void StripToDrawing(pel::GameObject* copy) {
  if (auto* c = copy->GetComponent<Line>()) pel::Destroy(c);
  if (auto* c = copy->GetComponent<FillPolygon>()) pel::Destroy(c);
  if (auto* c = copy->GetComponent<pel::PolygonCollider2D>()) pel::Destroy(c);
  if (auto* c = copy->GetComponent<pel::Rigidbody2D>()) pel::Destroy(c);
  for (pel::GameObject* child : copy->transform().children()) pel::Destroy(child);
}
}  // namespace

void Line::Reflect(pel::Fields<Line>& f) {
  f.Add("lineRenderer", &Line::lineRenderer)
      .Add("edgeCol", &Line::edgeCol)
      .Add("backLayerOffset", &Line::backLayerOffset)
      .Add("shadowOffset", &Line::shadowOffset)
      .Add("appearancePrefab", &Line::appearancePrefab)
      .Add("drawingCounter", &Line::drawingCounter)
      .Add("destroyShapeParticles", &Line::destroyShapeParticles)
      .Add("spikePopParticles", &Line::spikePopParticles)
      .Add("isPlayParticle", &Line::isPlayParticle);
}

bool Line::IsFinishOrDetory() const {
  return lineState == LineState::Finish_State || lineState == LineState::Destory_State;
}

void Line::Start() {
  pel::Runtime& rt = pel::Runtime::Current();
  manager = rt.FindObjectOfType<Manager>();
  if (auto* body = BodyOf(*this)) body->SetIsKinematic(true);
  if (auto* collider = GetComponent<pel::PolygonCollider2D>()) collider->SetEnabled(false);
  drawLines = rt.FindObjectOfType<DrawLines>();

  const pel::Vec3 p = transform().position();
  transform().SetPosition({p.x, p.y, kDrawDepth});

  if (auto* entry = Pelmora::GameEntry::Instance()) {
    entry->AddLineObject(gameObject());
    // Faces made from the template later draw above every shape body.
    entry->ChangeFaceOrderLayer(appearancePrefab.root(), 1);
    entry->ChangeLineOrderLayer(gameObject(), 0);
  }
}

void Line::Update() {
  if (IsFinishOrDetory()) return;
  if (auto* body = BodyOf(*this)) isMoving = !body->isKinematic();
  if (manager && manager->gamesHasFinished) return;
  // Only the newest shape follows the pointer.
  if (!drawLines || drawLines->activeShape.get() != gameObject()) return;

  pel::EventSystem* events = pel::EventSystem::current();
  const bool uiSelected = events && events->currentSelectedGameObject();
  if (pel::Input::GetMouseButton(0) && !uiSelected) {
    if (lineState == LineState::Move_State) {
      UpdateState();
    } else {
      lineState = LineState::Move_State;
      ShowInkBar();
      UpdateState();
      HintManager::instance().ClearHintTimeHandeler();
    }
    RaycastHint();
  }

  if (!pel::Input::GetMouseButtonUp(0)) return;
  HideInkBar();
  if (lineState == LineState::Move_State) {
    HintManager& hints = HintManager::instance();
    if (hints.IsHintState()) {
      // The traced stroke only tells the hint that the outline was followed; the outline itself
      // becomes the shape.
      isPlayParticle = false;
      lineState = LineState::Destory_State;
      UpdateState();
      hints.SetState(HINTSTATE::Hint_State);
    } else {
      lineState = LineState::Finish_State;
      UpdateState();
    }
  }
  auto* body = GetComponent<pel::MeshRenderer>();
  if (body && !body->isVisible()) {
    Unregister(gameObject());
    pel::Destroy(gameObject());
  }
  // Never finished: the press drew nothing this shape could become.
  if (edgeCol && !edgeCol->enabled()) {
    Unregister(gameObject());
    pel::Destroy(gameObject());
  }
}

void Line::SetState(LineState state) {
  if (state == lineState) return;
  if (state == LineState::None && IsFinishOrDetory()) return;
  if (state == LineState::Visible_State && lineState != LineState::Hidden_State) return;
  lineState = state;
  UpdateState();
}

void Line::UpdateState() {
  switch (lineState) {
    case LineState::None: break;
    case LineState::Move_State: {
      if (isMoving || !(drawingCounter > 0)) break;
      pel::Camera* camera = pel::Camera::main();
      if (!camera) break;
      UpdateLine(camera->ScreenToWorldPoint(pel::Input::mousePosition()));
      if (auto* body = BodyOf(*this)) body->SetIsKinematic(true);
      break;
    }
    case LineState::Finish_State: {
      pel::Haptics::Impact(pel::HapticImpact::Light);
      CheckIfShapeHasLittlePointsAndRemove();
      OnInstencesPrefab();
      if (auto* body = BodyOf(*this)) body->SetIsKinematic(false);
      if (auto* fill = GetComponent<FillPolygon>()) fill->Rellenar();
      if (auto* collider = GetComponent<pel::PolygonCollider2D>()) collider->SetEnabled(true);
      finishCheckPending_ = true;
      StartRoutine(Wait1Frame());
      if (lineRenderer) lineRenderer->SetEnabled(false);
      CreateTheBackLayer();
      CreateTheShadow();
      HideInkBar();
      break;
    }
    case LineState::Destory_State:
      pel::Haptics::Impact(pel::HapticImpact::Light);
      DestroyTheShape();
      break;
    case LineState::Hidden_State: gameObject()->SetActive(false); break;
    case LineState::Visible_State: gameObject()->SetActive(true); break;
  }
}

void Line::ShowInkBar() {
  if (!manager) return;
  auto* body = GetComponent<pel::MeshRenderer>();
  manager->ShowBar(body ? body->materialColor() : pel::Color());
  manager->UpdateDrawBar(drawingCounter);  // the last stroke's level would show otherwise
  showsBar_ = true;
}

void Line::HideInkBar() {
  if (!showsBar_) return;
  showsBar_ = false;
  if (manager) manager->HideBar();
}

void Line::OnDisable() { HideInkBar(); }

void Line::UpdateLine(pel::Vec2 mousePos) {
  if (!points) {
    points.emplace();
    SetPoint(mousePos);  // the first point is free
    return;
  }
  // Measured to the last stored point, so slow strokes still advance.
  if (!points->empty() && pel::Vec2::Distance(points->back(), mousePos) > kMinSampleDistance) {
    SetPoint(mousePos);
    UpdateDrawCounter();
  }
}

void Line::SetPoint(pel::Vec2 point) {
  points->push_back(point);
  const int n = static_cast<int>(points->size());
  if (lineRenderer) {
    lineRenderer->SetPositionCount(n);
    lineRenderer->SetPosition(n - 1, {point.x, point.y, 0});
  }
  if (n >= 2 && edgeCol) {
    edgeCol->SetPathCount(1);
    edgeCol->SetPath(0, *points);
  }
}

void Line::UpdateDrawCounter() {
  Globals* globals = Globals::Instance();
  const bool hadInk = drawingCounter > 0;
  if (!(globals && globals->IsInfinityInk)) drawingCounter = drawingCounter - kInkPerPoint;
  if (!manager) return;
  manager->UpdateDrawBar(drawingCounter);
  // The stroke stops growing from here on: say why, once.
  if (hadInk && !(drawingCounter > 0)) manager->ShowANotificationMessage(manager->outOfInkPhrase);
}

void Line::CheckIfShapeHasLittlePointsAndRemove() {
  if (points && points->size() >= kMinPoints) {
    // A stroke, straight or wobbling by a pixel, encloses next to nothing: it goes like a short
    // one, with a word on why.
    if (!Pelmora::IsThinnerThan(*points, kLineWidth)) return;
    if (manager) manager->ShowANotificationMessage(manager->flatLinePhrase);
    pel::Destroy(gameObject());
    return;
  }
  // A stroke that moved tells the player why it went; a mere tap (to remove a shape, or on
  // nothing) stays quiet.
  if (points && points->size() >= 2 && manager) manager->ShowANotificationMessage(manager->tooShortPhrase);
  // Destroyed at the end of the frame; the rest of the finish still runs and goes with it.
  pel::Destroy(gameObject());
}

void Line::RaycastHint() {
  if (!HintManager::instance().IsHintState()) return;
  pel::Camera* camera = pel::Camera::main();
  if (!camera) return;
  const pel::Vec2 at = camera->ScreenToWorldPoint(pel::Input::mousePosition());
  // The outline usually lies on the level's ground or props, whose colliders may come first at
  // the same point: any hint collider there keeps the stroke.
  for (pel::Collider2D* hit : pel::Physics2D::OverlapPointAll(at))
    if (hit->gameObject() && hit->gameObject()->CompareTag(HintManager::_hintTag)) return;
  // Off the outline: the stroke goes without the burst, and the player is told why.
  isPlayParticle = false;
  if (lineState != LineState::Destory_State) {
    lineState = LineState::Destory_State;
    UpdateState();
    if (manager) manager->ShowANotificationMessage(manager->offTheDotsPhrase);
  }
}

void Line::DestroyTheShape(bool bySpike) {
  HideInkBar();
  pel::Haptics::Impact(pel::HapticImpact::Medium);
  if (isPlayParticle) {
    // An unfinished stroke has no body to burst from.
    if (edgeCol && !edgeCol->enabled()) return;
    // A spike's pop is sharper and brighter than a tap's sparkles, with a flash where the
    // shape was: the player sees at once what took it.
    const pel::Prefab& effect = bySpike && spikePopParticles ? spikePopParticles : destroyShapeParticles;
    if (effect) {
      if (pel::GameObject* burst = pel::Instantiate(effect)) {
        auto* body = GetComponent<pel::MeshRenderer>();
        if (auto* particles = burst->GetComponent<pel::ParticleSystem>()) particles->SetEmissionShape(body);
        if (bySpike)
          if (const auto b = body ? body->bounds() : std::nullopt)
            burst->transform().SetPosition({b->x + b->width * 0.5f, b->y + b->height * 0.5f, 0});
      }
    }
  }
  gameObject()->SetActive(false);
  Unregister(gameObject());
  SoundManager::instance().PlaySound(SoundType::SOUND_Death, 1, false);
}

void Line::AssignAppearance() { OnInstencesPrefab(); }

void Line::OnInstencesPrefab() {
  // The wait is hosted by the play-scene manager, not the shape: the shape's own routines stop
  // while it is hidden, and a shape hidden before its face arrives must still get it.
  if (manager) {
    manager->StartRoutine(InstencesPrefabTask());
  } else {
    StartRoutine(InstencesPrefabTask());
  }
}

pel::Routine Line::InstencesPrefabTask() {
  // The face comes on a later frame than the finish. A shape destroyed meanwhile is silently
  // left without one; only the handle is used after the wait.
  const pel::Handle<Line> self(this);
  co_await pel::RunOnWorker([] {});
  if (Line* line = self.get(); line && line->appearancePrefab)
    pel::Instantiate(line->appearancePrefab, &line->transform());
}

pel::Routine Line::Wait1Frame() {
  // The physics step of the next frame reports what the now solid shape overlaps.
  co_await pel::NextFrame{};
  finishCheckPending_ = false;
  if (isCollidingWithSomething) {
    DestroyTheShape();
    if (manager) manager->ShowANotificationMessage(notificationMessage);
  } else {
    SoundManager::instance().PlaySound(SoundType::SOUND_Create, 1, false);
  }
}

void Line::OnCollisionEnter2D(const pel::Collision2D& collision) {
  pel::GameObject* other = collision.gameObject;
  if (!other) return;
  const bool spike = other->CompareTag("spike");
  if (spike || other->CompareTag("obstaculo")) {
    isCollidingWithSomething = true;
    if (manager) notificationMessage = manager->cantCollidePhrase;
  }
  if (spike && gameObject()->activeSelf()) {
    // Destroying stops the check after finishing, so a shape finished on a spike is told of
    // here, once.
    const bool rejectedAtFinish = finishCheckPending_;
    finishCheckPending_ = false;
    DestroyTheShape(true);
    if (rejectedAtFinish && manager) manager->ShowANotificationMessage(notificationMessage);
  }
}

void Line::OnTriggerEnter2D(pel::Collider2D* other) {
  if (other && other->CompareTag("redzone")) {
    isCollidingWithSomething = true;
    if (manager) notificationMessage = manager->redZonePhrase;
  }
}

void Line::OnPointerDown() {
  if (manager && manager->gamesHasFinished) return;
  if (!AntiAddictionSDK::GameEventEnabled()) return;
  DestroyTheShape();
}

void Line::CreateTheBackLayer() {
  pel::GameObject* copy = pel::Instantiate(*gameObject(), &transform());
  if (!copy) return;
  if (auto* body = copy->GetComponent<pel::MeshRenderer>()) {
    float h = 0, s = 0, v = 0;
    pel::Color::RGBToHSV(body->material()->color, h, s, v);
    pel::Color darker = pel::Color::HSVToRGB(h, s, v - 0.1f);
    darker.a = 1;
    body->material()->color = darker;
  }
  copy->transform().SetLocalPosition(backLayerOffset);
  StripToDrawing(copy);
  copy->AddComponent<KeepPosition>();
}

void Line::CreateTheShadow() {
  pel::GameObject* copy = pel::Instantiate(*gameObject(), &transform());
  if (!copy) return;
  StripToDrawing(copy);  // also drops the copied back layer
  if (auto* body = copy->GetComponent<pel::MeshRenderer>()) body->material()->color = pel::Color(0, 0, 0, 0.12f);
  copy->transform().SetLocalPosition(shadowOffset);
  copy->AddComponent<KeepPosition>();
}
