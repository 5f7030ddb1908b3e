/*
 * Plays the game through its own input: solutions are read from the hint templates and an optional
 * JSON resource, turned into steps, and replayed as pointer events in levels and path presses on
 * buttons. Start launches coroutines that run side by side. Play walks the levels, while CloseAds
 * and PassPanels keep polling for things that cover the screen and FromMenu gets the first level
 * started. They share little: current_ is the Manager handle whose emptying tells Play that a
 * scene has gone, and finished_ is set at either end, success or Fail.
 */
#include "game/flow/Autoplay.h"

#include <string>

#include <nlohmann/json.hpp>

#include "compliance/AntiAddictionAgent.h"
#include "compliance/AntiAddictionSDK.h"
#include "compliance/AntiAddictionTipPanel.h"
#include "compliance/AntiMessageTipPanel.h"
#include "compliance/AntiNetworkPanel.h"
#include "compliance/AntiRegisterPanel.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/flow/Globals.h"
#include "game/flow/LaunchRequest.h"
#include "game/flow/Manager.h"
#include "game/hints/StageHint.h"
#include "services/PelmoraSetting.h"

namespace {

// A level's objects settle (loose bodies fall onto their ledges) before the first outline.
constexpr double kSettleSeconds = 0.6;
// A finished shape falls and comes to rest before the next outline is drawn.
constexpr double kBetweenOutlinesSeconds = 1.2;
// The level-complete panel is shown a moment before Next is tapped.
constexpr double kBeforeNextSeconds = 1.0;
// A removed shape's body leaves the world before the next step.
constexpr double kAfterTapSeconds = 0.2;

// Solutions are kept in world units but the pointer works in screen units. Play converts at each
// sample, so a camera that changes during a stroke is followed. Without a main camera the point
// passes through unchanged.
pel::Vec2 ToScreen(pel::Vec2 world) {
  pel::Camera* camera = pel::Camera::main();
  return camera ? camera->WorldToScreenPoint(world) : world;
}

}  // namespace

// A level without a config gives an empty list. A path that yields no outline is skipped rather
// than kept as a gap, so later outlines move down: if the second of three has no line, the third
// becomes index 1.
std::vector<std::vector<pel::Vec2>> Autoplay::SolutionOutlines(int levelIndex) {
  std::vector<std::vector<pel::Vec2>> outlines;
  auto& table = Pelmora::PelmoraSetting::instance().StageHint;
  // table is a reference into the shared setting, so a load done here is kept for later callers.
  // GameEntry::Init fills the same slot.
  if (!table) table = StageHint::Load();
  // The key is the 0-based index as text: the level logged as 1 is looked up as "0".
  const StageHintConfig* config = table->GetConfig(std::to_string(levelIndex));
  if (!config) return outlines;
  for (const std::string& path : config->prefabPathList) {
    auto tpl = pel::Template::Load(path);
    pel::GameObject* root = tpl ? tpl->root() : nullptr;
    auto* line = root ? root->GetComponentInChildren<pel::LineRenderer>(true) : nullptr;
    if (!line) {
      pel::Debug::LogError("[Autoplay] hint template " + path + " has no outline (a LineRenderer)");
      continue;
    }
    std::vector<pel::Vec2> points;
    const pel::Transform& t = line->gameObject()->transform();
    for (const pel::Vec3& p : line->positions())
      points.push_back(line->useWorldSpace ? p.xy() : t.TransformPoint(p.xy()));
    // Dropping empty outlines is what lets Play take front() and back() without a check.
    if (!points.empty()) outlines.push_back(std::move(points));
  }
  return outlines;
}

