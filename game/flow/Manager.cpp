/*
 * Runs one play scene. Start builds the level chosen in Globals, collects its finish zones and
 * adds the world background; after that buttons, keys and hint calls arrive at the public methods
 * until a scene load ends it. LevelComplete does its work once, behind gamesHasFinished, then
 * GoToNextLevel moves on, by way of the world-complete panel when a world ends. Globals outlives
 * the scene and carries the level index or the user level to the next Manager, so a way out has to
 * set it before the new scene starts.
 */
#include "game/flow/Manager.h"

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Runtime.h"
#include "engine/core/Screen.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Url.h"
#include "engine/ui/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/flow/AccessPanel.h"
#include "game/flow/AccessSettings.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/GameEntry.h"
#include "game/flow/Globals.h"
#include "game/flow/LevelStart.h"
#include "game/hints/HintManager.h"
#include "game/shapes/Line.h"
#include "monetization/AdsManager.h"
#include "monetization/Vendor.h"
#include "services/SoundManager.h"
#include "services/TimeManager.h"

namespace {

// Build settings of the play scene that are not authored on the Manager object.
struct PlaySceneSettings {
  std::string ratingUrl;
  static void Reflect(pel::Fields<PlaySceneSettings>& f) { f.Add("ratingUrl", &PlaySceneSettings::ratingUrl); }
};

// An unassigned or already destroyed object is passed over, so callers can switch optional panels
// without a check of their own.
void SetActive(const pel::Handle<pel::GameObject>& object, bool active) {
  if (pel::GameObject* o = object.get()) o->SetActive(active);
}

void StartStageClock() {
  if (TimeManager* tm = TimeManager::instance()) tm->StartStageTime();
}

// Analytics events of the play scene carry the level number the player sees.
void TraceStage(TraceEvent event, int levelIndex) {
  Vendor::TraceEvent(event, {{"stageid", std::to_string(levelIndex + 1)}});
}

}  // namespace

Manager* Manager::Instance() { return instance.get(); }

void Manager::Reflect(pel::Fields<Manager>& f) {
  f.Add("notificationText", &Manager::notificationText)
      .Add("barGroup", &Manager::barGroup)
      .Add("barFill", &Manager::barFill)
      .Add("afterGameUI", &Manager::afterGameUI)
      .Add("winDim", &Manager::winDim)
      .Add("cardShield", &Manager::cardShield)
      .Add("cardShieldSeconds", &Manager::cardShieldSeconds)
      .Add("celebrationParticlesPrefab", &Manager::celebrationParticlesPrefab)
      .Add("worldList", &Manager::worldList)
      .Add("levelNumberToken", &Manager::levelNumberToken)
      .Add("cantCollidePhrase", &Manager::cantCollidePhrase)
      .Add("redZonePhrase", &Manager::redZonePhrase)
      .Add("tooShortPhrase", &Manager::tooShortPhrase)
      .Add("outOfInkPhrase", &Manager::outOfInkPhrase)
      .Add("flatLinePhrase", &Manager::flatLinePhrase)
      .Add("noVideoPhrase", &Manager::noVideoPhrase)
      .Add("offTheDotsPhrase", &Manager::offTheDotsPhrase)
      .Add("hintPanel", &Manager::hintPanel)
      .Add("hintbarGroup", &Manager::hintbarGroup)
      .Add("hintBarFill", &Manager::hintBarFill)
      .Add("hintItem", &Manager::hintItem)
      .Add("hintCountDown", &Manager::hintCountDown)
      .Add("hintCountDownTxt", &Manager::hintCountDownTxt)
      .Add("promptPanel", &Manager::promptPanel)
      .Add("scorePanel", &Manager::scorePanel)
      .Add("score2Panel", &Manager::score2Panel)
      .Add("worldCompletePanel", &Manager::worldCompletePanel)
      .Add("worldCompleteNextLine", &Manager::worldCompleteNextLine)
      .Add("worldCompleteLastLine", &Manager::worldCompleteLastLine)
      .Add("worldNumberToken", &Manager::worldNumberToken)
      .Add("nextWorldNumberToken", &Manager::nextWorldNumberToken)
      .Add("worldCompleteSeconds", &Manager::worldCompleteSeconds);
  // Methods are registered by name, and data that refers to one of these strings breaks when it is
  // renamed. The two HintOnClick overloads share a name, so each needs its cast to choose a
  // signature.
  f.Method("GoToNextLevel", &Manager::GoToNextLevel)
      .Method("Restart", &Manager::Restart)
      .Method("Reset", &Manager::Reset)
      .Method("SkipLevel", &Manager::SkipLevel)
      .Method("Undo", &Manager::Undo)
      .Method("OpenAccessPanel", &Manager::OpenAccessPanel)
      .Method("HintOnClick", static_cast<void (Manager::*)(bool)>(&Manager::HintOnClick))
      .Method("HintOnClick", static_cast<void (Manager::*)(int)>(&Manager::HintOnClick))
      .Method("LikeOnClick", &Manager::LikeOnClick)
      .Method("OpenScorePanel", &Manager::OpenScorePanel)
      .Method("OpenScore2Panel", &Manager::OpenScore2Panel)
      .Method("OpenScoreURL", &Manager::OpenScoreURL)
      .Method("BackToEditor", &Manager::BackToEditor);
}

