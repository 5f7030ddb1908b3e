/*
 * Poses an object from keyframe tracks, working out the whole pose afresh from a clip and a time,
 * so no error builds up on the object. Play selects a clip by its index in clips, sets the clock
 * to 0 and samples; Update moves the clock and samples through the same Sample, which can also be
 * called alone without touching playback. The reduced motion flag is shared by all animations and
 * read at each sample, so a change shows in clips already running.
 */
#include "engine/ui/Animation.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/core/RuntimeStatic.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace pel {

namespace {

// A name's place here is the number cast to AnimationEase, so the order must match the enum.
constexpr std::array<const char*, 5> kEaseNames = {"Linear", "EaseIn", "EaseOut", "EaseInOut", "Step"};

// Maps segment progress u in 0..1 to eased progress. EaseInOut joins two parabolas at 0.5: u =
// 0.25 gives 0.125 and u = 0.75 gives 0.875. Step stays at 0 through the segment, so the value
// jumps when the next key is reached.
float Ease(AnimationEase e, float u) {
  switch (e) {
    case AnimationEase::Linear: return u;
    case AnimationEase::EaseIn: return u * u;
    case AnimationEase::EaseOut: return 1 - (1 - u) * (1 - u);
    case AnimationEase::EaseInOut: return u < 0.5f ? 2 * u * u : 1 - 2 * (1 - u) * (1 - u);
    case AnimationEase::Step: return u < 1 ? 0.f : 1.f;
  }
  return u;
}

// Keys are sorted by time when sampled; files may list them in any order.
template <class Key, class V>
bool SampleTrack(std::vector<Key> keys, float t, V& out) {
  // False leaves out untouched; Sample then leaves that property of the object alone.
  if (keys.empty()) return false;
  // The sort is stable, so keys sharing a time keep their listed order, which makes a sudden jump
  // possible between two of them.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.t < b.t; });
  if (t <= keys.front().t) {
    out = keys.front().v;
    return true;
  }
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    const Key& a = keys[i];
    const Key& b = keys[i + 1];
    if (t < b.t) {
      float span = b.t - a.t;
      // The earlier key's ease shapes the segment: from 0.6 at 0 s to 1 at 0.2 s with EaseOut, t =
      // 0.1 gives u = 0.75 and a value of 0.9.
      float u = span > 0 ? Ease(a.ease, (t - a.t) / span) : 1.f;
      out = a.v + (b.v - a.v) * u;
      return true;
    }
  }
  out = keys.back().v;
  return true;
}

}  // namespace

void FieldCodec<AnimationEase>::Load(AnimationEase& v, const Json& j, LoadContext& ctx) {
  int n = static_cast<int>(v);
  if (ReadNamedEnum(n, kEaseNames, "easing", "Linear, EaseIn, EaseOut, EaseInOut, Step", j, ctx))
    v = static_cast<AnimationEase>(n);
}

void AnimationKey::Reflect(Fields<AnimationKey>& f) {
  f.Add("t", &AnimationKey::t).Add("v", &AnimationKey::v).Add("ease", &AnimationKey::ease);
}

void AnimationFloatKey::Reflect(Fields<AnimationFloatKey>& f) {
  f.Add("t", &AnimationFloatKey::t).Add("v", &AnimationFloatKey::v).Add("ease", &AnimationFloatKey::ease);
}

void AnimationClip::Reflect(Fields<AnimationClip>& f) {
  f.Add("name", &AnimationClip::name)
      .Add("loop", &AnimationClip::loop)
      .Add("position", &AnimationClip::position)
      .Add("scale", &AnimationClip::scale)
      .Add("alpha", &AnimationClip::alpha);
}

float AnimationClip::length() const {
  float end = 0;
  for (auto& k : position) end = std::max(end, k.t);
  for (auto& k : scale) end = std::max(end, k.t);
  for (auto& k : alpha) end = std::max(end, k.t);
  return end;
}