// Steps come from the JSON entry if it is wholly valid, otherwise from the fallback of drawing
// each outline in order. The outline count is taken from SolutionOutlines, so a Draw index
// returned here fits the list Play fetches for the same level.
std::vector<Autoplay::Step> Autoplay::SolutionSteps(int levelIndex) {
  std::vector<Step> steps;
  const int outlineCount = static_cast<int>(SolutionOutlines(levelIndex).size());
  // Clears first, because a bad step may be found after good ones were already added. With two
  // outlines the result is Draw 0, Draw 1.
  auto everyOutline = [&] {
    steps.clear();
    for (int i = 0; i < outlineCount; ++i) steps.push_back(Step{Step::Kind::Draw, i, {}, 0});
    return steps;
  };
  auto text = pel::Runtime::Current().resources().ReadText("Levels/Solutions", ".json");
  if (!text) return everyOutline();
  // With exceptions turned off, malformed text gives a discarded value that is not an object, so
  // it ends in the fallback without a log line.
  const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  // The file counts levels from 1: levelIndex 4 matches "level": 5. The search does not stop at a
  // match, so of duplicate entries the last one counts.
  const nlohmann::json* entry = nullptr;
  if (doc.is_object() && doc.contains("levels") && doc["levels"].is_array())
    for (const auto& level : doc["levels"])
      if (level.is_object() && level.value("level", 0) == levelIndex + 1) entry = &level;
  if (!entry || !entry->contains("steps") || !(*entry)["steps"].is_array()) return everyOutline();
  // One bad step rejects the whole entry, since playing half a solution would leave the level in a
  // state nobody planned.
  auto bad = [&](const std::string& why) {
    pel::Debug::LogError("[Autoplay] Levels/Solutions.json, level " + std::to_string(levelIndex + 1) + ": " + why);
    return everyOutline();
  };
  for (const auto& s : (*entry)["steps"]) {
    if (!s.is_object()) return bad("a step is not an object");
    // The keys are tried in the order draw, tap, wait; a step holding several is taken as the
    // first of these.
    if (auto it = s.find("draw"); it != s.end()) {
      // With three outlines, 1 to 3 are accepted and stored as 0 to 2. A number written as 1.0 is
      // not an integer to the parser and is refused.
      if (!it->is_number_integer() || it->get<int>() < 1 || it->get<int>() > outlineCount)
        return bad("\"draw\" must name one of the " + std::to_string(outlineCount) + " outlines, counted from 1");
      steps.push_back(Step{Step::Kind::Draw, it->get<int>() - 1, {}, 0});
    } else if (auto tap = s.find("tap"); tap != s.end()) {
      if (!tap->is_array() || tap->size() != 2 || !(*tap)[0].is_number() || !(*tap)[1].is_number())
        return bad("\"tap\" must be [x, y]");
      steps.push_back(Step{Step::Kind::Tap, 0, {(*tap)[0].get<float>(), (*tap)[1].get<float>()}, 0});
    } else if (auto wait = s.find("wait"); wait != s.end()) {
      if (!wait->is_number() || wait->get<double>() < 0) return bad("\"wait\" must be seconds, 0 or more");
      steps.push_back(Step{Step::Kind::Wait, 0, {}, wait->get<double>()});
    } else {
      return bad("a step must be \"draw\", \"tap\" or \"wait\"");
    }
  }
  // An empty "steps" array returns no steps, not the fallback; Play then just waits for the level
  // to finish.
  return steps;
}

void Autoplay::Start() {
  pel::Debug::Log("[Autoplay] playing every level by itself");
  StartRoutine(Play());
  StartRoutine(CloseAds());
  StartRoutine(PassPanels());
  // With a level asked for, no menu press is needed: Play picks up the Manager once it exists.
  if (LaunchRequest::Current().level <= 0) StartRoutine(FromMenu());
}

namespace {

// No compliance panel is over the game.
bool ComplianceClear() {
  // Disabled game events count as not clear, which holds Play and FromMenu back. A missing agent
  // or network panel counts as closed.
  if (!AntiAddictionSDK::GameEventEnabled()) return false;
  AntiAddictionAgent* agent = AntiAddictionSDK::Instance().agent.get();
  AntiNetworkPanel* network = agent ? agent->networkPanel() : nullptr;
  return !network || !network->isOpen();
}

// Logs only a press that was accepted and reports a refused one by returning false. PassPanels
// ignores the result because it looks again a second later; FromMenu treats it as failure.
bool Tap(const std::string& path, const std::string& what) {
  pel::EventSystem* events = pel::EventSystem::current();
  if (!events || !events->PressPath(path)) return false;
  pel::Debug::Log("[Autoplay] " + what);
  return true;
}

}  // namespace

