/*
 * Turns buttons, keys, pointer and touches into edits of the session's document and draws the
 * scene from that document. Each Update polls the prover, reads keys, then the pointer, and ends
 * in Refresh, which shows the result and rebuilds the grid and preview only when what they show
 * has changed. Level, selection and view live in EditorSession and outlast this component, while
 * the picked part, the gesture, the typed text and the prover are its own. Test-play leaves for
 * another scene and reports back through the session's flags, which Start reads.
 */
#include "game/editor/LevelEditor.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Debug.h"
#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/Template.h"
#include "engine/platform/WebKeyboard.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Localization.h"
#include "engine/ui/LocalizedText.h"
#include "engine/ui/Text.h"
#include "game/editor/EditorSession.h"
#include "game/editor/LevelFile.h"
#include "game/editor/LevelProver.h"
#include "game/editor/ProbeReplay.h"
#include "game/editor/TestPlayRecorder.h"
#include "game/editor/UserLevels.h"
#include "game/flow/LevelStart.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kMenuScene = 0;
constexpr int kPlayScene = 1;

// What the palette places: a part of a size that reads well, at the pointer.
LevelPart Fresh(PartKind kind, pel::Vec2 at) {
  // Sizes are in world units. Fields not set here keep the defaults of LevelPart, and Add
  // normalises the whole part.
  LevelPart p;
  p.kind = kind;
  p.x = at.x;
  p.y = at.y;
  switch (kind) {
    case PartKind::Ground: p.width = 4, p.height = 2.6f; break;
    case PartKind::Wall: p.width = 0.5f, p.height = 6; break;
    case PartKind::Shelf: p.width = 3, p.height = 0.5f; break;
    case PartKind::Obstacle: p.width = 1.5f, p.height = 1; break;
    case PartKind::Spikes: p.width = 1.8f, p.height = 0.55f; break;
    case PartKind::RedZone: p.width = 2, p.height = 1.5f; break;
    case PartKind::FinishZone: p.width = 2.6f, p.height = 1.3f; break;
    case PartKind::Crate: p.width = p.height = 0.9f; break;
    case PartKind::Ball: p.width = p.height = 0.9f; break;
    case PartKind::Domino: p.width = 0.26f, p.height = 1.5f; break;
    case PartKind::Lever: p.width = 3, p.height = 0.3f; break;
  }
  return p;
}

// A level to start from: the side walls, the ground and one finish zone on it.
UserLevel Starter(const std::string& name) {
  UserLevel l;
  l.name = name;
  // The pieces touch exactly: the ground's top is at -7.3 + 1.3 = -6, which is also the zone's
  // bottom at -5.35 - 0.65. The ground is 11 wide, so it ends at 5.5 on each side, flush with the
  // outer faces of the walls.
  l.parts = {{PartKind::Wall, -5, 0, 1, 30, 0, 3},
             {PartKind::Wall, 5, 0, 1, 30, 0, 3},
             {PartKind::Ground, 0, -7.3f, 11, 2.6f, 0, 3},
             {PartKind::FinishZone, 0, -5.35f, 2.6f, 1.3f, 0, 3}};
  return l;
}

// "My level N" in the game's language, with the first N no kept level has.
std::string FreeName(const std::vector<std::string>& taken) {
  std::string pattern = pel::Localization::Get().GetRawText("EditorNewLevelName");
  // A pattern without the placeholder would give the same name on every round, and the loop below
  // could then go on for ever once that name was taken.
  if (pattern.find("{[N]}") == std::string::npos) pattern = "My level {[N]}";
  for (int n = 1;; ++n) {
    std::string name = pattern;
    name.replace(name.find("{[N]}"), 5, std::to_string(n));
    // A translated name that a level may not have gives way to the English one with the same n, so
    // each round still tries a new name.
    if (!LevelFile::IsValidName(name)) name = "My level " + std::to_string(n);
    if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
  }
}

// The inverse of World: it shifts to the part's centre, then turns by minus its angle. For a part
// at (2, 0) turned 90 degrees, the world point (2, 1) becomes (1, 0), a point on its own
// right-hand side.
pel::Vec2 Local(const LevelPart& p, pel::Vec2 world) {
  const float a = -p.angle * kPi / 180, dx = world.x - p.x, dy = world.y - p.y;
  return {dx * std::cos(a) - dy * std::sin(a), dx * std::sin(a) + dy * std::cos(a)};
}

// Turns a point of the part's own frame by its angle, counter-clockwise, then shifts it to the
// part's place.
pel::Vec2 World(const LevelPart& p, pel::Vec2 local) {
  const float a = p.angle * kPi / 180;
  return {p.x + local.x * std::cos(a) - local.y * std::sin(a), p.y + local.x * std::sin(a) + local.y * std::cos(a)};
}

// The name and colour go into the JSON unescaped, so the name must hold no quotes and the colour
// must itself be a JSON array. The line has no positions yet; Refresh sets them in world space.
std::string LineObject(const char* name, float width, const char* color, int order, bool loop) {
  return std::string("{\"name\": \"") + name +
         "\", \"components\": [{\"type\": \"LineRenderer\", \"useWorldSpace\": true, \"loop\": " +
         (loop ? "true" : "false") + ", \"startWidth\": " + std::to_string(width) +
         ", \"endWidth\": " + std::to_string(width) + ", \"startColor\": " + color + ", \"endColor\": " + color +
         ", \"sortingOrder\": " + std::to_string(order) + ", \"material\": \"Materials/Level/Vertex\"}]}";
}

// Gives null when the text yields no template with a root, so users of the result test it first.
pel::GameObject* Make(const std::string& text, const std::string& path) {
  auto tpl = pel::Template::FromText(text, path, false);
  return tpl && tpl->root() ? pel::Runtime::Current().Instantiate(*tpl) : nullptr;
}

// A selected UI object counts even when the pointer is not over it; a press in either case is left
// to the UI and edits nothing on the level.
bool UiHasPointer() {
  pel::EventSystem* events = pel::EventSystem::current();
  return events && (events->currentSelectedGameObject() || events->IsPointerOverGameObject());
}

// How much of a name the My levels panel shows on its line, in narrow letters (a Chinese
// character is two).
constexpr int kListNameWidth = 15;

// name cut to width narrow letters, "…" in place of what is cut.
std::string Elided(const std::string& name, int width) {
  std::vector<std::pair<std::size_t, int>> chars;  // end byte, width so far
  int used = 0;
  for (std::size_t at = 0; at < name.size();) {
    char32_t c = 0;
    const std::size_t len = LevelFile::NextCharacter(name, at, c);
    if (len == 0) break;
    at += len;
    // Characters from U+1100 up count as two narrow letters, the rest as one, so the cut follows
    // the width on screen and not bytes or characters.
    used += c >= 0x1100 ? 2 : 1;
    chars.emplace_back(at, used);
  }
  if (used <= width) return name;
  std::size_t end = 0;
  // One letter's width is kept for the ellipsis: 20 Latin letters at width 15 become 14 and "…".
  // Widths only grow along the list, so the last entry that fits marks the cut, at the end of a
  // whole character.
  for (auto [e, w] : chars)
    if (w <= width - 1) end = e;
  return name.substr(0, end) + "…";
}

