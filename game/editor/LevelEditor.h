#pragma once
// The level editor scene: a grid with snapping, a view that pans (drag on empty ground, arrow
// keys) and zooms (buttons, + and -), a palette of the parts levels are made of, and the
// pointer to place, select, move, rotate (the round handle) and resize (the square handle) them;
// delete, undo and redo of every edit; the level's ink, a finish zone's hold time, the name and
// tip; test-play through the play scene, save to My levels, and the player's saved levels to
// open. The level lives in the EditorSession, so test-play and back finds it as it was left.
// Buttons of the scene call the methods below by name. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/LocalizationPhrase.h"
#include "game/editor/LevelProver.h"
#include "game/editor/UserLevel.h"

namespace pel {
class Text;
class LocalizedText;
class LineRenderer;
}  // namespace pel
class EditorDocument;

class LevelEditor : public pel::Component {
 public:
  static LevelEditor* Instance();

  float gridStep = 0.25f;                       // authored: snapping, world units
  float minHalfHeight = 3, maxHalfHeight = 20;  // authored: zoom limits
  pel::Handle<pel::Text> titleText;             // authored: name, ink, hold time
  pel::Handle<pel::LocalizedText> statusText;   // authored: what the last action did
  pel::Handle<pel::Text> myLevelsText;          // authored: the saved levels, numbered
  pel::Handle<pel::Text> tipText;               // authored; may be absent: the level's tip
  pel::LocalizationPhrase savedPhrase, saveFailedPhrase, recordedPhrase, notWonPhrase, nothingSelectedPhrase,
      fullPhrase, openedPhrase, noSuchLevelPhrase, provingPhrase, provenPhrase, shortcutWinsPhrase, solutionFailsPhrase,
      needsSolutionPhrase, nothingToReplayPhrase, exportedPhrase, importedPhrase, importRefusedPhrase, badNamePhrase,
      changedWhileProvingPhrase, runFailedPhrase;
  // The game program the proof runs, one headless run per probe; empty: this program.
  std::string proverProgram;

  static void Reflect(pel::Fields<LevelEditor>& f);

  // The palette: the kind a press on empty ground places next (PartKind as int; -1: select).
  void PickPart(int kind);
  void Undo();
  void Redo();
  void DeleteSelected();
  void RotateSelected(int degrees);
  void ResizeSelected(int percent);  // both sides by percent of their size (+ or -)
  void ChangeHold(int tenths);       // the selected finish zone's hold time
  void ChangeInk(int tenths);
  void ZoomIn();
  void ZoomOut();
  void NewLevel();
  void TestPlay();
  void Save();
  void PlayMyLevel(int index);  // 1-based, in the order of the list shown
  void EditMyLevel(int index);
  void BackToMenu();
  // The level (saved first) as one file in the data folder's Exports; and every file in its
  // Imports added to My levels, the refused ones named in the log with their reasons.
  void ExportLevel();
  // Typing the level's name (0) or tip (1): the text the platform's text input gives (a
  // keyboard, an input method, a phone's on-screen keyboard, which comes up while the field
  // has the focus); Backspace takes a character back, Return (or a press on the level) keeps
  // it, Escape drops it. While typing, the keys are text, not shortcuts.
  void EditText(int which);
  bool typing() const { return typing_ >= 0; }
  void ImportLevels();
  // Proves the level in the background (LevelProver); the status line shows the progress, then
  // the result, naming the probe that went the wrong way.
  void Prove();
  const LevelProver* prover() const { return prover_.get(); }
  // Test-plays the level with the probe the last proof named, played by itself.
  void ReplayProbe();

  EditorDocument& document();
  int selected() const;
  int pickedKind() const { return picked_; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  enum class Gesture { None, Move, Rotate, Resize, Pan, Speed };
  // A loose prop's start speed is drawn as an arrow from below it: the green handle at its tip,
  // kSpeedScale units of arrow for each unit a second.
  static constexpr float kSpeedScale = 0.25f;
  pel::Vec2 SpeedAnchor(const LevelPart& p) const;
  pel::Vec2 SpeedHandle(const LevelPart& p) const;
  void Status(const pel::LocalizationPhrase& phrase);
  void HandlePointer();
  // Two fingers: the view zooms about the point between them and follows it (a pinch and a
  // two-finger pan), within the zoom limits; while two are down nothing is edited, and the
  // one-finger gesture they interrupted is taken back. True while the fingers are the pinch's.
  bool HandlePinch();
  void HandleKeys();
  void Refresh();  // preview, grid, selection, texts from the session
  void BuildGrid();
  void PlaceCamera();
  int PartAt(pel::Vec2 world) const;
  pel::Vec2 RotateHandle(const LevelPart& p) const;
  pel::Vec2 ResizeHandle(const LevelPart& p) const;
  float HandleRadius() const;

  void PollProver();
  void StartTestPlay(const LevelProver::Probe* replay);
  std::shared_ptr<LevelProver> prover_;
  std::string provingHash_;  // the content of the level being proven (LevelFile::ContentHash)  // shared by a copy of
                             // the editor, which copies share runs
  bool HandleTyping();
  bool KeepTyped();  // false (and typing goes on) for a name that may not be
  void EndTyping();
  int typing_ = -1;  // 0 name, 1 tip, -1 none
  std::string typed_;
  int picked_ = -1;
  Gesture gesture_ = Gesture::None;
  bool pinching_ = false;  // two fingers are down, or were and not all are lifted yet
  pel::Vec2 pinchMid_;     // last frame's point between the two fingers, screen pixels
  float pinchSpan_ = 0;    // and their distance
  long long pinchIds_[2] = {-1, -1};
  std::size_t undoAtPress_ = 0;  // the history's depth when the pointer went down
  int pickedAtPress_ = -1, selectedAtPress_ = -1;
  pel::Vec2 grabOffset_;
  pel::Vec2 panStartScreen_, panStartCentre_;
  std::vector<std::string> listedNames_;  // My levels as last shown, and which of them are proven
  std::vector<bool> listedProven_;
  bool listStale_ = true;
  UserLevel shown_;
  bool shownValid_ = false;
  float gridShownHalfHeight_ = -1;
  pel::Vec2 gridShownCentre_{1e9f, 1e9f};
  pel::Handle<pel::GameObject> preview_, grid_, selection_, rotateHandle_, resizeHandle_, speedHandle_, speedArrow_;
  static inline pel::Handle<LevelEditor> instance;
};