// Presses at most one button per pass, then waits again, so stacked panels are taken down one by
// one. The loop has no end of its own, as a panel may open during a later level.
pel::Routine Autoplay::PassPanels() {
  // A player reads a panel a moment before pressing its button.
  constexpr double kReadSeconds = 1.0;
  for (;;) {
    co_await pel::WaitSeconds(kReadSeconds);
    pel::GameObject* privacy = pel::Runtime::Current().FindByPath(privacyContinuePath);
    if (privacy && privacy->activeInHierarchy()) {
      Tap(privacyContinuePath, "accepted the privacy terms");
      continue;
    }
    AntiAddictionAgent* agent = AntiAddictionSDK::Instance().agent.get();
    if (!agent) continue;
    // The button paths start at the agent's own object, so its current name is read instead of a
    // fixed one.
    const std::string root = agent->gameObject()->name();
    // The topmost panel first: a message may stand over the compliance tip.
    if (AntiMessageTipPanel* m = agent->messageTipPanel(); m && m->isOpen())
      Tap(root + "/AntiMessageTipPanel/Card/Accept",
          "accepted the message \"" + (m->titleTxt ? m->titleTxt->text : "") + "\"");
    else if (AntiAddictionTipPanel* t = agent->tipPanel(); t && t->isOpen())
      Tap(root + "/AntiAddictionTipPanel/Card/Accept", "accepted the compliance tip");
    else if (AntiRegisterPanel* p = agent->registerPanel(); p && p->isOpen())
      Tap(root + "/AntiRegisterPanel/Card/Close", "closed the real-name registration page");
  }
}

pel::Routine Autoplay::FromMenu() {
  co_await pel::WaitUntil([] { return AntiAddictionSDK::Instance().LoginFinished() && ComplianceClear(); });
  co_await pel::WaitSeconds(0.5);
  if (!Tap(playButtonPath, "pressed Play")) {
    pel::Debug::LogError("[Autoplay] could not tap " + playButtonPath);
    Fail();
  }
}

pel::Routine Autoplay::CloseAds() {
  for (;;) {
    co_await pel::WaitUntil([this] {
      pel::GameObject* close = pel::Runtime::Current().FindByPath(adCloseButtonPath);
      return close && close->activeInHierarchy();
    });
    pel::EventSystem* events = pel::EventSystem::current();
    if (events && events->PressPath(adCloseButtonPath)) pel::Debug::Log("[Autoplay] closed an ad");
    // The tap lands in the next frame.
    co_await pel::NextFrame{};
    // The second frame gives the pressed button time to take effect before the search resumes, so
    // that one ad is less likely to be pressed twice.
    co_await pel::NextFrame{};
  }
}

