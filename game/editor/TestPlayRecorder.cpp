/*
 * Turns the pointer's frames during a test-play into solution steps. A press opens a stroke,
 * samples taken while it is held extend it, and its release closes it as a tap or a drawn outline,
 * with a wait step put before it when the pause was long enough. Once the manager reports the win,
 * the collected steps go into the session's document and recording stops for good.
 */
#include "game/editor/TestPlayRecorder.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/editor/EditorSession.h"
#include "game/flow/Manager.h"

namespace {
// Sums the path's length, not the distance between its ends: 0.1 out and 0.1 back gives 0.2, which
// is a stroke and not a tap.
float Travel(const std::vector<LevelPoint>& pts) {
  float d = 0;
  for (std::size_t i = 1; i < pts.size(); ++i) d += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  return d;
}
// To the hundredth of a unit: what a finger can tell apart, and short in the file.
float Round(float v, float step) { return std::round(v / step) * step; }
}  // namespace

void TestPlayRecorder::Update() {
  if (finished_) return;
  Manager* manager = Manager::Instance();
  // Checked before the pointer is read, so a stroke still being drawn when the level is won is not
  // part of the solution.
  if (manager && manager->gamesHasFinished) {
    finished_ = true;
    EditorSession& session = EditorSession::Current();
    // The comparison covers a play identical to the stored solution: it counts as recorded even if
    // SetSolution returns false.
    session.solutionRecorded = session.document.SetSolution(steps_) || session.document.level().solution == steps_;
    return;
  }
  pel::Camera* camera = pel::Camera::main();
  if (!camera) return;
  const pel::PointerState& pointer = pel::Input::pointer();
  const pel::Vec2 w = camera->ScreenToWorldPoint(pointer.position);
  const LevelPoint here{Round(w.x, 0.01f), Round(w.y, 0.01f)};
  const double now = pel::Time::timeAsDouble();
  if (pointer.downThisFrame) {
    // A press the UI took (retry, the back button) is no part of the play.
    pel::EventSystem* events = pel::EventSystem::current();
    if (events && (events->currentSelectedGameObject() || events->IsPointerOverGameObject())) return;
    pressing_ = true;
    stroke_ = {here};
    // The limit of 99 keeps room for the stroke or tap that this wait precedes, so the list ends
    // at 100 steps at most and never on a wait. A pause of 1.23 s is stored as 1.25.
    if (lastActionEnd_ >= 0 && now - lastActionEnd_ >= kMinWait && steps_.size() < 99) {
      SolutionStep wait;
      wait.kind = SolutionStep::Kind::Wait;
      wait.seconds = Round(static_cast<float>(now - lastActionEnd_), 0.05f);
      steps_.push_back(wait);
    }
  }
  if (!pressing_) return;
  if (pointer.held || pointer.upThisFrame) {
    const LevelPoint& last = stroke_.back();
    // The distance is taken from the last point kept, not from the last frame, so a slow movement
    // still adds up to a new point.
    if (std::hypot(here.x - last.x, here.y - last.y) >= kMinSample && stroke_.size() < 1000) stroke_.push_back(here);
  }
  // A pointer no longer held also closes the stroke, even if no release was seen in this frame.
  if (pointer.upThisFrame || !pointer.held) {
    pressing_ = false;
    lastActionEnd_ = now;
    if (steps_.size() >= 100) return;
    SolutionStep step;
    if (Travel(stroke_) < kTapTravel) {
      step.kind = SolutionStep::Kind::Tap;
      step.at = stroke_.front();
    } else {
      step.kind = SolutionStep::Kind::Draw;
      step.outline = stroke_;
    }
    steps_.push_back(std::move(step));
  }
}