std::string Decimal(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

}  // namespace

LevelEditor* LevelEditor::Instance() { return instance.get(); }

// The strings, not the C++ names, are what gets registered, so a member may be renamed as long as
// its string stays.
void LevelEditor::Reflect(pel::Fields<LevelEditor>& f) {
  f.Add("gridStep", &LevelEditor::gridStep)
      .Add("minHalfHeight", &LevelEditor::minHalfHeight)
      .Add("maxHalfHeight", &LevelEditor::maxHalfHeight)
      .Add("titleText", &LevelEditor::titleText)
      .Add("statusText", &LevelEditor::statusText)
      .Add("myLevelsText", &LevelEditor::myLevelsText)
      .Add("savedPhrase", &LevelEditor::savedPhrase)
      .Add("saveFailedPhrase", &LevelEditor::saveFailedPhrase)
      .Add("recordedPhrase", &LevelEditor::recordedPhrase)
      .Add("notWonPhrase", &LevelEditor::notWonPhrase)
      .Add("nothingSelectedPhrase", &LevelEditor::nothingSelectedPhrase)
      .Add("fullPhrase", &LevelEditor::fullPhrase)
      .Add("openedPhrase", &LevelEditor::openedPhrase)
      .Add("noSuchLevelPhrase", &LevelEditor::noSuchLevelPhrase)
      .Add("provingPhrase", &LevelEditor::provingPhrase)
      .Add("provenPhrase", &LevelEditor::provenPhrase)
      .Add("changedWhileProvingPhrase", &LevelEditor::changedWhileProvingPhrase)
      .Add("shortcutWinsPhrase", &LevelEditor::shortcutWinsPhrase)
      .Add("solutionFailsPhrase", &LevelEditor::solutionFailsPhrase)
      .Add("runFailedPhrase", &LevelEditor::runFailedPhrase)
      .Add("needsSolutionPhrase", &LevelEditor::needsSolutionPhrase)
      .Add("nothingToReplayPhrase", &LevelEditor::nothingToReplayPhrase)
      .Add("exportedPhrase", &LevelEditor::exportedPhrase)
      .Add("importedPhrase", &LevelEditor::importedPhrase)
      .Add("importRefusedPhrase", &LevelEditor::importRefusedPhrase)
      .Add("badNamePhrase", &LevelEditor::badNamePhrase)
      .Add("tipText", &LevelEditor::tipText)
      .Add("proverProgram", &LevelEditor::proverProgram);
  // These take no argument or one int, whose meaning differs: a part kind, degrees, percent,
  // tenths, a row counted from 1, or which text to type.
  f.Method("PickPart", &LevelEditor::PickPart)
      .Method("Undo", &LevelEditor::Undo)
      .Method("Redo", &LevelEditor::Redo)
      .Method("DeleteSelected", &LevelEditor::DeleteSelected)
      .Method("RotateSelected", &LevelEditor::RotateSelected)
      .Method("ResizeSelected", &LevelEditor::ResizeSelected)
      .Method("ChangeHold", &LevelEditor::ChangeHold)
      .Method("ChangeInk", &LevelEditor::ChangeInk)
      .Method("ZoomIn", &LevelEditor::ZoomIn)
      .Method("ZoomOut", &LevelEditor::ZoomOut)
      .Method("NewLevel", &LevelEditor::NewLevel)
      .Method("TestPlay", &LevelEditor::TestPlay)
      .Method("Save", &LevelEditor::Save)
      .Method("PlayMyLevel", &LevelEditor::PlayMyLevel)
      .Method("EditMyLevel", &LevelEditor::EditMyLevel)
      .Method("BackToMenu", &LevelEditor::BackToMenu)
      .Method("Prove", &LevelEditor::Prove)
      .Method("EditText", &LevelEditor::EditText)
      .Method("ExportLevel", &LevelEditor::ExportLevel)
      .Method("ImportLevels", &LevelEditor::ImportLevels)
      .Method("ReplayProbe", &LevelEditor::ReplayProbe);
}

EditorDocument& LevelEditor::document() { return EditorSession::Current().document; }
int LevelEditor::selected() const { return EditorSession::Current().selected; }

void LevelEditor::Awake() { instance = this; }

// A phone's keyboard must not stay up after the editor is gone. The instance is cleared only while
// it is still this one, so an editor that woke in the meantime stays registered.
void LevelEditor::OnDestroy() {
  EndTyping();
  if (instance.get() == this) instance = nullptr;
}

void LevelEditor::Start() {
  EditorSession& s = EditorSession::Current();
  // Only the first visit gets a starter level; coming back from test-play or the menu finds the
  // level, history and view as they were left.
  if (!s.started) NewLevel();
  if (s.testPlaying) {
    // Back from test-play: say whether the play became the solution.
    s.testPlaying = false;
    Status(s.solutionRecorded ? recordedPhrase : notWonPhrase);
  }
  // These five are made once and then only moved, shown or hidden by Refresh. The handles have a
  // higher sorting order than the outline, so they are drawn over it.
  selection_ = Make(LineObject("Selection", 0.06f, "[0.15, 0.55, 1.0, 1]", 20, true), "editor:selection");
  rotateHandle_ = Make(LineObject("RotateHandle", 0.08f, "[0.15, 0.55, 1.0, 1]", 21, true), "editor:rotate");
  resizeHandle_ = Make(LineObject("ResizeHandle", 0.08f, "[1.0, 0.55, 0.1, 1]", 21, true), "editor:resize");
  speedHandle_ = Make(LineObject("SpeedHandle", 0.08f, "[0.1, 0.7, 0.3, 1]", 21, true), "editor:speed");
  speedArrow_ = Make(LineObject("SpeedArrow", 0.05f, "[0.1, 0.7, 0.3, 1]", 21, false), "editor:speedarrow");
  Refresh();
}

// The phrase may be the one already shown while only a token in it has changed, so callers that
// set tokens refresh the text afterwards.
void LevelEditor::Status(const pel::LocalizationPhrase& phrase) {
  if (pel::LocalizedText* t = statusText.get()) {
    t->gameObject()->SetActive(true);
    t->SetPhrase(phrase.name);
  }
}

void LevelEditor::NewLevel() {
  EditorSession& s = EditorSession::Current();
  // The name is free among the levels kept on disk; nothing is written until Save. Reset also
  // drops the history, so Undo cannot bring the former level back.
  s.document.Reset(Starter(FreeName(UserLevels::List(pel::Runtime::Current().dataDir()))));
  s.started = true;
  s.selected = -1;
  s.solutionRecorded = false;
  s.viewCentre = EditorSession::kHomeCentre;
  s.viewHalfHeight = EditorSession::kHomeHalfHeight;
  picked_ = -1;
}

void LevelEditor::PickPart(int kind) {
  // -1 stands for no part picked, and any number that is no part kind ends up there too.
  picked_ = kind >= 0 && kind < kPartKindCount ? kind : -1;
  Refresh();
}

void LevelEditor::Undo() {
  // The step may have added or removed parts, so the old index could now point at a different one.
  if (document().Undo()) EditorSession::Current().selected = -1;
  Refresh();
}

