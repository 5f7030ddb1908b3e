#pragma once
// A level a player makes: the parts placed in it, its ink, name and tip, and the author's
// winning play (strokes, taps and waits) that is its solution and hint. Plain values compared
// member by member, so an edit undone, or a level saved and read back, can be checked to be the
// same level exactly. What a part looks like and how it behaves in play is LevelFile's.
#include <string>
#include <string_view>
#include <vector>

enum class PartKind {
  Ground,      // solid ground piece (grey-tagged: a shape finished inside it is refused)
  Wall,        // an invisible side wall
  Shelf,       // a static plank at any angle: shelves and ramps
  Obstacle,    // a grey block no shape may be drawn over
  Spikes,      // a row of spikes: a drawn shape touching them is lost
  RedZone,     // no drawing inside
  FinishZone,  // must hold a shape for holdSeconds
  Crate,       // loose props
  Ball,
  Domino,
  Lever,  // a loose plank pinned at its centre to a fulcrum
};
inline constexpr int kPartKindCount = 11;

// Crates, balls, dominoes and levers: bodies that fall, roll and may start moving.
constexpr bool IsLoose(PartKind kind) {
  return kind == PartKind::Crate || kind == PartKind::Ball || kind == PartKind::Domino || kind == PartKind::Lever;
}

// The name a part's object carries in the level template; "" for a value outside the kinds.
std::string_view PartKindName(PartKind kind);
// The kind named name; false when it names none.
bool PartKindFromName(std::string_view name, PartKind& out);

struct LevelPart {
  PartKind kind = PartKind::Shelf;
  float x = 0, y = 0;              // centre, world units
  float width = 2, height = 0.5f;  // a ball's width is its diameter (height follows it)
  float angle = 0;                 // degrees, counter-clockwise
  float holdSeconds = 3;           // finish zones only
  float vx = 0, vy = 0;            // loose props: the speed they start moving with, units a second
  bool operator==(const LevelPart&) const = default;
};

struct LevelPoint {
  float x = 0, y = 0;
  bool operator==(const LevelPoint&) const = default;
};

struct SolutionStep {
  enum class Kind { Draw, Tap, Wait };
  Kind kind = Kind::Draw;
  std::vector<LevelPoint> outline;  // Draw: the stroke, world units
  LevelPoint at;                    // Tap
  float seconds = 0;                // Wait
  bool operator==(const SolutionStep&) const = default;
};

struct UserLevel {
  std::string name;  // also its file name: see UserLevels::IsValidName
  std::string tip;
  float ink = 10;  // per stroke, as a drawn line spends it
  std::vector<LevelPart> parts;
  std::vector<SolutionStep> solution;
  // The proof's mark: the SHA-256 (hex) of the level's content (LevelFile::ContentHash) when a
  // proof passed on it; empty when it was never proven. It is believed only while it is still
  // the hash of the content (LevelFile::IsProven), so a level changed after, or a file claiming
  // a proof of other content, reads as not proven.
  std::string proof;
  bool operator==(const UserLevel&) const = default;
};