// One turn of the loop is one level: wait for its Manager, replay the steps, wait for the outcome,
// record it, press Next, and wait for that Manager to go. Without the last wait the next turn
// could pick up the same finished level again.
pel::Routine Autoplay::Play() {
  for (;;) {
    // A play scene's Manager that has made its level.
    co_await pel::WaitUntil([] {
      Manager* m = Manager::Instance();
      return m && m->globals;
    });
    current_ = Manager::Instance();
    // A reference to the member, not a copy, so checks after a co_await see the handle as it is
    // then.
    pel::Handle<Manager>& manager = current_;
    LevelRun run;
    run.levelIndex = manager->levelCounter;
    // Taken before settling, so settling, panel waits and steps all count towards run.seconds and
    // the time limit.
    const double started = pel::Time::timeAsDouble();
    pel::Debug::Log("[Autoplay] level " + std::to_string(run.levelIndex + 1));

    co_await pel::WaitSeconds(kSettleSeconds);
    const auto outlines = SolutionOutlines(run.levelIndex);
    if (outlines.empty())
      pel::Debug::LogError("[Autoplay] level " + std::to_string(run.levelIndex + 1) + " has no solution outlines");
    const auto steps = SolutionSteps(run.levelIndex);
    for (const Step& step : steps) {
      // A compliance panel over the level (a kick-off message, the login) takes the input.
      co_await pel::WaitUntil([] { return ComplianceClear(); });
      // The scene may have gone or the level finished during the waits; the remaining steps are
      // then dropped.
      if (!manager || manager->gamesHasFinished) break;
      if (step.kind == Step::Kind::Wait) {
        co_await pel::WaitSeconds(step.seconds);
      } else if (step.kind == Step::Kind::Tap) {
        pel::Input::Press(ToScreen(step.point));
        // Press and release go into separate frames so that the press can be seen as held before
        // it ends.
        co_await pel::NextFrame{};
        pel::Input::Release(ToScreen(step.point));
        co_await pel::WaitSeconds(kAfterTapSeconds);
      } else {
        const auto& outline = outlines[static_cast<std::size_t>(step.outline)];
        // A finger: down on the first point, one sample per frame, up on the last.
        pel::Input::Press(ToScreen(outline.front()));
        co_await pel::NextFrame{};
        // Point 0 was the press, so samples start at 1: a 40-point outline is held for 40 frames.
        // Nothing breaks out of this loop, so a stroke still gets its release when the level
        // finishes midway.
        for (std::size_t i = 1; i < outline.size(); ++i) {
          pel::Input::Move(ToScreen(outline[i]));
          co_await pel::NextFrame{};
        }
        pel::Input::Release(ToScreen(outline.back()));
        co_await pel::WaitSeconds(kBetweenOutlinesSeconds);
      }
    }

    // Predicates capture only this and plain numbers: the compiler's handling of captured
    // objects in a co_await operand is not to be trusted.
    co_await pel::WaitUntil([this, started] {
      // The limit is tested only after the steps have been played. If they took 32 s against a
      // limit of 30, this wait ends at once, and a level that did finish still counts as
      // completed.
      return !current_ || current_->gamesHasFinished || pel::Time::timeAsDouble() - started > levelTimeLimit;
    });
    run.completed = manager && manager->gamesHasFinished;
    run.seconds = pel::Time::timeAsDouble() - started;
    // Recorded before the outcome is acted on, so runs() also holds the level that failed.
    runs_.push_back(run);
    if (!run.completed) {
      pel::Debug::LogError("[Autoplay] level " + std::to_string(run.levelIndex + 1) + " was not completed within " +
                           std::to_string(static_cast<int>(levelTimeLimit)) + " s");
      Fail();
      co_return;
    }
    pel::Debug::Log("[Autoplay] level " + std::to_string(run.levelIndex + 1) + " completed after " +
                    std::to_string(run.seconds) + " s");

    co_await pel::WaitSeconds(kBeforeNextSeconds);
    Globals* globals = Globals::Instance();
    // Worked out before Next is pressed, while the level is still current. With 10 levels, index 9
    // gives 10 >= 10 and is the last; a missing Globals also ends the run here.
    const bool last = !globals || run.levelIndex + 1 >= static_cast<int>(globals->levelsList.size());
    pel::EventSystem* events = pel::EventSystem::current();
    if (!events || !events->PressPath(nextButtonPath)) {
      pel::Debug::LogError("[Autoplay] could not tap " + nextButtonPath);
      Fail();
      co_return;
    }
    if (last) {
      pel::Debug::Log("[Autoplay] every level completed");
      // Next shows the world-complete moment first; the run is over once the menu is back.
      co_await pel::WaitUntil([this] { return !current_; });
      finished_ = true;
      // A headless run has nothing more to show: it ends once the menu is back.
      if (pel::Runtime::Current().options().headless) {
        co_await pel::NextFrame{};
        pel::Runtime::Current().RequestQuit();
      }
      co_return;
    }
    // The next level's play scene replaces this one.
    co_await pel::WaitUntil([this] { return !current_; });
  }
}

// Marks the demo as over but stops no coroutine, so Play returns by itself after calling it.
// finished() alone does not tell success from failure, and a run with a window stays open.
void Autoplay::Fail() {
  finished_ = true;
  if (pel::Runtime::Current().options().headless) pel::Runtime::Current().RequestQuit(true);
}
