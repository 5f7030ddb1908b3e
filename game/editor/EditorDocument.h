#pragma once
// The level being edited and its history: every edit is one step that Undo takes back and Redo
// puts again, each returning the level to exactly the state it had (whole copies of the level,
// which is small, rather than inverse operations that could drift). A drag or a turn of the
// handle is many changes but one step: changes between BeginGesture and EndGesture go together.
// Values are kept inside what a level file may hold (LevelFile's limits). Main thread only.
#include <cstddef>
#include <string>
#include <vector>

#include "game/editor/UserLevel.h"

class EditorDocument {
 public:
  static constexpr std::size_t kHistory = 200;  // steps kept to undo

  const UserLevel& level() const { return level_; }
  // Starts over on level, with no history.
  void Reset(UserLevel level);

  // Each returns false (and records nothing) for an index outside the parts or no change.
  int Add(LevelPart part);  // the new part's index; -1 when the level is full
  bool Move(int index, float x, float y);
  bool Rotate(int index, float degrees);
  bool Resize(int index, float width, float height);
  bool SetHold(int index, float seconds);
  bool SetVelocity(int index, float vx, float vy);  // loose props only
  bool Remove(int index);
  bool SetName(std::string name);
  bool SetTip(std::string tip);
  bool SetInk(float ink);
  bool SetSolution(std::vector<SolutionStep> steps);

  // Marks the level proven when contentHash (LevelFile::ContentHash of the level a proof passed
  // on) is still its content's; not an edit, so not a step. Every edit, undo and redo after it
  // takes the mark away.
  void MarkProven(const std::string& contentHash);
  bool proven() const;

  void BeginGesture();
  void EndGesture();

  bool Undo();
  bool Redo();
  // Takes back every step made since the history was undoDepth() deep, leaving nothing to redo
  // of them: a gesture that turned out not to be an edit (a second finger came down).
  std::size_t undoDepth() const { return undo_.size(); }
  void RollBack(std::size_t depth);
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }

  // v to the nearest multiple of grid (grid <= 0: unchanged).
  static float Snap(float v, float grid);
  // A part as the editor keeps it: sizes and places inside the file's limits, a ball round,
  // the angle in (-180, 180].
  static LevelPart Normalised(LevelPart part);

 private:
  bool Change(const UserLevel& next);
  UserLevel level_;
  std::vector<UserLevel> undo_, redo_;
  bool inGesture_ = false;
  bool gestureChanged_ = false;
};
