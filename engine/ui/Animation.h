#pragma once
// Named clips of keyframes for canvas elements (and plain objects): the position (a
// RectTransform's anchoredPosition, else the local x and y), the local scale (x, y) and an
// alpha (the object's CanvasGroup if it has one, else the colour alpha of its graphics).
// Keys hold a time "t" in seconds, a value "v" and the easing "ease" of the segment that
// starts at them (Linear, EaseIn, EaseOut, EaseInOut, Step). Before the first key a track
// holds its first value, after the last its last. A clip lasts until its latest key:
//   {"type": "Animation", "clips": [ {"name": "Show",
//      "scale": [ {"t": 0, "v": [0.6, 0.6], "ease": "EaseOut"}, {"t": 0.2, "v": [1, 1]} ],
//      "alpha": [ {"t": 0, "v": 1}, {"t": 1.5, "v": 1}, {"t": 2, "v": 0} ] } ] }
// Play() starts the default clip (defaultClip, else the first) from its start and shows its
// first frame at once; the clip then advances in Update with game time (or unscaled time).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace pel {

enum class AnimationEase { Linear, EaseIn, EaseOut, EaseInOut, Step };

struct AnimationKey {
  float t = 0;
  Vec2 v;
  AnimationEase ease = AnimationEase::Linear;
  static void Reflect(Fields<AnimationKey>& f);
};

struct AnimationFloatKey {
  float t = 0;
  float v = 0;
  AnimationEase ease = AnimationEase::Linear;
  static void Reflect(Fields<AnimationFloatKey>& f);
};

struct AnimationClip {
  std::string name;
  bool loop = false;
  std::vector<AnimationKey> position;
  std::vector<AnimationKey> scale;
  std::vector<AnimationFloatKey> alpha;

  static void Reflect(Fields<AnimationClip>& f);
  // Time of the latest key.
  float length() const;
};

class Animation : public Component {
 public:
  std::vector<AnimationClip> clips;
  std::string defaultClip;
  bool playOnEnable = false;
  bool useUnscaledTime = false;

  static void Reflect(Fields<Animation>& f);

  // Starts the default clip from its start; false when there is no clip.
  bool Play();
  // Starts the named clip from its start; false (logged) when there is no such clip.
  bool Play(std::string_view clip);
  // Stops where it is: the object keeps the values of the last shown frame.
  void Stop();
  bool isPlaying() const { return playing_; }
  float time() const { return static_cast<float>(time_); }
  const AnimationClip* currentClip() const;
  const AnimationClip* FindClip(std::string_view name) const;
  // Shows a clip's frame at time t without playing.
  void Sample(const AnimationClip& clip, float t);

  void OnEnable() override;
  void Update() override;

  // Reduced motion, for players bothered by it: every clip shows its position and scale
  // tracks at their last key (a pop-in at its resting size, a pulse at rest) while its alpha
  // still plays. Off at every Runtime start.
  static void SetReducedMotion(bool on);
  static bool reducedMotion();

 private:
  int current_ = -1;
  double time_ = 0;  // summed in double: sixty 1/60 s frames make one second
  bool playing_ = false;
};

// Easing names in files: "Linear", "EaseIn", "EaseOut", "EaseInOut", "Step" (or 0..4).
template <>
struct FieldCodec<AnimationEase> {
  static constexpr bool kHasRefs = false;
  static void Load(AnimationEase& v, const Json& j, LoadContext& ctx);
  static void Remap(AnimationEase&, const RemapTable&) {}
};

}  // namespace pel