void LevelEditor::Redo() {
  if (document().Redo()) EditorSession::Current().selected = -1;
  Refresh();
}

void LevelEditor::DeleteSelected() {
  EditorSession& s = EditorSession::Current();
  // Remove refuses -1 like any other index outside the parts, so having no selection needs no test
  // of its own.
  if (!s.document.Remove(s.selected)) return Status(nothingSelectedPhrase);
  s.selected = -1;
  Refresh();
}

void LevelEditor::RotateSelected(int degrees) {
  EditorSession& s = EditorSession::Current();
  if (s.selected < 0) return Status(nothingSelectedPhrase);
  // p refers into the level that Rotate replaces, so it must not be used after that call. Testing
  // for a negative index is enough because Refresh drops a selection past the end.
  const LevelPart& p = s.document.level().parts[static_cast<std::size_t>(s.selected)];
  s.document.Rotate(s.selected, p.angle + static_cast<float>(degrees));
  Refresh();
}

void LevelEditor::ResizeSelected(int percent) {
  EditorSession& s = EditorSession::Current();
  if (s.selected < 0) return Status(nothingSelectedPhrase);
  const LevelPart& p = s.document.level().parts[static_cast<std::size_t>(s.selected)];
  // The percentage applies to the present size, so +10 and then -10 leaves 1.1 * 0.9 = 0.99 of it,
  // not the size at the start.
  const float k = 1 + static_cast<float>(percent) / 100;
  s.document.Resize(s.selected, p.width * k, p.height * k);
  Refresh();
}

void LevelEditor::ChangeHold(int tenths) {
  EditorSession& s = EditorSession::Current();
  // The index is tested first, since the kind can only be read from a part that exists.
  if (s.selected < 0 || s.document.level().parts[static_cast<std::size_t>(s.selected)].kind != PartKind::FinishZone)
    return Status(nothingSelectedPhrase);
  const float hold = s.document.level().parts[static_cast<std::size_t>(s.selected)].holdSeconds;
  // Rounding to whole tenths keeps repeated presses from gathering float error: 3.0 with 5 tenths
  // more is 3.5. SetHold applies the limits.
  s.document.SetHold(s.selected, std::round((hold + static_cast<float>(tenths) / 10) * 10) / 10);
  Refresh();
}

void LevelEditor::ChangeInk(int tenths) {
  const float ink = document().level().ink;
  // Rounded to tenths as in ChangeHold; SetInk keeps the result between 0.1 and 1000.
  document().SetInk(std::round((ink + static_cast<float>(tenths) / 10) * 10) / 10);
  Refresh();
}

void LevelEditor::ZoomIn() {
  EditorSession& s = EditorSession::Current();
  // A smaller half height shows less of the level, so dividing zooms in. ZoomOut multiplies by the
  // same factor and takes the step back, unless a limit cut it short.
  s.viewHalfHeight = std::clamp(s.viewHalfHeight / 1.25f, minHalfHeight, maxHalfHeight);
  Refresh();
}

void LevelEditor::ZoomOut() {
  EditorSession& s = EditorSession::Current();
  s.viewHalfHeight = std::clamp(s.viewHalfHeight * 1.25f, minHalfHeight, maxHalfHeight);
  Refresh();
}

void LevelEditor::TestPlay() { StartTestPlay(nullptr); }

void LevelEditor::ReplayProbe() {
  // There is something to show only after a finished proof that named a failed probe; a proof
  // still running or one that passed has none.
  if (!prover_ || !prover_->finished() || prover_->failedProbe().empty()) return Status(nothingToReplayPhrase);
  for (const LevelProver::Probe& p : prover_->probes())
    if (p.name == prover_->failedProbe()) return StartTestPlay(&p);
}

void LevelEditor::StartTestPlay(const LevelProver::Probe* replay) {
  EditorSession& s = EditorSession::Current();
  const UserLevel& level = s.document.level();
  UserLevelPlay play = UserLevels::PlayOf(level);
  // Checked before the session is touched, so a level that cannot be built leaves no test-play
  // marked as started.
  if (!play.level || !play.level->root()) {
    pel::Debug::LogError("[Editor] the level '" + level.name + "' could not be made for test-play");
    return;
  }
  s.testPlaying = true;
  s.solutionRecorded = false;
  // The recorder (or, for a probe shown again, the replay) rides on the play scene this
  // test-play loads, and on no other. A replay records nothing: a shortcut is no solution.
  auto armed = std::make_shared<bool>(true);
  // The operations are copied because replay points into the prover, which belongs to this editor
  // and may be gone by the time the play scene has loaded.
  std::vector<LevelProver::Op> ops = replay ? replay->ops : std::vector<LevelProver::Op>{};
  const bool replaying = replay != nullptr;
  // The listener is never removed, so the flag makes it work once. The flag is held by a shared
  // pointer so that each copy of the lambda sees the same one. Whichever scene loads first uses it
  // up, even when it is not the play scene.
  pel::Runtime::Current().AddSceneLoadedListener([armed, ops, replaying](int scene) {
    if (!*armed) return;
    *armed = false;
    if (scene != kPlayScene) return;
    if (replaying) {
      pel::GameObject* o = pel::Runtime::Current().CreateObject("ProbeReplay");
      o->AddComponent<ProbeReplay>()->ops = ops;
    } else {
      pel::GameObject* o = pel::Runtime::Current().CreateObject("TestPlayRecorder");
      o->AddComponent<TestPlayRecorder>();
    }
  });
  // The listener has to be in place before this call, because it waits for the scene load that
  // follows from it.
  LevelStart::BeginUserLevel(LevelEntry::EditorTestPlay, std::move(play));
}

void LevelEditor::Save() {
  std::string error;
  if (UserLevels::Save(pel::Runtime::Current().dataDir(), document().level(), error)) {
    pel::Debug::Log("[Editor] saved the level '" + document().level().name + "'");
    // The list of names can be the same as before while the saved level's proof mark is not, so
    // Refresh is told to read the files again.
    listStale_ = true;
    Status(savedPhrase);
  } else {
    pel::Debug::LogError("[Editor] the level could not be saved: " + error);
    Status(saveFailedPhrase);
  }
  Refresh();
}

void LevelEditor::PlayMyLevel(int index) {
  // Rows count from 1 in the order Refresh shows them. The list is read afresh, so a row whose
  // level has gone since is refused once the index is past the end.
  const auto names = UserLevels::List(pel::Runtime::Current().dataDir());
  if (index < 1 || index > static_cast<int>(names.size())) return Status(noSuchLevelPhrase);
  LevelStart::OpenUserLevel(LevelEntry::UserLevel, names[static_cast<std::size_t>(index - 1)]);
}

