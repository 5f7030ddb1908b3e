#pragma once
// What the editor keeps while the player goes to test-play and back, or to the menu and back:
// the level being made and its history, the view, the selection, and what the last test-play
// left. One per running game (a RuntimeStatic), so every test case starts with none.
// Main thread only.
#include "engine/core/Math.h"
#include "game/editor/EditorDocument.h"

struct EditorSession {
  bool started = false;  // a level has been set up (new, or opened from My levels)
  EditorDocument document;
  // The view: the level's play area above the palette, which covers the bottom of the screen.
  static constexpr pel::Vec2 kHomeCentre{0, -2.5f};
  static constexpr float kHomeHalfHeight = 9.5f;
  pel::Vec2 viewCentre = kHomeCentre;
  float viewHalfHeight = kHomeHalfHeight;  // the camera's orthographic size
  int selected = -1;
  bool testPlaying = false;       // a test-play was started and has not come back
  bool solutionRecorded = false;  // the last test-play was won: its play is the solution
  // The level carries the mark of a proof of exactly what it is now (kept in its file too).
  bool IsProven() const { return document.proven(); }

  // The running game's session.
  static EditorSession& Current();
};