void Animation::Reflect(Fields<Animation>& f) {
  f.Add("clips", &Animation::clips)
      .Add("defaultClip", &Animation::defaultClip)
      .Add("playOnEnable", &Animation::playOnEnable)
      .Add("useUnscaledTime", &Animation::useUnscaledTime);
}

const AnimationClip* Animation::FindClip(std::string_view name) const {
  for (auto& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

const AnimationClip* Animation::currentClip() const {
  // The index is checked on each call because clips is public and may have shrunk since Play.
  return current_ >= 0 && current_ < static_cast<int>(clips.size()) ? &clips[current_] : nullptr;
}

bool Animation::Play() {
  if (clips.empty()) return false;
  // A defaultClip that matches nothing fails with the warning; it does not fall back to the first
  // clip.
  if (!defaultClip.empty()) return Play(defaultClip);
  return Play(clips.front().name);
}

// The first clip of that name wins. On failure nothing is changed, so a clip already playing goes
// on.
bool Animation::Play(std::string_view clip) {
  for (std::size_t i = 0; i < clips.size(); ++i)
    if (clips[i].name == clip) {
      current_ = static_cast<int>(i);
      time_ = 0;
      playing_ = true;
      Sample(clips[i], 0);
      return true;
    }
  Debug::LogWarning("[UI] '" + (gameObject() ? name() : std::string("?")) + "' has no animation clip '" +
                    std::string(clip) + "'");
  return false;
}

void Animation::Stop() { playing_ = false; }

namespace {
RuntimeStatic<bool> g_reducedMotion{false};
}

void Animation::SetReducedMotion(bool on) { g_reducedMotion = on; }

bool Animation::reducedMotion() {
  const bool* on = g_reducedMotion.TryGet();
  return on && *on;
}

void Animation::Sample(const AnimationClip& clip, float t) {
  GameObject* o = gameObject();
  if (!o) return;
  const bool still = reducedMotion();
  auto moveAt = [&](const std::vector<AnimationKey>& track) { return still && !track.empty() ? track.back().t : t; };
  Vec2 v;
  if (SampleTrack(clip.position, moveAt(clip.position), v)) {
    if (auto* rt = o->GetComponent<RectTransform>()) {
      rt->anchoredPosition = v;
    } else {
      // Tracks carry only x and y, so z is read back and kept.
      Vec3 p = o->transform().localPosition();
      o->transform().SetLocalPosition({v.x, v.y, p.z});
    }
  }
  if (SampleTrack(clip.scale, moveAt(clip.scale), v)) {
    Vec3 s = o->transform().localScale();
    o->transform().SetLocalScale({v.x, v.y, s.z});
  }
  float a = 0;
  if (SampleTrack(clip.alpha, t, a)) {
    // With a group present the graphics' own colours are not touched.
    if (auto* group = o->GetComponent<CanvasGroup>()) {
      group->alpha = Clamp01(a);
    } else {
      for (auto* g : o->GetComponents<Graphic>()) g->color.a = Clamp01(a);
    }
  }
}

void Animation::OnEnable() {
  if (playOnEnable) Play();
}

void Animation::Update() {
  const AnimationClip* clip = currentClip();
  if (!playing_ || !clip) return;
  time_ += useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  const double length = clip->length();
  // Frame times do not add up exactly; a clip ends on the frame that reaches its length.
  if (time_ + 1e-6 >= length) {
    // A clip of zero length stops even when it loops, since fmod by 0 has no usable result.
    if (clip->loop && length > 0) {
      // The remainder carries over, so a 1 s loop reaching 1.02 goes on from about 0.02. The same
      // tolerance is added here, or 0.9999995 would stay at the end instead of wrapping.
      time_ = std::fmod(time_ + 1e-6, length);
    } else {
      time_ = length;
      playing_ = false;
    }
  }
  // Runs after playback has ended too, so the final frame is shown at exactly the clip's length.
  Sample(*clip, static_cast<float>(time_));
}

}  // namespace pel