void LevelEditor::EditMyLevel(int index) {
  const auto names = UserLevels::List(pel::Runtime::Current().dataDir());
  if (index < 1 || index > static_cast<int>(names.size())) return Status(noSuchLevelPhrase);
  // Loaded into a local first, so a file that cannot be read leaves the level being edited and its
  // history untouched.
  UserLevel level;
  std::string error;
  if (!UserLevels::Load(pel::Runtime::Current().dataDir(), names[static_cast<std::size_t>(index - 1)], level, error)) {
    pel::Debug::LogError("[Editor] " + error);
    return Status(noSuchLevelPhrase);
  }
  EditorSession& s = EditorSession::Current();
  // The history starts empty, so Undo cannot cross from the opened level into the one edited
  // before.
  s.document.Reset(std::move(level));
  s.started = true;
  s.selected = -1;
  Status(openedPhrase);
  Refresh();
}

void LevelEditor::ExportLevel() {
  const std::string& dataDir = pel::Runtime::Current().dataDir();
  const UserLevel& level = document().level();
  const std::string file = (std::filesystem::path(dataDir) / UserLevels::kExports / (level.name + ".json")).string();
  std::string error;
  // Export is given the level's name and not the level, so the present state is saved under that
  // name first. When saving fails the export is not tried, and error tells about the step that
  // failed.
  if (!UserLevels::Save(dataDir, level, error) || !UserLevels::Export(dataDir, level.name, file, error)) {
    pel::Debug::LogError("[Editor] the level could not be exported: " + error);
    return Status(saveFailedPhrase);
  }
  pel::Debug::Log("[Editor] exported the level '" + level.name + "' as " + file);
  listStale_ = true;
  Status(exportedPhrase);
  Refresh();
}

void LevelEditor::ImportLevels() {
  const UserLevels::ImportReport report = UserLevels::ImportFolder(pel::Runtime::Current().dataDir());
  listStale_ = true;
  for (const std::string& name : report.imported) pel::Debug::Log("[Editor] imported the level '" + name + "'");
  for (const std::string& why : report.refused) pel::Debug::LogWarning("[Editor] a level was refused: " + why);
  // Both counts are set before the phrase is chosen. One refusal is enough for the refusal phrase,
  // so 3 imported and 1 refused shows that one, with both numbers at hand.
  pel::Localization::Get().SetToken("IMPORTED", std::to_string(report.imported.size()));
  pel::Localization::Get().SetToken("REFUSED", std::to_string(report.refused.size()));
  Status(report.refused.empty() ? importedPhrase : importRefusedPhrase);
  if (statusText) statusText->Refresh();
  Refresh();
}

void LevelEditor::BackToMenu() { pel::Runtime::Current().LoadScene(kMenuScene); }

// A fixed share of the view's height keeps the handles the same size on screen at every zoom:
// 0.3325 units at the home half height of 9.5.
float LevelEditor::HandleRadius() const { return EditorSession::Current().viewHalfHeight * 0.035f; }

// Three radii above the top edge in the part's own frame, so the handle goes round with the part.
pel::Vec2 LevelEditor::RotateHandle(const LevelPart& p) const {
  return World(p, {0, p.height / 2 + HandleRadius() * 3});
}

pel::Vec2 LevelEditor::ResizeHandle(const LevelPart& p) const { return World(p, {p.width / 2, p.height / 2}); }

// Always straight below the centre, whatever the angle, and clear of the longer side. For a crate
// of 0.9 at the home view that is 0.45 + 0.9975 = 1.4475 units down.
pel::Vec2 LevelEditor::SpeedAnchor(const LevelPart& p) const {
  return {p.x, p.y - std::max(p.width, p.height) / 2 - HandleRadius() * 3};
}

// The velocity drawn as an offset from the anchor, in world axes; a part at rest has its handle on
// the anchor itself. HandlePointer does the reverse to read a speed from the pointer.
pel::Vec2 LevelEditor::SpeedHandle(const LevelPart& p) const {
  const pel::Vec2 a = SpeedAnchor(p);
  return {a.x + p.vx * kSpeedScale, a.y + p.vy * kSpeedScale};
}

int LevelEditor::PartAt(pel::Vec2 world) const {
  const auto& parts = EditorSession::Current().document.level().parts;
  // Half a handle radius of slack on each side makes thin parts such as dominoes easier to hit,
  // and it grows in world units as the view zooms out.
  const float pad = HandleRadius() * 0.5f;
  // The topmost first: parts placed later are drawn over earlier ones of the same order.
  for (int i = static_cast<int>(parts.size()) - 1; i >= 0; --i) {
    const LevelPart& p = parts[static_cast<std::size_t>(i)];
    // Testing in the part's own frame makes the box follow its rotation. A ball is tested as its
    // bounding square.
    const pel::Vec2 l = Local(p, world);
    if (std::abs(l.x) <= p.width / 2 + pad && std::abs(l.y) <= p.height / 2 + pad) return i;
  }
  return -1;
}

void LevelEditor::Prove() {
  const UserLevel& level = document().level();
  if (level.solution.empty()) return Status(needsSolutionPhrase);
  // A second press during a proof is ignored, so the running probes and the hash they belong to
  // stay together.
  if (prover_ && prover_->running()) return;
  std::string program = proverProgram;
  if (program.empty()) {
    std::error_code ec;
    // With no program set, the running executable is used, found through Linux's /proc. On failure
    // read_symlink gives an empty path instead of throwing.
    program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  }
  // A new prover replaces the last one and its results, so ReplayProbe has nothing to show until
  // this one has finished.
  prover_ = std::make_shared<LevelProver>();
  std::string error;
  if (!prover_->Start(level, program, 4, error)) {
    pel::Debug::LogError("[Editor] the level cannot be proven: " + error);
    prover_.reset();
    return Status(needsSolutionPhrase);
  }
  // Taken as the proof starts, so that PollProver can tell later whether the level is still the
  // one being proven.
  provingHash_ = LevelFile::ContentHash(level);
  pel::Debug::Log("[Editor] proving '" + level.name + "' with " + std::to_string(prover_->total()) + " probes");
  PollProver();
}

