/*
 * Holds one level and its history as two stacks of whole copies. Each edit works on a copy of the
 * level and hands it to Change, which drops a copy equal to the level and otherwise records the
 * state before it. Undo and Redo carry copies from one stack to the other. The gesture flags
 * decide whether a change opens a step or joins the one already open, so BeginGesture must come
 * before the changes it is to bind.
 */
#include "game/editor/EditorDocument.h"

#include <algorithm>
#include <cmath>

#include "game/editor/LevelFile.h"

void EditorDocument::Reset(UserLevel level) {
  level_ = std::move(level);
  undo_.clear();
  redo_.clear();
  inGesture_ = gestureChanged_ = false;
}

// The test is written as a negation so that a NaN grid leaves v alone too. With a grid of 0.25,
// 1.3 becomes 5.2 steps, rounds to 5 and gives 1.25.
float EditorDocument::Snap(float v, float grid) {
  if (!(grid > 0)) return v;
  return std::round(v / grid) * grid;
}

// Each number is tested for being finite before it is clamped, because std::clamp lets NaN
// through.
LevelPart EditorDocument::Normalised(LevelPart p) {
  const float lim = LevelFile::kMaxCoordinate;
  p.x = std::clamp(std::isfinite(p.x) ? p.x : 0.f, -lim, lim);
  p.y = std::clamp(std::isfinite(p.y) ? p.y : 0.f, -lim, lim);
  p.width = std::clamp(std::isfinite(p.width) ? p.width : 1.f, LevelFile::kMinSize, LevelFile::kMaxSize);
  p.height = std::clamp(std::isfinite(p.height) ? p.height : 1.f, LevelFile::kMinSize, LevelFile::kMaxSize);
  // This comes after the clamps, so a ball's height is a width already within limits and whatever
  // height was asked for is dropped.
  if (p.kind == PartKind::Ball) p.height = p.width;
  // fmod keeps the sign and leaves a value between -360 and 360, so one turn added or taken away
  // is enough: 270 becomes -90, and -180 becomes 180.
  float a = std::isfinite(p.angle) ? std::fmod(p.angle, 360.f) : 0.f;
  if (a <= -180) a += 360;
  if (a > 180) a -= 360;
  p.angle = a;
  p.holdSeconds = std::clamp(std::isfinite(p.holdSeconds) ? p.holdSeconds : 3.f, 0.1f, 60.f);
  const float v = LevelFile::kMaxSpeed;
  p.vx = IsLoose(p.kind) && std::isfinite(p.vx) ? std::clamp(p.vx, -v, v) : 0.f;
  p.vy = IsLoose(p.kind) && std::isfinite(p.vy) ? std::clamp(p.vy, -v, v) : 0.f;
  return p;
}

// In a drag of three changes the first stores the level from before the drag and sets
// gestureChanged_; the other two only replace the level, so one Undo goes back to the start of the
// drag.
bool EditorDocument::Change(const UserLevel& next) {
  if (next == level_) return false;
  if (!inGesture_ || !gestureChanged_) {
    // The copy is taken before the proof is cleared, so the stored state still carries its mark.
    undo_.push_back(level_);
    if (undo_.size() > kHistory) undo_.erase(undo_.begin());
    redo_.clear();
    gestureChanged_ = inGesture_;
  }
  level_ = next;
  level_.proof.clear();
  return true;
}

bool EditorDocument::proven() const { return LevelFile::IsProven(level_); }

// The content may have changed since the hash was taken; then the two differ and nothing is
// marked.
void EditorDocument::MarkProven(const std::string& contentHash) {
  if (contentHash == LevelFile::ContentHash(level_)) level_.proof = contentHash;
}

// Parts are appended, so the new index is the last one and the indexes of the others stay as they
// were.
int EditorDocument::Add(LevelPart part) {
  if (level_.parts.size() >= LevelFile::kMaxParts) return -1;
  UserLevel next = level_;
  next.parts.push_back(Normalised(part));
  Change(next);
  return static_cast<int>(level_.parts.size()) - 1;
}