// A second Manager removes its own object and registers nothing. The one that stays becomes the
// hint host here, before Start has filled globals, which is why the hint queries further down look
// up Globals::Instance() themselves.
void Manager::Awake() {
  if (Manager* live = instance.get(); live && live != this) {
    pel::Destroy(gameObject());
    return;
  }
  instance = this;
  HintManager::instance().SetHost(this);
  ReserveBannerRows();
}

// A duplicate destroyed by Awake also gets here; the check keeps it from clearing the live
// instance or giving back the banner rows that instance still reserves.
void Manager::OnDestroy() {
  if (instance.get() != this) return;
  instance = nullptr;
  pel::Screen::SetReservedInsets(0, 0);
}

void Manager::ReserveBannerRows() {
  // From the level's first frame the camera and the buttons leave the rows of a banner that is
  // on its way, so its arrival moves nothing (a stroke begun on the old picture would land
  // elsewhere).
  pel::Screen::SetReservedInsets(0, AdsManager::ExpectedBannerHeight());
}

// The order matters: CreateALevel reads levelCounter, and FindALlFinalTriggers can only collect
// zones of a level that already exists. Without Globals nothing is built, and globals stays null
// for the methods that test it.
void Manager::Start() {
  globals = Globals::Instance();
  if (!globals) {
    pel::Debug::LogError(
        "[Flow] the play scene started without Globals (the menu scene makes it): no level is created");
    return;
  }
  if (notificationText) notificationText->gameObject()->SetActive(false);
  SetActive(barGroup, false);
  SetActive(afterGameUI, false);
  SetActive(winDim, false);
  SetActive(cardShield, false);
  SetActive(worldCompletePanel, false);
  // A copy of the index taken once; progress and tracing fall back on it when globals is null.
  levelCounter = globals->levelIndex;
  // A level the player made is called by its name, not by a world level's number.
  levelNumberToken.SetValue(globals->IsUserLevel() ? globals->userLevelName : std::to_string(globals->levelIndex + 1));
  SetHintCountDown(0);
  CreateALevel();
  FindALlFinalTriggers();
  SetTheWorld();
  AccessSettings::Apply();
  SetActive(hintItem, true);
}

void Manager::Update() {
  ReserveBannerRows();  // follows a resized window
  // Test-play: Escape or E is the way back to the editor, with the level as it was left.
  if (IsTestPlay() && (pel::Input::GetKeyDown("escape") || pel::Input::GetKeyDown("e"))) {
    BackToEditor();
    // Without this return the same Escape press would go on to Restart below and request the menu
    // as well.
    return;
  }
  // Desktop keys for the play scene's buttons.
  if (pel::Input::GetKeyDown("escape")) Restart();
  else if (pel::Input::GetKeyDown("r")) Reset();
  else if (pel::Input::GetKeyDown("ctrl+z") || pel::Input::GetKeyDown("backspace")) Undo();
  else if (gamesHasFinished &&
           (pel::Input::GetKeyDown("return") || pel::Input::GetKeyDown("keypad enter") || pel::Input::GetKeyDown("n")))
    GoToNextLevel();
}

