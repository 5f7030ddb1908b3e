/*
 * Simulates short-lived particles and draws them as discs or squares. Play only raises a flag; the
 * next Update ages the living particles, then lets Emit add the burst at points from
 * RandomEmissionPoint. Once something was emitted and the list is empty again, Update ends the run
 * and applies stopAction. A particle's random values come from NextRandom, so the order of the
 * draws decides how a burst looks. bounds and Draw read the particle list and leave it unchanged.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Surface.h"

namespace pel {

void ParticleSystem::Reflect(Fields<ParticleSystem>& f) {
  ReflectRenderer(f);
  f.Add("burstCount", &ParticleSystem::burstCount)
      .Add("lifetime", &ParticleSystem::lifetime)
      .Add("startSpeed", &ParticleSystem::startSpeed)
      .Add("startSize", &ParticleSystem::startSize)
      .Add("startRotation", &ParticleSystem::startRotation)
      .Add("angularVelocity", &ParticleSystem::angularVelocity)
      .Add("startColors", &ParticleSystem::startColors)
      .Add("gravity", &ParticleSystem::gravity)
      .Add("drag", &ParticleSystem::drag)
      .Add("emissionRadius", &ParticleSystem::emissionRadius)
      .Add("endSizeScale", &ParticleSystem::endSizeScale)
      .Add("fadeOut", &ParticleSystem::fadeOut)
      .Add("shape", &ParticleSystem::shape)
      .Add("playOnAwake", &ParticleSystem::playOnAwake)
      .Add("stopAction", &ParticleSystem::stopAction)
      .Add("emissionShape", &ParticleSystem::emissionShape);
}

float ParticleSystem::NextRandom() {
  // splitmix64
  std::uint64_t z = (rngState_ += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  z ^= z >> 31;
  // Keeps the top 24 bits, which a float holds exactly: the largest result is 1 - 2^-24, so
  // rounding can never give 1.
  return static_cast<float>(static_cast<double>(z >> 40) / static_cast<double>(1ull << 24));
}

void ParticleSystem::Awake() {
  // One draw per emitter, whatever it later emits.
  if (Runtime* rt = Runtime::CurrentOrNull()) rngState_ = rt->rng()();
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  burstPending_ = true;
}

// Without clear the living particles fly on and end in stopAction as usual; with clear the list is
// empty, so the next Update applies it if anything was emitted.
void ParticleSystem::Stop(bool clear) {
  playing_ = false;
  burstPending_ = false;
  if (clear) particles_.clear();
}

Vec2 ParticleSystem::RandomEmissionPoint() {
  const Vec2 origin = gameObject() ? transform().position().xy() : Vec2{};
  if (MeshRenderer* source = emissionShape.get()) {
    if (const Mesh* mesh = source->drawnMesh()) {
      // A triangle picked by area, then a uniform point inside it.
      const int n = mesh->vertexCount();
      thread_local std::vector<float> cumulative;
      // Running sums of the areas: with areas 1 and 3 they are 1 and 4, and a draw of 0.5 gives
      // pick 2, the second triangle.
      cumulative.clear();
      float total = 0;
      for (std::size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
        int a = mesh->triangles[t], b = mesh->triangles[t + 1], c = mesh->triangles[t + 2];
        float area = 0;
        // A triangle with an index out of range counts as area 0 but still gets an entry, so that
        // entry t belongs to the triangle starting at t * 3.
        if (a >= 0 && b >= 0 && c >= 0 && a < n && b < n && c < n) {
          Vec2 pa = source->WorldVertex(*mesh, a), pb = source->WorldVertex(*mesh, b),
               pc = source->WorldVertex(*mesh, c);
          area = 0.5f * std::fabs(Vec2::Cross(pb - pa, pc - pa));
        }
        total += area;
        cumulative.push_back(total);
      }
      if (total > 0) {
        float pick = NextRandom() * total;
        std::size_t t = static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), pick) -
                                                 cumulative.begin());
        t = std::min(t, cumulative.size() - 1);
        Vec2 pa = source->WorldVertex(*mesh, mesh->triangles[t * 3]);
        Vec2 pb = source->WorldVertex(*mesh, mesh->triangles[t * 3 + 1]);
        Vec2 pc = source->WorldVertex(*mesh, mesh->triangles[t * 3 + 2]);
        // The root spreads the points evenly; without it they would crowd around pa. Draws of 0.25
        // and 0.5 give the weights 0.5, 0.25 and 0.25, which add up to 1.
        float r1 = std::sqrt(NextRandom()), r2 = NextRandom();
        return pa * (1 - r1) + pb * (r1 * (1 - r2)) + pc * (r1 * r2);
      }
    }
  }
  if (emissionRadius > 0) {
    // The root evens out the density here too: a quarter of the points fall within half the
    // radius, which is a quarter of the disc.
    float angle = NextRandom() * 2 * kPi, r = emissionRadius * std::sqrt(NextRandom());
    return origin + Vec2{std::cos(angle), std::sin(angle)} * r;
  }
  return origin;
}

void ParticleSystem::Emit(int count) {
  if (count <= 0) return;
  // A burst is a handful of sprites; a runaway count from a file must not stall the frame.
  count = std::min(count, 10000);
  particles_.reserve(particles_.size() + static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.position = RandomEmissionPoint();
    float dir = NextRandom() * 2 * kPi;
    p.velocity = Vec2{std::cos(dir), std::sin(dir)} * RandomRange(startSpeed);
    p.rotation = RandomRange(startRotation);
    p.angularVelocity = RandomRange(angularVelocity);
    p.size = std::max(0.0f, RandomRange(startSize));
    // Draw divides by lifetime, so it must stay above zero.
    p.lifetime = std::max(1e-3f, RandomRange(lifetime));
    p.age = 0;
    // With 3 colours a draw of 0.5 gives 1.5, cut to index 1; an empty list takes no draw.
    if (startColors.empty()) p.color = {1, 1, 1, 1};
    else
      p.color =
          startColors[std::min(startColors.size() - 1, static_cast<std::size_t>(NextRandom() * startColors.size()))];
    particles_.push_back(p);
  }
  hasEmitted_ = true;
}

void ParticleSystem::Simulate(float dt) {
  if (dt <= 0) return;
  // A drag of 2 over 0.1 s keeps 0.8 of the speed; a very long step stops the particle instead of
  // turning it back.
  const float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                  [](const Particle& p) { return p.age >= p.lifetime; }),
                   particles_.end());
}

void ParticleSystem::Update() {
  // Aged first: the burst's particles are drawn at their start this frame.
  Simulate(Time::deltaTime());
  if (burstPending_) {
    burstPending_ = false;
    Emit(burstCount);
  }
  // hasEmitted_ keeps a system that has not emitted yet from ending at once, and clearing it makes
  // the action run once.
  if (hasEmitted_ && particles_.empty() && !burstPending_) {
    hasEmitted_ = false;
    playing_ = false;
    switch (stopAction) {
      case StopAction::None: break;
      case StopAction::Disable:
        if (gameObject()) gameObject()->SetActive(false);
        break;
      case StopAction::Destroy:
        if (gameObject()) Destroy(gameObject());
        break;
    }
  }
}

// Null without particles, which RenderSystem takes as not visible, so it does not call Draw.
std::optional<RectF> ParticleSystem::bounds() const {
  if (particles_.empty()) return std::nullopt;
  RectF r = RectF::MinMax(particles_[0].position, particles_[0].position);
  float maxSize = 0;
  for (const Particle& p : particles_) {
    r = r.Encapsulate(p.position);
    maxSize = std::max(maxSize, p.size);
  }
  // A square's corner reaches out to half its diagonal.
  return r.Expanded(maxSize * 0.75f);
}

void ParticleSystem::Draw(const RenderContext& ctx) {
  const Color tint = materialColor();
  for (const Particle& p : particles_) {
    float t = Clamp01(p.age / p.lifetime);
    float size = p.size * Lerp(1.0f, endSizeScale, t) * ctx.pixelsPerUnit;
    if (size <= 0.05f) continue;
    Color c = p.color * tint;
    // Full strength for the first half of the life, then a smooth fade.
    if (fadeOut) {
      // At t = 0.75 f is 0.5 and the alpha is halved; at 0.9 f is 0.2 and about a tenth is left.
      float f = Clamp01((1 - t) * 2);
      c.a *= f * f * (3 - 2 * f);
    }
    if (c.a <= 0.002f) continue;
    Vec2 at = ctx.worldToPixel.Apply(p.position);
    float r = size * 0.5f;
    switch (shape) {
      case Shape::SoftDisc: ctx.surface.FillDisc(at, r, Paint::Solid(c), r); break;
      case Shape::Disc: ctx.surface.FillDisc(at, r, Paint::Solid(c)); break;
      case Shape::Square: {
        // Screen y points down: a counter-clockwise world spin is clockwise on screen.
        float a = -p.rotation * kDeg2Rad, cs = std::cos(a) * r, sn = std::sin(a) * r;
        // At rotation 0 these are (-r, -r), (r, -r), (r, r) and (-r, r), in order around the
        // square.
        Vec2 q[4] = {at + Vec2{-cs + sn, -sn - cs}, at + Vec2{cs + sn, sn - cs}, at + Vec2{cs - sn, sn + cs},
                     at + Vec2{-cs - sn, -sn + cs}};
        ctx.surface.FillPolygon(q, Paint::Solid(c));
        break;
      }
    }
  }
}

}  // namespace pel
