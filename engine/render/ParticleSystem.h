#pragma once
// Particle bursts: Play() emits burstCount particles at the next simulation step (the
// component's Update, in game time), so an emission shape set right after creating or playing
// the system is used. Particles start at random points of the emission shape: the triangles
// of emissionShape's mesh (in its current world placement, also when its object is inactive),
// else a disc of emissionRadius around the system's object. Each flies in a random direction
// at a random speed, falls with gravity, spins, shrinks towards endSizeScale and fades out
// when fadeOut is on. Particles are drawn as soft discs, discs or squares in world space.
// When the system has played and its last particle has died, stopAction applies.
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Renderer.h"

namespace pel {

class MeshRenderer;

class ParticleSystem : public Renderer {
 public:
  enum class Shape { SoftDisc = 0, Disc = 1, Square = 2 };
  enum class StopAction { None = 0, Disable = 1, Destroy = 2 };

  int burstCount = 30;
  Vec2 lifetime{0.6f, 1.2f};        // seconds, min and max
  Vec2 startSpeed{2, 5};            // world units per second
  Vec2 startSize{0.1f, 0.25f};      // diameter, world units
  Vec2 startRotation{0, 360};       // degrees
  Vec2 angularVelocity{-180, 180};  // degrees per second
  std::vector<Color> startColors;   // each particle picks one; empty: white
  Vec2 gravity{0, -9.81f};          // world units per second squared
  float drag = 0;                   // velocity lost per second, fraction
  float emissionRadius = 0;
  float endSizeScale = 1;
  bool fadeOut = true;
  Shape shape = Shape::SoftDisc;
  bool playOnAwake = true;
  StopAction stopAction = StopAction::None;
  Handle<MeshRenderer> emissionShape;

  static void Reflect(Fields<ParticleSystem>& f);

  void Play();
  // Stops emitting; clear also removes the live particles.
  void Stop(bool clear = false);
  // Emits count particles now.
  void Emit(int count);
  void SetEmissionShape(MeshRenderer* renderer) { emissionShape = renderer; }
  bool isPlaying() const { return playing_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }

  struct Particle {
    Vec2 position, velocity;
    float rotation = 0, angularVelocity = 0;
    float size = 0.1f;
    float age = 0, lifetime = 1;
    Color color;
  };
  const std::vector<Particle>& particles() const { return particles_; }

  void Awake() override;
  void Update() override;
  std::optional<RectF> bounds() const override;
  void Draw(const RenderContext& ctx) override;

 private:
  Vec2 RandomEmissionPoint();
  void Simulate(float dt);
  // In [0, 1). Each system draws from a stream of its own, seeded in Awake from one draw of
  // the runtime's random source, so the size of a burst does not shift the game's numbers.
  float NextRandom();
  float RandomRange(Vec2 range) { return range.x + (range.y - range.x) * NextRandom(); }
  std::uint64_t rngState_ = 0;
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool burstPending_ = false;
  bool hasEmitted_ = false;
};

}  // namespace pel