void LevelEditor::PollProver() {
  if (!prover_) return;
  // Comparing the state before and after Poll finds the one frame in which the proof ends, so its
  // result is reported once and later status lines are not overwritten.
  const bool wasRunning = prover_->running();
  prover_->Poll();
  pel::Localization& texts = pel::Localization::Get();
  if (prover_->running()) {
    texts.SetToken("PROVEDONE", std::to_string(prover_->done()));
    texts.SetToken("PROVETOTAL", std::to_string(prover_->total()));
    Status(provingPhrase);
    if (statusText) statusText->Refresh();
    return;
  }
  if (!wasRunning) return;
  EditorSession& s = EditorSession::Current();
  if (prover_->proven()) {
    // The proof is of the level as it was when Prove was pressed; an edit since is not proven.
    s.document.MarkProven(provingHash_);
    // MarkProven does nothing when the hash no longer matches, so a proof that passed on an older
    // state of the level shows up here.
    if (!s.document.proven()) {
      pel::Debug::Log("[Editor] '" + s.document.level().name + "' was changed while it was being proven");
      Status(changedWhileProvingPhrase);
      return;
    }
    pel::Debug::Log("[Editor] '" + s.document.level().name + "' is proven");
    Status(provenPhrase);
    return;
  }
  const std::string probe = prover_->failedProbe();
  bool shortcut = false;
  const LevelProver::Result* broken = nullptr;
  for (const auto& r : prover_->results()) {
    // A failed probe that was not meant to win is one that won: a shortcut past the intended
    // solution.
    if (r.name == probe) shortcut = !r.mustWin;
    // Keeps the first run that did not take place and has an error to tell.
    if (!broken && !r.ran && !r.error.empty()) broken = &r;
  }
  // A shortcut comes first: a probe that won without being meant to disproves the level, whatever
  // became of the other runs.
  if (broken && !shortcut) {
    // A run that failed proves nothing about the level: the line says which and why (the log has
    // the whole reason, the line its start).
    pel::Debug::LogError("[Editor] '" + s.document.level().name + "' is not proven: the run of '" + broken->name +
                         "' did not finish: " + broken->error);
    std::string reason = broken->error;
    // The cut falls on the last space among the first 58 bytes, so no word is split: with spaces
    // at 50 and 59, the first 50 bytes stay.
    if (reason.size() > 60) reason = reason.substr(0, reason.find_last_of(' ', 57)) + "…";
    texts.SetToken("PROVEPROBE", broken->name);
    texts.SetToken("PROVEREASON", reason);
    Status(runFailedPhrase);
    if (statusText) statusText->Refresh();
    return;
  }
  pel::Debug::Log("[Editor] '" + s.document.level().name + "' is not proven: the probe '" + probe + "' " +
                  (shortcut ? "wins" : "does not win"));
  texts.SetToken("PROVEPROBE", probe);
  Status(shortcut ? shortcutWinsPhrase : solutionFailsPhrase);
  if (statusText) statusText->Refresh();
}

// Refresh comes last so that the picture includes this frame's keys and pointer.
void LevelEditor::Update() {
  PollProver();
  HandleKeys();
  HandlePointer();
  Refresh();
}

void LevelEditor::EditText(int which) {
  // 0 types the name and 1 the tip; any other value stops typing and drops what was typed.
  typing_ = which == 0 || which == 1 ? which : -1;
  // Typing begins with the present text, so it can be corrected and not only replaced.
  typed_ = typing_ == 0 ? document().level().name : typing_ == 1 ? document().level().tip : std::string();
  // The field has the focus: a phone's keyboard comes up (in a browser), the window's text
  // input starts (an input method can compose); both go again when typing ends.
  if (typing_ >= 0) pel::WebKeyboard::Show();
  else pel::WebKeyboard::Hide();
  Refresh();
}

// Drops the typed text without storing it; KeepTyped stores it first. When nothing is being typed,
// the keyboard is left alone.
void LevelEditor::EndTyping() {
  if (typing_ < 0) return;
  typing_ = -1;
  pel::WebKeyboard::Hide();
}

bool LevelEditor::KeepTyped() {
  // SetName returns false both for a name it refuses and for one that is unchanged, so the
  // comparison tells them apart: confirming the old name counts as kept. A tip always counts as
  // kept.
  const bool kept = typing_ == 0 ? document().SetName(typed_) || typed_ == document().level().name
                                 : (document().SetTip(typed_), true);
  // Typing goes on after a refused name, so it can be put right.
  if (!kept) {
    Status(badNamePhrase);
    return false;
  }
  EndTyping();
  return true;
}

// Returns true when it has taken the keys, which keeps letters such as z or q in a name from also
// working as shortcuts.
bool LevelEditor::HandleTyping() {
  using pel::Input;
  if (typing_ < 0) return false;
  if (Input::GetKeyDown("escape")) {
    // Escape leaves the level's text as it was, since typed_ is only a draft until KeepTyped.
    EndTyping();
    return true;
  }
  // Text comes as the platform's text input gives it (keys, an input method, a phone's
  // keyboard), one whole character at a time; what a name or tip may not hold is left out.
  const std::string& text = Input::typedText();
  // The limits count bytes, not characters, so a three-byte Chinese character uses up three.
  const std::size_t limit = typing_ == 0 ? LevelFile::kMaxNameBytes : LevelFile::kMaxTipBytes;
  for (std::size_t at = 0; at < text.size();) {
    char32_t c = 0;
    std::size_t len = LevelFile::NextCharacter(text, at, c);
    // A byte that starts no readable character is stepped over; without the step the loop would
    // stay on it for ever.
    if (len == 0) {
      ++at;
      continue;
    }
    const std::string one = text.substr(at, len);
    at += len;
    // A character goes in whole or not at all, so the limit never leaves half of one at the end.
    const bool fits = typed_.size() + one.size() <= limit;
    if (fits && (typing_ == 0 ? LevelFile::IsNameCharacter(c) : LevelFile::IsText(one))) typed_ += one;
  }
  if (Input::GetKeyDown("backspace") && !typed_.empty()) {
    // The last whole character, not its last byte.
    std::size_t cut = typed_.size() - 1;
    while (cut > 0 && (static_cast<unsigned char>(typed_[cut]) & 0xC0) == 0x80) --cut;
    // cut now stands on the character's first byte, past any continuation bytes: for "é", stored
    // as C3 A9, it has gone back from A9 to C3 and both go.
    typed_.erase(cut);
  }
  if (Input::GetKeyDown("return") || Input::GetKeyDown("keypad enter")) KeepTyped();
  // True even when Enter has just ended typing, so the same key press does nothing more in this
  // frame.
  return true;
}

void LevelEditor::HandleKeys() {
  using pel::Input;
  if (HandleTyping()) return;
  EditorSession& s = EditorSession::Current();
  if (Input::GetKeyDown("z")) Undo();
  if (Input::GetKeyDown("y")) Redo();
  if (Input::GetKeyDown("delete") || Input::GetKeyDown("backspace")) DeleteSelected();
  // Positive degrees turn counter-clockwise, so q and e turn opposite ways by 15 degrees.
  if (Input::GetKeyDown("q")) RotateSelected(15);
  if (Input::GetKeyDown("e")) RotateSelected(-15);
  if (Input::GetKeyDown("=") || Input::GetKeyDown("keypad +")) ZoomIn();
  if (Input::GetKeyDown("-") || Input::GetKeyDown("keypad -")) ZoomOut();
  if (Input::GetKeyDown("t")) TestPlay();
  if (Input::GetKeyDown("escape")) picked_ = -1;
  // The wheel zooms about the pointer: the world point under it stays under it.
  if (const float wheel = Input::scrollDelta(); wheel != 0)
    if (pel::Camera* camera = pel::Camera::main()) {
      // Measured before the view changes, with the camera still as it was last placed.
      const pel::Vec2 before = camera->ScreenToWorldPoint(Input::pointer().position);
      // Each wheel step takes 15 percent off the half height: one step up turns 9.5 into 8.075,
      // one step down divides by 0.85.
      const float half = std::clamp(s.viewHalfHeight * std::pow(0.85f, wheel), minHalfHeight, maxHalfHeight);
      // k comes from the clamped height, so at a zoom limit it is 1 and the view does not creep
      // towards the pointer.
      const float k = half / s.viewHalfHeight;
      // The distance from pointer to centre shrinks with the view. With the pointer at x = 4, the
      // centre at 0 and k = 0.5, the centre goes to 2: half the distance at twice the scale, so
      // the point stays put on screen.
      s.viewCentre = {before.x + (s.viewCentre.x - before.x) * k, before.y + (s.viewCentre.y - before.y) * k};
      s.viewHalfHeight = half;
    }
  // A tenth of the half height, so a key press shifts the picture by the same amount at every
  // zoom.
  const float step = s.viewHalfHeight * 0.1f;
  if (Input::GetKeyDown("left")) s.viewCentre.x -= step;
  if (Input::GetKeyDown("right")) s.viewCentre.x += step;
  if (Input::GetKeyDown("up")) s.viewCentre.y += step;
  if (Input::GetKeyDown("down")) s.viewCentre.y -= step;
}