// Replaces whatever object carries the tag "level" with the chosen level. ShowLevelTips searches
// for the same tag, so a level template's root has to carry it for its tips to be switched.
void Manager::CreateALevel() {
  pel::Runtime& rt = pel::Runtime::Current();
  if (pel::GameObject* old = rt.FindWithTag("level")) pel::Destroy(old);
  if (globals->IsUserLevel()) {
    rt.Instantiate(*globals->userLevel);
    return;
  }
  const int count = static_cast<int>(globals->levelsList.size());
  // levelCounter comes from Globals, whose index is a plain public field, so the range is checked
  // again before it is used on the list.
  if (levelCounter < 0 || levelCounter >= count) {
    pel::Debug::LogError("[Flow] level index " + std::to_string(levelCounter) + " is outside the " +
                         std::to_string(count) + " levels of Globals: no level is created");
    return;
  }
  const pel::Prefab& level = globals->levelsList[static_cast<std::size_t>(levelCounter)];
  if (!level) {
    pel::Debug::LogError("[Flow] level " + std::to_string(levelCounter + 1) + " (" + level.path +
                         ") could not be loaded: no level is created");
    return;
  }
  pel::Instantiate(level);
}

void Manager::FindALlFinalTriggers() {
  for (FinishTrigger* zone : pel::Runtime::Current().FindObjectsOfType<FinishTrigger>())
    finalTriggersList.emplace_back(zone);
}

void Manager::SetTheWorld() {
  // Integer division groups the levels: the first kLevelsPerWorld indices give world 0, the next
  // group world 1. A user level belongs to no world and takes the first background.
  int worldIndex = globals->IsUserLevel() ? 0 : globals->levelIndex / kLevelsPerWorld;
  pel::Debug::Log("World index: " + std::to_string(worldIndex));
  const int count = static_cast<int>(worldList.size());
  if (count == 0) {
    pel::Debug::LogError("[Flow] the Manager has no world backgrounds");
    return;
  }
  // Worlds beyond the authored backgrounds share the last one: with 3 backgrounds, world index 5
  // becomes 2. The empty list was dealt with above, so count - 1 is at least 0 here.
  if (worldIndex > count - 1) worldIndex = count - 1;
  if (worldIndex < 0) worldIndex = 0;
  const pel::Prefab& world = worldList[static_cast<std::size_t>(worldIndex)];
  if (!world) {
    pel::Debug::LogError("[Flow] world background " + world.path + " could not be loaded");
    return;
  }
  pel::Instantiate(world);
}

// The level is complete when no zone in the list is missing or unfilled; an empty list therefore
// also gives true.
bool Manager::CheckIfLevelComplete() const {
  for (const auto& zone : finalTriggersList) {
    // A zone destroyed with its level counts as not full.
    if (!zone || !zone->shapeIsFull) return false;
  }
  return true;
}

// The flag is raised before anything else, so a later call returns at once and the celebration,
// the progress and the end trace happen a single time per Manager.
void Manager::LevelComplete() {
  if (gamesHasFinished) return;
  gamesHasFinished = true;
  pel::Haptics::Impact(pel::HapticImpact::Medium);
  SoundManager::instance().PlaySound(SoundType::SOUND_PassStage, 1.0f, false);
  SetActive(afterGameUI, true);
  SetActive(winDim, true);
  SetActive(cardShield, true);
  CheckIfNewProgressObtained();
  StartRoutine(CreateConfettiCelebration());
  StartRoutine(LowerCardShield());
  Vendor::PassCheckPointTime(Vendor::GetTimeStamp());
  const int levelIndex = globals ? globals->levelIndex : levelCounter;
  TimeManager* tm = TimeManager::instance();
  // Time since the stage clock was started, or 0 when there is no TimeManager. SkipLevel relies on
  // this being read before it restarts the clock.
  const long long seconds = tm ? tm->GetTimeStamp() - tm->Stage_Time() : 0;
  if (globals && globals->IsUserLevel())
    Vendor::TraceEvent(TraceEvent::user_level_end,
                       {{"level", globals->userLevelName}, {"time", std::to_string(seconds)}});
  else
    Vendor::TraceEvent(TraceEvent::end_stage,
                       {{"stageid", std::to_string(levelIndex + 1)}, {"time", std::to_string(seconds)}});
  // The hint button may have been hidden by HintItemIsShow(true) while a hint ran, so it is
  // brought back here.
  SetActive(hintItem, true);
  if (AdsManager* ads = AdsManager::instance()) ads->ShowFeedVideo();
}

