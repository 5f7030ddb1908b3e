#pragma once
// A user level as one file, in the format the game ships its levels in: the level template (as
// under resources/Levels) and its solution entry (as in Levels/Solutions.json, with the drawn
// outlines carried inline, since a user level has no hint templates of its own):
//
//   { "format": "pelmora-level", "version": 1, "ink": 10,
//     "template": { "name": ..., "tag": "level", "children": [ one object per part ] },
//     "solution": { "level": 0, "name": ..., "tutorial": false, "idea": <tip>,
//                   "zones": [ { "box": [x0, y0, x1, y1], "guarded": false, "time": 3 } ],
//                   "steps": [ { "draw": 1 }, { "tap": [x, y] }, { "wait": 1.5 } ],
//                   "outlines": [ [ [x, y], ... ] ] },
//     "proven": { "sha256": <hex> } }
//
// "proven" is there only for a level whose proof passed: the SHA-256 of the file as written
// without it (the level's content). Files from before it read as not proven; a mark that is not
// the hash of the content it sits beside is dropped on reading, never believed.
//
// Reading is strict, as for any resource from outside: every value is checked for its type and
// range, every component type in the template must be one a part is made of, and the level the
// game plays is always made again from the parts read (Template), never taken from the file,
// so nothing in a file reaches the running scene but parts. Any thread; no runtime needed.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/editor/UserLevel.h"

class LevelFile {
 public:
  static constexpr std::size_t kMaxBytes = 1u << 20;
  static constexpr std::size_t kMaxParts = 300;
  static constexpr std::size_t kMaxSteps = 100;
  static constexpr std::size_t kMaxOutlinePoints = 4000;
  static constexpr float kMaxCoordinate = 100;  // |x|, |y| of any point, world units
  static constexpr float kMinSize = 0.05f, kMaxSize = 60;
  static constexpr float kMaxSpeed = 30;  // a loose prop's start speed, each axis
  static constexpr std::size_t kMaxNameBytes = 40, kMaxTipBytes = 300;

  // The whole file.
  static std::string Write(const UserLevel& level);
  // Reads a whole file into out. False, with a reason naming what and where, on anything
  // malformed, out of range or unknown; out is then unchanged.
  static bool Read(std::string_view text, UserLevel& out, std::string& error);
  // The SHA-256 (64 lowercase hex digits) of the level's content: the file Write makes, without
  // the proof's mark.
  static std::string ContentHash(const UserLevel& level);
  // level carries a mark of a proof of exactly its content.
  static bool IsProven(const UserLevel& level);
  // The level template alone, as the play scene instantiates it (Template::FromText).
  static std::string TemplateText(const UserLevel& level);
  // The level as the editor shows it: the same pictures, without bodies, colliders or zones,
  // and walls drawn where they stand.
  static std::string PreviewText(const UserLevel& level);
  // One hint template per drawn stroke of the solution, in order: the stroke's outline to show
  // (hint 1) or trace (hint 2), filled, with a body held still until it is traced.
  static std::vector<std::string> HintTexts(const UserLevel& level);
  // A name a level may have: 1 to kMaxNameBytes of UTF-8 letters (IsNameCharacter), digits,
  // '_' and '-', and spaces inside; it is also the level's file name, so nothing that could
  // leave a folder.
  static bool IsValidName(std::string_view name);
  // Latin letters (with accents), Greek, Cyrillic, kana, Chinese characters and Hangul, ASCII
  // digits, '_', '-' and space.
  static bool IsNameCharacter(char32_t c);
  // Valid UTF-8 (shortest forms) with no control characters: what a tip may be.
  static bool IsText(std::string_view text);
  // Decodes the UTF-8 character at byte at of text into out; its length in bytes, 0 when the
  // bytes there are no valid character (or at is at the end).
  static std::size_t NextCharacter(std::string_view text, std::size_t at, char32_t& out);
};