void LevelEditor::HandlePointer() {
  pel::Camera* camera = pel::Camera::main();
  if (!camera) return;
  EditorSession& s = EditorSession::Current();
  EditorDocument& doc = s.document;
  const pel::PointerState& pointer = pel::Input::pointer();
  const pel::Vec2 world = camera->ScreenToWorldPoint(pointer.position);
  // Edits assign to the same level object, so this reference keeps showing the present parts; a
  // reference to a single part must not be used after an edit.
  const auto& parts = doc.level().parts;
  // The pinch goes first, because a second finger must be able to take back what the first has
  // begun before the pointer edits anything more.
  if (HandlePinch()) return;
  // A press on the level while typing leaves the field, keeping what was typed when it may be
  // kept; the press itself edits nothing.
  if (typing_ >= 0 && pointer.downThisFrame && !UiHasPointer()) {
    // A name that is refused is dropped here, so the press always leaves the field and the level
    // keeps its old name.
    if (!KeepTyped()) EndTyping();
    return;
  }

  if (pointer.downThisFrame && !UiHasPointer()) {
    gesture_ = Gesture::None;
    // This and the next two lines remember the state at the press, before anything is placed or
    // selected; HandlePinch goes back to it when a second finger comes down.
    undoAtPress_ = doc.undoDepth();
    pickedAtPress_ = picked_;
    selectedAtPress_ = s.selected;
    // Wider than the drawn ring, so a handle need not be hit exactly.
    const float r = HandleRadius() * 1.6f;
    // A part picked on the palette is placed where the press lands, handles or not.
    if (picked_ < 0 && s.selected >= 0 && s.selected < static_cast<int>(parts.size())) {
      const LevelPart& p = parts[static_cast<std::size_t>(s.selected)];
      const pel::Vec2 rh = RotateHandle(p), sh = ResizeHandle(p);
      const pel::Vec2 vh = SpeedHandle(p);
      // Where handles overlap, the first match wins: speed, then rotate, then resize.
      if (IsLoose(p.kind) && std::hypot(world.x - vh.x, world.y - vh.y) <= r) gesture_ = Gesture::Speed;
      else if (std::hypot(world.x - rh.x, world.y - rh.y) <= r) gesture_ = Gesture::Rotate;
      else if (std::hypot(world.x - sh.x, world.y - sh.y) <= r) gesture_ = Gesture::Resize;
    }
    if (gesture_ == Gesture::None && picked_ >= 0) {
      doc.BeginGesture();
      const pel::Vec2 at{EditorDocument::Snap(world.x, gridStep), EditorDocument::Snap(world.y, gridStep)};
      const int added = doc.Add(Fresh(static_cast<PartKind>(picked_), at));
      // A full level leaves both the selection and the picked part as they were.
      if (added < 0) {
        doc.EndGesture();
        Status(fullPhrase);
        return;
      }
      s.selected = added;
      // No offset: the new part's centre follows the pointer until it is released.
      grabOffset_ = {0, 0};
      gesture_ = Gesture::Move;
      // Each pick places one part; the next press selects or pans again.
      picked_ = -1;
    } else if (gesture_ == Gesture::None) {
      const int hit = PartAt(world);
      // A press on empty ground gives -1, which also clears the selection.
      s.selected = hit;
      if (hit >= 0) {
        const LevelPart& p = parts[static_cast<std::size_t>(hit)];
        // The offset keeps the part from jumping its centre to the pointer: pressed at (2.5,
        // 0.25), a part at (2, 0) has the offset (-0.5, -0.25).
        grabOffset_ = {p.x - world.x, p.y - world.y};
        gesture_ = Gesture::Move;
      } else {
        // Panning changes the view and not the level, so it needs no document gesture.
        gesture_ = Gesture::Pan;
        panStartScreen_ = pointer.position;
        panStartCentre_ = s.viewCentre;
      }
    }
    if (gesture_ != Gesture::Pan && gesture_ != Gesture::None) doc.BeginGesture();
  }

  // The frame of the release counts too, so the pointer's last position is still applied.
  if (gesture_ != Gesture::None && (pointer.held || pointer.upThisFrame)) {
    const int i = s.selected;
    if (gesture_ == Gesture::Pan) {
      // The centre is worked out from where the press began and not from the last frame, so
      // rounding does not add up. Screen y grows downward and world y upward, hence the opposite
      // signs.
      const float ppu = camera->pixelsPerUnit();
      if (ppu > 0)
        s.viewCentre = {panStartCentre_.x - (pointer.position.x - panStartScreen_.x) / ppu,
                        panStartCentre_.y + (pointer.position.y - panStartScreen_.y) / ppu};
    } else if (i >= 0 && i < static_cast<int>(parts.size())) {
      // A copy, because the edits below replace the part it was read from.
      const LevelPart p = parts[static_cast<std::size_t>(i)];
      if (gesture_ == Gesture::Move) {
        // The centre is snapped, so many small pointer moves give the same place, and the document
        // ignores those as no change.
        doc.Move(i, EditorDocument::Snap(world.x + grabOffset_.x, gridStep),
                 EditorDocument::Snap(world.y + grabOffset_.y, gridStep));
      } else if (gesture_ == Gesture::Rotate) {
        // The handle points along the part's up: its angle is the pointer's about the centre,
        // less a quarter turn, snapped to 5 degrees.
        const float a = std::atan2(world.y - p.y, world.x - p.x) * 180 / kPi - 90;
        // A pointer directly to the right of the centre gives 0 - 90 = -90, so the part's top
        // faces right. One at 87 degrees gives -3, which rounds to -5.
        doc.Rotate(i, std::round(a / 5) * 5);
      } else if (gesture_ == Gesture::Speed) {
        // Half units a second, and none within a quarter of one.
        const pel::Vec2 a = SpeedAnchor(p);
        // Undoes the scale used by SpeedHandle, then rounds on doubled values: a speed of 1.3
        // becomes 2.6, then 3, then 1.5.
        auto speed = [](float d) { return std::round(d / kSpeedScale * 2) / 2; };
        doc.SetVelocity(i, speed(world.x - a.x), speed(world.y - a.y));
      } else if (gesture_ == Gesture::Resize) {
        // The centre stays and both sides move, so the size is twice the distance: 1.5 to the
        // right makes a width of 3. The absolute value keeps sizes positive when the pointer
        // crosses the centre.
        const pel::Vec2 l = Local(p, world);
        doc.Resize(i, EditorDocument::Snap(std::abs(l.x) * 2, gridStep),
                   EditorDocument::Snap(std::abs(l.y) * 2, gridStep));
      }
    }
  }
  // The second test ends a gesture whose release was never seen as upThisFrame, so it cannot carry
  // on into the next press.
  if (pointer.upThisFrame || (!pointer.held && gesture_ != Gesture::None)) {
    if (gesture_ != Gesture::Pan) doc.EndGesture();
    gesture_ = Gesture::None;
  }
}