namespace {
bool Inside(const UserLevel& l, int i) { return i >= 0 && i < static_cast<int>(l.parts.size()); }
}  // namespace

bool EditorDocument::Move(int index, float x, float y) {
  if (!Inside(level_, index)) return false;
  UserLevel next = level_;
  LevelPart& p = next.parts[static_cast<std::size_t>(index)];
  p.x = x;
  p.y = y;
  p = Normalised(p);
  return Change(next);
}

bool EditorDocument::Rotate(int index, float degrees) {
  if (!Inside(level_, index)) return false;
  UserLevel next = level_;
  LevelPart& p = next.parts[static_cast<std::size_t>(index)];
  p.angle = degrees;
  p = Normalised(p);
  return Change(next);
}

bool EditorDocument::Resize(int index, float width, float height) {
  if (!Inside(level_, index)) return false;
  UserLevel next = level_;
  LevelPart& p = next.parts[static_cast<std::size_t>(index)];
  p.width = width;
  p.height = height;
  p = Normalised(p);
  return Change(next);
}

bool EditorDocument::SetHold(int index, float seconds) {
  if (!Inside(level_, index)) return false;
  UserLevel next = level_;
  LevelPart& p = next.parts[static_cast<std::size_t>(index)];
  p.holdSeconds = seconds;
  p = Normalised(p);
  return Change(next);
}

// Other kinds are refused here, since Normalised would set their speed back to zero.
bool EditorDocument::SetVelocity(int index, float vx, float vy) {
  if (!Inside(level_, index) || !IsLoose(level_.parts[static_cast<std::size_t>(index)].kind)) return false;
  UserLevel next = level_;
  LevelPart& p = next.parts[static_cast<std::size_t>(index)];
  p.vx = vx;
  p.vy = vy;
  p = Normalised(p);
  return Change(next);
}

// The parts after index move down by one, so an index held by a caller may afterwards mean another
// part.
bool EditorDocument::Remove(int index) {
  if (!Inside(level_, index)) return false;
  UserLevel next = level_;
  next.parts.erase(next.parts.begin() + index);
  return Change(next);
}

bool EditorDocument::SetName(std::string name) {
  if (!LevelFile::IsValidName(name)) return false;
  UserLevel next = level_;
  next.name = std::move(name);
  return Change(next);
}

bool EditorDocument::SetTip(std::string tip) {
  if (tip.size() > LevelFile::kMaxTipBytes) tip.resize(LevelFile::kMaxTipBytes);
  UserLevel next = level_;
  next.tip = std::move(tip);
  return Change(next);
}

bool EditorDocument::SetInk(float ink) {
  if (!std::isfinite(ink)) return false;
  UserLevel next = level_;
  next.ink = std::clamp(ink, 0.1f, 1000.f);
  return Change(next);
}

bool EditorDocument::SetSolution(std::vector<SolutionStep> steps) {
  if (steps.size() > LevelFile::kMaxSteps) return false;
  UserLevel next = level_;
  next.solution = std::move(steps);
  return Change(next);
}

void EditorDocument::BeginGesture() {
  inGesture_ = true;
  gestureChanged_ = false;
}

void EditorDocument::EndGesture() { inGesture_ = gestureChanged_ = false; }

bool EditorDocument::Undo() {
  if (undo_.empty()) return false;
  // Closing the gesture makes the next change record a step of its own.
  EndGesture();
  redo_.push_back(level_);
  level_ = undo_.back();
  undo_.pop_back();
  // A step back is an edit too: even to the very level proven, the proof is not carried.
  level_.proof.clear();
  return true;
}

bool EditorDocument::Redo() {
  if (redo_.empty()) return false;
  EndGesture();
  undo_.push_back(level_);
  level_ = redo_.back();
  redo_.pop_back();
  level_.proof.clear();
  return true;
}

// Unlike Undo, this keeps the proof stored in the copy it returns to, and it puts nothing on the
// redo stack.
void EditorDocument::RollBack(std::size_t depth) {
  EndGesture();
  while (undo_.size() > depth) {
    level_ = undo_.back();
    undo_.pop_back();
  }
}