void Manager::CheckIfNewProgressObtained() {
  // The worlds' progress counts the worlds' levels only.
  if (globals && globals->IsUserLevel()) return;
  // Progress counts completed levels, so it is one above the index: finishing index 4 stores 5,
  // and PlayLevelIndex then opens index 5. Replaying an earlier level leaves a higher stored value
  // alone.
  const int reached = (globals ? globals->levelIndex : levelCounter) + 1;
  // At full width, as the menu reads it: a stored value too large for an int is beyond every
  // level already and stays.
  if (pel::Prefs::GetWideInt("game01").value_or(0) < reached) pel::Prefs::SetInt("game01", reached);
}

// LevelComplete puts the shield up together with the card; this takes it down again after
// cardShieldSeconds.
pel::Routine Manager::LowerCardShield() {
  co_await pel::WaitSeconds(cardShieldSeconds);
  SetActive(cardShield, false);
}

// Five bursts with a random wait of up to 0.4 seconds before each, so the waits add up to 2
// seconds at most. Reduced motion drops the particles but keeps the light haptic taps, and it is
// read anew for each burst.
pel::Routine Manager::CreateConfettiCelebration() {
  for (int i = 0; i < 5; ++i) {
    co_await pel::WaitSeconds(pel::Random::Range(0.0f, 0.4f));
    if (celebrationParticlesPrefab && !AccessSettings::ReducedMotion()) {
      pel::GameObject* burst = pel::Instantiate(celebrationParticlesPrefab);
      // x is drawn before y: arguments of one call are evaluated in an order the compiler picks.
      const float x = pel::Random::Range(-1.0f, 1.0f);
      const float y = pel::Random::Range(-5.0f, -2.0f);
      burst->transform().SetLocalPosition(pel::Vec3(x, y, 0));
      burst->transform().SetLocalRotation(0);
    }
    pel::Haptics::Impact(pel::HapticImpact::Light);
  }
}

void Manager::ShowBar(pel::Color newColor) {
  SetActive(barGroup, true);
  if (barFill) barFill->color = newColor;
  inkBarShown_ = true;
  ShowLevelTips();
}

// inkBarShown_ has to change before ShowLevelTips, which works out the tips' visibility from it;
// the tips stay hidden if a hint's rows are still up.
void Manager::HideBar() {
  SetActive(barGroup, false);
  inkBarShown_ = false;
  ShowLevelTips();
}

void Manager::ShowLevelTips() {
  // A level's tip hangs under the title, where the ink bar and a hint's rows also go at a larger
  // UI size: it steps aside while they show (the player is drawing or watching by then).
  const bool shown = !inkBarShown_ && !hintRowsShown_;
  pel::GameObject* level = pel::Runtime::Current().FindWithTag("level");
  // Every canvas found under the level is switched below, not just a tip's, so a level should not
  // hold a canvas that must stay visible while the player draws.
  if (!level) return;
  for (pel::Canvas* canvas : level->GetComponentsInChildren<pel::Canvas>(true))
    if (canvas->enabled() != shown) canvas->SetEnabled(shown);
}

// 10 units of ink are a full bar: a counter of 4 fills 0.4 of it. No earlier value is remembered,
// so each call at zero or below gives a haptic tap.
void Manager::UpdateDrawBar(float currentDrawCounter) {
  if (barFill) barFill->SetFillAmount(currentDrawCounter / 10.0f);
  if (currentDrawCounter <= 0) pel::Haptics::Impact(pel::HapticImpact::Medium);
}

