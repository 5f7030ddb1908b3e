/*
 * Checks where a particle burst starts, how it moves, draws and ends, and that it leaves the
 * game's random numbers alone. Each test configures an emitter before stepping frames, because a
 * played burst appears only in the next simulation step. Ages are counted in frames of 1/60
 * second, so the frame counts and lifetimes in a test belong together.
 */
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/render/ParticleSystem.h"

namespace pel::test {
namespace {

class Particles : public RenderTest {
 protected:
  ParticleSystem* MakeBurst(int count, bool playOnAwake = false) {
    GameObject* o = rt().CreateObject("Burst");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->burstCount = count;
    ps->playOnAwake = playOnAwake;
    return ps;
  }
  static bool InsideTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // The three cross products share a sign when p is inside, whichever way the corners wind; eps
    // lets points on an edge count as inside.
    float d1 = Vec2::Cross(b - a, p - a), d2 = Vec2::Cross(c - b, p - b), d3 = Vec2::Cross(a - c, p - c);
    const float eps = 1e-4f;
    return (d1 >= -eps && d2 >= -eps && d3 >= -eps) || (d1 <= eps && d2 <= eps && d3 <= eps);
  }
};

TEST_F(Particles, ABurstComesOutOfTheMeshRenderersTrianglesInTheirWorldPlace) {
  // An L of two triangles, moved, turned and hidden: the burst still uses its current place.
  GameObject* body = rt().CreateObject("Body");
  auto mesh = std::make_shared<Mesh>();
  mesh->vertices = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 3, 0}, {1, 1, 0}};
  // The triangles meet only at vertex 2, so hardly any particle can count for both.
  mesh->triangles = {0, 1, 2, 2, 4, 3};
  body->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto* shape = body->AddComponent<MeshRenderer>();
  body->transform().SetPosition({5, -2, 0});
  body->transform().SetLocalRotation(30);
  body->SetActive(false);

  ParticleSystem* ps = MakeBurst(200);
  // Without speed or gravity the particles stay where they were born, so their positions show the
  // emission alone.
  ps->startSpeed = {0, 0};
  ps->gravity = {0, 0};
  ps->SetEmissionShape(shape);
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 0) << "the burst waits for the next simulation step";
  Frames(1);
  ASSERT_EQ(ps->particleCount(), 200);
  Vec2 w[5];
  for (int i = 0; i < 5; ++i) w[i] = shape->WorldVertex(*mesh, i);
  int inFirst = 0, inSecond = 0;
  for (const auto& p : ps->particles()) {
    bool a = InsideTriangle(p.position, w[0], w[1], w[2]), b = InsideTriangle(p.position, w[2], w[4], w[3]);
    EXPECT_TRUE(a || b) << p.position.x << ", " << p.position.y;
    inFirst += a;
    inSecond += b;
  }
  // Both triangles have area 1: each gets a fair share.
  EXPECT_GT(inFirst, 60);
  // About 100 of 200 are expected in each; 60 lies more than five standard deviations below that,
  // which leaves room for chance.
  EXPECT_GT(inSecond, 60);
}

TEST_F(Particles, ParticlesFlyFallFadeAndDieThenTheStopActionApplies) {
  MakeCamera(5);
  ParticleSystem* ps = MakeBurst(30, /*playOnAwake*/ true);
  ps->lifetime = {0.5f, 0.5f};
  ps->startSpeed = {3, 3};
  ps->startColors = {{1, 1, 0, 1}};
  ps->stopAction = ParticleSystem::StopAction::Destroy;
  // A handle turns false once its object is destroyed. After that ps must not be used, so the last
  // check goes through the handle.
  Handle<GameObject> object = ps->gameObject();
  EXPECT_TRUE(ps->isPlaying());
  Frames(1);
  ASSERT_EQ(ps->particleCount(), 30);
  Frames(1);
  for (const auto& p : ps->particles()) {
    EXPECT_NEAR(p.velocity.Length(), 3, 0.2f);
    // The first frame emits and the second moves: one step at speed 3 covers 3/60 = 0.05.
    EXPECT_NEAR(p.position.Length(), 3.0f / 60, 0.01f);
    EXPECT_EQ(p.color, Color(1, 1, 0, 1));
  }
  EXPECT_TRUE(ps->isVisible());
  Frames(27);  // 28 frames after the burst: not yet half a second old
  EXPECT_EQ(ps->particleCount(), 30);
  EXPECT_TRUE(object);
  // Now 32 frames after the burst, about 0.53 seconds, past the lifetime of 0.5.
  Frames(4);
  EXPECT_FALSE(object) << "the emitter destroys its object once the burst is over";
}

TEST_F(Particles, TheBurstIsDrawnWhereItsParticlesAre) {
  MakeCamera(5);
  ParticleSystem* ps = MakeBurst(40, true);
  ps->transform().SetPosition({1, 1, 0});
  // Particles at rest also keep the positions read after the capture equal to those in the
  // picture.
  ps->startSpeed = {0, 0};
  ps->gravity = {0, 0};
  ps->emissionRadius = 0.5f;
  ps->startSize = {0.3f, 0.3f};
  ps->startColors = {{0, 1, 0, 1}};
  ps->shape = ParticleSystem::Shape::Disc;
  Frames(1);
  Png png = CaptureNextFrame();
  ASSERT_GT(ps->particleCount(), 0);
  for (const auto& p : ps->particles()) {
    EXPECT_LE(Vec2::Distance(p.position, {1, 1}), 0.5f + 1e-4f);
    Rgba c = PixelAtWorld(png, p.position);
    EXPECT_GT(c.g, 200) << p.position.x << ", " << p.position.y;
  }
  EXPECT_THAT(PixelAtWorld(png, {-1, -1}), IsNear(ToRgba(kBackground), 0));
}

TEST_F(Particles, EachEmitterDrawsFromItsOwnStreamSoTheGamesNumbersStayPut) {
  // Two runs with the same seed: a big burst and a small one leave the same numbers to the game.
  auto gameNumbers = [&](int burst) {
    // Puts the game's generator back to the same start for each run. If emitting drew from it, 500
    // particles would move it further than 1 and the four numbers would differ.
    Restart();
    ParticleSystem* ps = MakeBurst(burst, true);
    Frames(1);
    EXPECT_EQ(ps->particleCount(), burst);
    std::vector<std::uint64_t> out;
    for (int i = 0; i < 4; ++i) out.push_back(rt().rng()());
    return out;
  };
  EXPECT_EQ(gameNumbers(500), gameNumbers(1));
}

TEST_F(Particles, StopWithClearRemovesTheParticlesAndDisableDeactivates) {
  ParticleSystem* ps = MakeBurst(10, true);
  ps->lifetime = {0.1f, 0.1f};
  ps->stopAction = ParticleSystem::StopAction::Disable;
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 10);
  // Eight frames are about 0.13 seconds, past the 0.1 second lifetime. The object is only
  // deactivated, so ps can still be used.
  Frames(8);
  EXPECT_FALSE(ps->gameObject()->activeSelf());

  ParticleSystem* other = MakeBurst(10, true);
  Frames(1);
  other->Stop(true);
  EXPECT_EQ(other->particleCount(), 0);
  EXPECT_FALSE(other->isPlaying());
  // Emit works on a stopped emitter and adds its particles at once, without waiting for a frame as
  // Play does.
  other->Emit(3);
  EXPECT_EQ(other->particleCount(), 3);
}

}  // namespace
}  // namespace pel::test
