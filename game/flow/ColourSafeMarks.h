#pragma once
// The colour-safe mode's marks on a level: what the level tells by colour alone it also tells
// by pattern and outline, so a player who cannot tell yellow, red and green apart still can.
// A finish zone gets a solid dark outline and a target in its middle; a red zone a dark
// cross-hatching and outline; a row of spikes a dark zigzag along its teeth; a zone's hold bar
// a dark frame and slanted stripes over its fill. The marks are line strokes in holders named
// kHolderName under each element, so they move and hide with it.
namespace pel {
class GameObject;
}

class ColourSafeMarks {
 public:
  static constexpr const char* kHolderName = "SafeMarks";

  // Adds the marks to every finish zone, red zone and spike row of the running scene (on), or
  // takes them all away (off). Applying twice leaves one set.
  static void ApplyToScene(bool on);
};