// The line is activated before its animation is touched, because Start leaves it inactive. A
// message that arrives while the last one is still animating stops that animation and plays it
// again.
void Manager::ShowANotificationMessage(const pel::LocalizationPhrase& message) {
  if (!notificationText) return;
  pel::GameObject* line = notificationText->gameObject();
  line->SetActive(true);
  if (auto* localized = line->GetComponent<pel::LocalizedText>()) localized->SetPhrase(message.name);
  if (auto* animation = line->GetComponent<pel::Animation>()) {
    if (animation->isPlaying()) animation->Stop();
    animation->Play();
  }
}

// userLevelEntry survives a retry, so a test-play stays one however often the level is reset.
bool Manager::IsTestPlay() const {
  return globals && globals->IsUserLevel() && globals->userLevelEntry == LevelEntry::EditorTestPlay;
}

// leaving_ makes a second press, by key or button, do nothing once a scene load has been
// requested. Nothing here lowers it again: the next scene brings its own Manager.
void Manager::BackToEditor() {
  if (!IsTestPlay() || leaving_) return;
  leaving_ = true;
  pel::Runtime::Current().LoadScene(LevelStart::kEditorScene);
}

void Manager::GoToNextLevel() {
  if (!globals || leaving_) return;
  // A level the player made has no next: test-play goes back to the editor, the others to the
  // menu, where My levels is.
  if (globals->IsUserLevel()) {
    if (IsTestPlay()) {
      BackToEditor();
      return;
    }
    leaving_ = true;
    pel::Runtime::Current().LoadScene(0);
    return;
  }
  pel::Haptics::Impact(pel::HapticImpact::Light);
  const int level = globals->levelIndex;
  const int count = static_cast<int>(globals->levelsList.size());
  // The second test covers a last world that is not full: with 23 levels, index 22 ends its world
  // whatever kLevelsPerWorld is.
  const bool lastOfWorld = (level + 1) % kLevelsPerWorld == 0 || level + 1 >= count;
  if (!lastOfWorld || !worldCompletePanel) {
    LeaveForNextLevel();
    return;
  }
  // The last level of a world: a moment to say so, then on as Next always goes.
  leaving_ = true;
  // World numbers are shown from 1, so index kLevelsPerWorld - 1 announces world 1 done and world
  // 2 next. After the final level the second number is set too, but the line for a next world is
  // hidden.
  worldNumberToken.SetValue(std::to_string(level / kLevelsPerWorld + 1));
  nextWorldNumberToken.SetValue(std::to_string(level / kLevelsPerWorld + 2));
  const bool more = level + 1 < count;
  SetActive(worldCompleteNextLine, more);
  SetActive(worldCompleteLastLine, !more);
  SetActive(worldCompletePanel, true);
  StartRoutine(WorldCompleteThenNext());
}

// GoToNextLevel has already raised leaving_, so pressing Next during this wait does nothing. For
// the same reason LeaveForNextLevel must not return early on that flag.
pel::Routine Manager::WorldCompleteThenNext() {
  co_await pel::WaitSeconds(worldCompleteSeconds);
  LeaveForNextLevel();
}

// Expects globals to be set, as GoToNextLevel has checked. The index is raised first, and the
// steps below work with the new one.
void Manager::LeaveForNextLevel() {
  leaving_ = true;
  AdsManager* ads = AdsManager::instance();
  if (ads) ads->HideFeedVideo();
  globals->levelIndex = globals->levelIndex + 1;
  if (ads) {
    // The parity is that of the level being entered: finishing index 2 makes the index 3, which
    // counts as an odd pass.
    const bool isOddPass = globals->levelIndex % 2 != 0;
    ads->ShowInterstitial([](bool) { Vendor::StartStageTime(); }, AdLocation::NextLevel,
                          Vendor::CanShowPassFullVideo(isOddPass));
  }
  if (globals->levelIndex < static_cast<int>(globals->levelsList.size())) {
    LevelStart::Begin(LevelEntry::NextLevel, globals->levelIndex);
    return;
  }
  // The last level was just finished: its start is traced all the same, and the menu follows.
  LevelStart::TraceStartStage(globals->levelIndex);
  // The index stood one past the end for the trace (30 after the last of 30 levels) and must not
  // stay there. No level begins on this path, so the hint reset that Begin would have done for
  // NextLevel is done by hand.
  globals->levelIndex = 0;
  pel::Runtime::Current().LoadScene(0);
  HintManager::instance().ResetHint();
}