bool LevelEditor::HandlePinch() {
  const std::vector<pel::Touch>& touches = pel::Input::touches();
  const pel::Touch* two[2] = {nullptr, nullptr};
  int held = 0;
  // A finger lifted in this frame no longer counts. The first two that are held make the pair, and
  // further ones are ignored.
  for (const pel::Touch& t : touches)
    if (!t.upThisFrame && held < 2) two[held++] = &t;
  if (held < 2) {
    // The pinch is over once every finger is lifted; until then the one left edits nothing.
    if (pinching_ && pel::Input::touchCount() == 0 && !pel::Input::pointer().held) pinching_ = false;
    // True tells HandlePointer to do nothing, so the finger left over from a pinch does not start
    // dragging a part.
    return pinching_;
  }
  pel::Camera* camera = pel::Camera::main();
  EditorSession& s = EditorSession::Current();
  const pel::Vec2 a = two[0]->position, b = two[1]->position;
  const pel::Vec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const float span = std::hypot(a.x - b.x, a.y - b.y);
  // A new pair of fingers starts from where they are, without a jump.
  if (!pinching_ || two[0]->id != pinchIds_[0] || two[1]->id != pinchIds_[1]) {
    pinchIds_[0] = two[0]->id;
    pinchIds_[1] = two[1]->id;
    if (!pinching_) {
      // What the first finger began is no edit: the part it placed, moved or turned goes back.
      if (gesture_ != Gesture::None && gesture_ != Gesture::Pan) {
        // Panning is left out of this: it made no edit, and the view stays where the first finger
        // moved it.
        s.document.RollBack(undoAtPress_);
        picked_ = pickedAtPress_;
        s.selected = selectedAtPress_;
      }
      gesture_ = Gesture::None;
      pinching_ = true;
    }
    // This frame only sets the base to measure from. When a finger is exchanged during a pinch,
    // just this base is renewed and nothing is taken back.
    pinchMid_ = mid;
    pinchSpan_ = span;
    return true;
  }
  // The span is a divisor below and the ratio sets the zoom, so two fingers on one point change
  // nothing.
  if (!camera || pinchSpan_ <= 0 || span <= 0) return true;
  const float ppu = camera->pixelsPerUnit();
  if (!(ppu > 0)) return true;
  // The world point that was between the fingers stays between them, at the new zoom.
  const pel::Vec2 held0 = camera->ScreenToWorldPoint(pinchMid_);
  // Spreading the fingers from 100 to 200 pixels halves the half height, say from 9.5 to 4.75,
  // which zooms in to twice the size.
  const float half = std::clamp(s.viewHalfHeight * pinchSpan_ / span, minHalfHeight, maxHalfHeight);
  // Pixels per unit go up as the half height goes down. The camera still has the old zoom, so the
  // new value is computed and not read from it.
  const float ppuNext = ppu * s.viewHalfHeight / half;
  const pel::Vec2 centreOnScreen = camera->WorldToScreenPoint(s.viewCentre);
  // Solves for the centre that puts held0 under the new midpoint. With the midpoint 100 pixels
  // right of the view's centre and 50 pixels per unit, the centre lies 2 units left of held0. The
  // sign for y is reversed because screen y grows downward.
  s.viewCentre = {held0.x - (mid.x - centreOnScreen.x) / ppuNext, held0.y + (mid.y - centreOnScreen.y) / ppuNext};
  s.viewHalfHeight = half;
  // Each step is measured from the one before, so a limit reached on the way does not have to be
  // unwound before the zoom reacts again.
  pinchMid_ = mid;
  pinchSpan_ = span;
  PlaceCamera();
  return true;
}

void LevelEditor::PlaceCamera() {
  pel::Camera* camera = pel::Camera::main();
  if (!camera) return;
  const EditorSession& s = EditorSession::Current();
  camera->orthographicSize = s.viewHalfHeight;
  camera->transform().SetPosition(pel::Vec3(s.viewCentre.x, s.viewCentre.y, -10));
}

void LevelEditor::BuildGrid() {
  const EditorSession& s = EditorSession::Current();
  // The exact comparison is meant: the values are copies of the view, so they differ only after it
  // has changed. A grid that is missing is built again even for the same view.
  if (s.viewHalfHeight == gridShownHalfHeight_ && s.viewCentre == gridShownCentre_ && grid_) return;
  gridShownHalfHeight_ = s.viewHalfHeight;
  gridShownCentre_ = s.viewCentre;
  if (pel::GameObject* old = grid_.get()) pel::Destroy(old);
  // Lines every unit, a stronger one every five; the snap step is finer than the lines shown.
  pel::Camera* camera = pel::Camera::main();
  // One unit more than is visible on each side keeps the ends of the lines out of sight. Without a
  // camera an aspect of 0.6 stands in.
  const float halfH = s.viewHalfHeight + 1, halfW = halfH * (camera ? camera->aspect() : 0.6f) + 1;
  const int x0 = static_cast<int>(std::floor(s.viewCentre.x - halfW)),
            x1 = static_cast<int>(std::ceil(s.viewCentre.x + halfW));
  const int y0 = static_cast<int>(std::floor(s.viewCentre.y - halfH)),
            y1 = static_cast<int>(std::ceil(s.viewCentre.y + halfH));
  std::string children;
  auto line = [&](float ax, float ay, float bx, float by, bool major) {
    if (!children.empty()) children += ",";
    const char* color = major ? "[1, 1, 1, 0.45]" : "[1, 1, 1, 0.2]";
    children +=
        "{\"name\": \"Line\", \"components\": [{\"type\": \"LineRenderer\", \"useWorldSpace\": true, "
        "\"startWidth\": 0.025, \"endWidth\": 0.025, \"startColor\": " +
        std::string(color) + ", \"endColor\": " + color +
        ", \"sortingOrder\": -9, \"material\": \"Materials/Level/Vertex\", "
        "\"numCapVertices\": 0, \"positions\": [[" +
        std::to_string(ax) + ", " + std::to_string(ay) + ", 0], [" + std::to_string(bx) + ", " + std::to_string(by) +
        ", 0]]}]}";
  };
  // At most 200 lines each way, however far the view is zoomed out. At the home view y runs from
  // -13 to 8, which makes 22 lines. The remainder is 0 for negative multiples of five as well, so
  // the strong lines go on evenly across zero.
  for (int x = x0; x <= x1 && x - x0 < 200; ++x)
    line(static_cast<float>(x), static_cast<float>(y0), static_cast<float>(x), static_cast<float>(y1), x % 5 == 0);
  for (int y = y0; y <= y1 && y - y0 < 200; ++y)
    line(static_cast<float>(x0), static_cast<float>(y), static_cast<float>(x1), static_cast<float>(y), y % 5 == 0);
  // The lines are children of one object, so the next rebuild removes them all by destroying that
  // object.
  grid_ = Make("{\"name\": \"Grid\", \"children\": [" + children + "]}", "editor:grid");
}