// Leaves for scene 0, the menu; playing the same level again is Reset. The stage clock is reset
// rather than started because no level follows, and neither levelIndex nor the stored progress is
// changed.
void Manager::Restart() {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  AdsManager* ads = AdsManager::instance();
  if (ads) ads->HideFeedVideo();
  pel::Runtime::Current().LoadScene(0);
  if (ads)
    ads->ShowInterstitial([](bool) { Vendor::StartStageTime(); }, AdLocation::Home, Vendor::CanShowHomeFullVideo());
  Vendor::ResetNextLevelConfig();
  if (TimeManager* tm = TimeManager::instance()) tm->ResetStageTime();
  Vendor::ButtonOnClickEvnt(ButtonType::home);
  HintManager::instance().ResetHint();
}

// Begins the same level again through the Retry entry, so no new start is traced. A user level is
// handed back with its name, template, ink and hints, since BeginUserLevel writes all four into
// Globals.
void Manager::Reset() {
  pel::Haptics::Impact(pel::HapticImpact::Light);
  if (AdsManager* ads = AdsManager::instance())
    ads->ShowInterstitial([](bool) { Vendor::StartStageTime(); }, AdLocation::Reset, true);
  if (globals && globals->IsUserLevel())
    LevelStart::BeginUserLevel(LevelEntry::Retry, {globals->userLevelName, globals->userLevel, globals->userLevelInk,
                                                   globals->userLevelHints});
  else if (globals) LevelStart::Begin(LevelEntry::Retry, globals->levelIndex);
}

void Manager::Undo() {
  if (gamesHasFinished) return;
  Pelmora::GameEntry* entry = Pelmora::GameEntry::Instance();
  if (!entry) return;
  // The registry holds drawn shapes in the order they were made, from earlier levels too (those
  // read absent); a finished, shown shape is one the player can see and tap.
  const auto& lines = entry->linesObjects;
  // Walks from the newest shape back and removes one per call. It goes through the shape's own
  // OnPointerDown, so an undo and a tap on that shape take the same path; hidden and unfinished
  // shapes are skipped.
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    pel::GameObject* o = it->get();
    if (!o || o->isDestroyPending() || !o->activeInHierarchy()) continue;
    Line* line = o->GetComponent<Line>();
    if (!line || line->lineState != LineState::Finish_State) continue;
    line->OnPointerDown();
    return;
  }
}

void Manager::OpenAccessPanel() { AccessPanel::Show(true); }

// Counts as a real completion, with progress, celebration and end trace. The clock restarts
// afterwards so that the trace still measures the time spent in the level.
void Manager::SkipLevel() {
  LevelComplete();
  StartStageClock();
}

// Opens or closes the hint panel, with the panel effect run both ways. The steps after the early
// return belong to opening: clearing the hint timer, enabling the choices and tracing the click.
void Manager::HintOnClick(bool isActive) {
  SetActive(hintPanel, isActive);
  if (Pelmora::GameEntry* entry = Pelmora::GameEntry::Instance())
    entry->PanelEffect(hintPanel.get(), Pelmora::PanelType::PopUp_Type);
  if (!isActive) return;
  HintManager::instance().ClearHintTimeHandeler();
  // A stage without a solution to show offers no hint, so nobody watches a video for nothing.
  if (pel::GameObject* panel = hintPanel.get()) {
    // The choices are looked up by child name, so renaming Hint1 or Hint2 in the panel would leave
    // that button's state untouched.
    const bool offered = HintManager::instance().HasStageHint();
    for (const char* choice : {"Hint1", "Hint2"})
      if (pel::Transform* t = panel->transform().Find(choice))
        if (auto* button = t->gameObject()->GetComponent<pel::Button>()) button->interactable = offered;
  }
  // A level the player made stays out of the worlds' funnel, its hints' clicks too.
  if (globals && !globals->IsUserLevel()) TraceStage(TraceEvent::generalhint_click, globals->levelIndex);
}

// 1 and 2 start the matching hint; any other index just closes the panel. ResetHint runs first in
// each case, so an earlier hint is cleared before a new one starts.
void Manager::HintOnClick(int index) {
  HintManager& hints = HintManager::instance();
  hints.ResetHint();
  if (index == 1) {
    hints.Hint1OnClick(hintBarFill.get());
  } else if (index == 2) {
    hints.Hint2OnClick();
  } else {
    HintOnClick(false);
    return;
  }
  if (globals && !globals->IsUserLevel())
    TraceStage(index == 1 ? TraceEvent::hint1_click : TraceEvent::hint2_click, globals->levelIndex);
  HintOnClick(false);
}

// The flag is set before ShowLevelTips reads it. Hiding the rows brings the level's tips back only
// if the ink bar is hidden too.
void Manager::HintBarGroup(bool isShow) {
  SetActive(hintbarGroup, isShow);
  SetActive(promptPanel, isShow);
  hintRowsShown_ = isShow;
  ShowLevelTips();
}

// The argument is inverted: true hides hintItem and false shows it.
void Manager::HintItemIsShow(bool isShow) { SetActive(hintItem, !isShow); }

void Manager::HintNoVideo() { ShowANotificationMessage(noVideoPhrase); }

// The prefix keeps the two kinds of stage apart: a user level named "4" gives "user:4", while the
// world level at index 4 gives "4".
std::string Manager::HintStageKey() const {
  const Globals* g = Globals::Instance();
  if (g && g->IsUserLevel()) return "user:" + g->userLevelName;
  return std::to_string(HintLevelIndex());
}

// Null stands for a world level, an empty list for a user level without hints. The pointer leads
// into Globals, so its contents change when the next user level begins.
const std::vector<std::shared_ptr<const pel::Template>>* Manager::HintStageTemplates() const {
  const Globals* g = Globals::Instance();
  return g && g->IsUserLevel() ? &g->userLevelHints : nullptr;
}

int Manager::HintLevelIndex() const {
  const Globals* g = Globals::Instance();
  return g ? g->levelIndex : levelCounter;
}

// The switch has no default, so a new HintLines value does nothing until it gets a case here.
void Manager::SetLineState(HintLines lines) {
  Pelmora::GameEntry* entry = Pelmora::GameEntry::Instance();
  if (!entry) return;
  switch (lines) {
    case HintLines::Hide: entry->SetLineState(LineState::Hidden_State); break;
    case HintLines::Show: entry->SetLineState(LineState::Visible_State); break;
    case HintLines::Destroy: entry->SetLineState(LineState::Destory_State); break;
  }
}

void Manager::ChangeFaceOrderLayer(pel::GameObject* object, int layer) {
  if (Pelmora::GameEntry* entry = Pelmora::GameEntry::Instance()) entry->ChangeFaceOrderLayer(object, layer);
}

void Manager::ChangeLineOrderLayer(pel::GameObject* object, int layer) {
  if (Pelmora::GameEntry* entry = Pelmora::GameEntry::Instance()) entry->ChangeLineOrderLayer(object, layer);
}

// The token gets its new value before Refresh, so that the text is rebuilt from the new number.
void Manager::SetHintCountDown(int value) {
  hintCountDown.SetValue(std::to_string(value));
  if (hintCountDownTxt) hintCountDownTxt->Refresh();
}

void Manager::LikeOnClick() {
  SetActive(scorePanel, false);
  SetActive(score2Panel, true);
}

void Manager::OpenScorePanel(bool isActive) { SetActive(scorePanel, isActive); }

void Manager::OpenScore2Panel(bool isActive) { SetActive(score2Panel, isActive); }

// The settings are read into a fresh struct at each click, so ratingUrl stays empty unless the
// asset supplies it, and an empty one ends in the log instead of opening a page.
void Manager::OpenScoreURL() {
  PlaySceneSettings settings;
  pel::LoadSettingsAsset("Settings/PlayScene", settings);
  if (settings.ratingUrl.empty()) {
    pel::Debug::LogError("[Flow] Settings/PlayScene has no ratingUrl: the rating page is not opened");
    return;
  }
  pel::OpenUrl(settings.ratingUrl);
}