void LevelEditor::Refresh() {
  EditorSession& s = EditorSession::Current();
  const UserLevel& level = s.document.level();
  // The code below and the Selected methods index the parts with this, so a selection past the end
  // is dropped before anything uses it.
  if (s.selected >= static_cast<int>(level.parts.size())) s.selected = -1;
  PlaceCamera();
  BuildGrid();
  // The preview is rebuilt only when the level differs from the copy last shown. shownValid_
  // covers the first call, when shown_ is no level that was ever drawn.
  if (!shownValid_ || !(shown_ == level)) {
    if (pel::GameObject* old = preview_.get()) pel::Destroy(old);
    preview_ = Make(LevelFile::PreviewText(level), "editor:preview");
    shown_ = level;
    shownValid_ = true;
  }
  // The selection: its outline, the round handle that turns it and the square one that sizes it.
  const bool any = s.selected >= 0;
  // All five follow the selection here; the speed handle and arrow are switched again below, since
  // only loose parts have them.
  for (auto* h : {&selection_, &rotateHandle_, &resizeHandle_, &speedHandle_, &speedArrow_})
    if (pel::GameObject* o = h->get()) o->SetActive(any);
  if (any) {
    const LevelPart& p = level.parts[static_cast<std::size_t>(s.selected)];
    const float pad = 0.06f, r = HandleRadius();
    if (auto* lr = selection_ ? selection_->GetComponent<pel::LineRenderer>() : nullptr) {
      std::vector<pel::Vec3> pts;
      // The corners go round in order, so the closed line traces the outline and does not cross
      // itself.
      for (auto [sx, sy] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
        const pel::Vec2 w = World(p, {static_cast<float>(sx) * (p.width / 2 + pad),
                                      static_cast<float>(sy) * (p.height / 2 + pad)});
        pts.emplace_back(w.x, w.y, 0);
      }
      lr->SetPositions(std::move(pts));
    }
    auto ring = [&](pel::Handle<pel::GameObject>& handle, pel::Vec2 c, int sides) {
      auto* lr = handle ? handle->GetComponent<pel::LineRenderer>() : nullptr;
      if (!lr) return;
      std::vector<pel::Vec3> pts;
      for (int k = 0; k < sides; ++k) {
        // The eighth of a turn puts the corners at 45, 135, 225 and 315 degrees, so four sides
        // make a square level with the part, and the part's angle then turns it along. With 24 or
        // 16 sides the ring looks round.
        const float a = (static_cast<float>(k) / static_cast<float>(sides) + 0.125f) * 2 * kPi + p.angle * kPi / 180;
        pts.emplace_back(c.x + r * std::cos(a), c.y + r * std::sin(a), 0);
      }
      lr->SetPositions(std::move(pts));
    };
    ring(rotateHandle_, RotateHandle(p), 24);
    ring(resizeHandle_, ResizeHandle(p), 4);
    const bool loose = IsLoose(p.kind);
    if (pel::GameObject* o = speedHandle_.get()) o->SetActive(loose);
    if (pel::GameObject* o = speedArrow_.get()) o->SetActive(loose);
    if (loose) {
      ring(speedHandle_, SpeedHandle(p), 16);
      if (auto* lr = speedArrow_ ? speedArrow_->GetComponent<pel::LineRenderer>() : nullptr) {
        const pel::Vec2 a = SpeedAnchor(p), b = SpeedHandle(p);
        lr->SetPositions({pel::Vec3(a.x, a.y, 0), pel::Vec3(b.x, b.y, 0)});
      }
    }
  }
  if (pel::Text* t = titleText.get()) {
    // In signs and the part's phrase, so the line reads in either language.
    std::string line = level.name + "   ✎ " + Decimal(level.ink);
    // While the name is typed, the draft takes the place of both name and ink, with an underscore
    // as its cursor.
    if (typing_ == 0) line = typed_ + "_";
    if (any) {
      const LevelPart& p = level.parts[static_cast<std::size_t>(s.selected)];
      // The phrase is looked up by "EditorPart" and the kind's name, so each part kind needs a
      // phrase under that key.
      line += "   " + pel::Localization::Get().GetTranslation("EditorPart" + std::string(PartKindName(p.kind))) + " " +
              Decimal(p.angle) + "°";
      if (p.kind == PartKind::FinishZone) line += "  ◷ " + Decimal(p.holdSeconds) + " s";
      if (p.vx != 0 || p.vy != 0) line += "  ➚ " + Decimal(p.vx) + ", " + Decimal(p.vy);
    }
    // Two ticks mean proven, one that there is a solution but no proof of the level as it is now.
    if (s.IsProven()) line += "   ✓✓";
    else if (!level.solution.empty()) line += "   ✓";
    t->text = line;
  }
  if (pel::Text* t = tipText.get()) t->text = typing_ == 1 ? typed_ + "_" : level.tip;
  if (pel::Text* t = myLevelsText.get()) {
    const auto names = UserLevels::List(pel::Runtime::Current().dataDir());
    // Whether each shown level is proven is read from its file, once after the list or a file
    // of it changed, not every frame.
    if (names != listedNames_ || listStale_) {
      listedNames_ = names;
      listStale_ = false;
      // Sized to all names, so that indexing stays in range; only the six rows shown have their
      // files read, and the rest stay false.
      listedProven_.assign(names.size(), false);
      for (std::size_t i = 0; i < names.size() && i < 6; ++i) {
        UserLevel saved;
        std::string error;
        // A file that does not load counts as not proven, and its row is still listed.
        listedProven_[i] = UserLevels::Load(pel::Runtime::Current().dataDir(), names[i], saved, error) &&
                           LevelFile::IsProven(saved);
      }
    }
    // One line a row, beside its buttons: a name too long for the panel is cut short rather
    // than wrapped onto the next row's line.
    std::string list;
    // The two ticks and their space take three letters of the row, so a proven level's name gets
    // 12 and not 15.
    for (std::size_t i = 0; i < names.size() && i < 6; ++i)
      list += std::to_string(i + 1) + "  " + (listedProven_[i] ? "✓✓ " : "") +
              Elided(names[i], listedProven_[i] ? kListNameWidth - 3 : kListNameWidth) + "\n";
    t->text = list;
    // A row's play and edit buttons show only beside a level: an empty row offers nothing.
    pel::Runtime& rt = pel::Runtime::Current();
    for (std::size_t i = 0; i < 6; ++i) {
      // Rows and button names count from 1, like the index PlayMyLevel and EditMyLevel take: the
      // first row's play button is "Canvas/MyLevels/PlayMyLevel1".
      const std::string n = std::to_string(i + 1);
      for (const char* kind : {"Canvas/MyLevels/PlayMyLevel", "Canvas/MyLevels/EditMyLevel"})
        if (pel::GameObject* b = rt.FindByPath(kind + n)) b->SetActive(i < names.size());
    }
  }
}
