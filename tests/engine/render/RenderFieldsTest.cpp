/*
 * Instantiates objects from templates and checks what reaches their components, first with good
 * data and then with bad. Field values are compared with literals, while meshes, materials and
 * sprites that come from assets are followed through the component that holds them. The second
 * test traces broken data from the load errors in the log to a rendered frame, where the mesh and
 * sprite renderers have to stay invisible.
 */
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/core/Template.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace pel::test {
namespace {

class RenderFields : public RenderTest {};

TEST_F(RenderFields, TemplatesSetEveryRenderersAuthoredFields) {
  auto tpl = Template::Load("Render/Shape");
  ASSERT_TRUE(tpl && tpl->root());
  EXPECT_EQ(tpl->errorCount(), 0);
  GameObject* o = rt().Instantiate(*tpl);
  ASSERT_NE(o, nullptr);

  auto* filter = o->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh());
  EXPECT_EQ(filter->sharedMesh()->vertexCount(), 4);
  // Two triangles of three indexes, sharing two of the quad's four vertices.
  EXPECT_EQ(filter->sharedMesh()->triangles.size(), 6u);

  auto* mesh = o->GetComponent<MeshRenderer>();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->sortingOrder, 3);
  // Compares pointers, so a separate material with the same red colour would fail here.
  EXPECT_EQ(mesh->sharedMaterial(), Material::Load("Materials/Red"));

  auto* line = o->GetComponent<LineRenderer>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->positions(), (std::vector<Vec3>{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
  EXPECT_FLOAT_EQ(line->startWidth, 0.3f);
  EXPECT_FLOAT_EQ(line->endWidth, 0.1f);
  EXPECT_EQ(line->startColor, Color(1, 0, 0, 1));
  EXPECT_EQ(line->endColor, Color(0, 0, 1, 1));
  EXPECT_TRUE(line->loop);
  ASSERT_TRUE(line->sharedMaterial());
  EXPECT_TRUE(line->sharedMaterial()->dotted);
  EXPECT_FLOAT_EQ(line->sharedMaterial()->dashLength, 0.5f);

  auto* sprite = o->GetComponent<SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->sprite, Sprite::Load("Sprites/Halves"));
  EXPECT_EQ(sprite->color, Color(1, 1, 1, 0.5f));
  EXPECT_TRUE(sprite->flipX);
  EXPECT_FALSE(sprite->flipY);
  EXPECT_EQ(sprite->sortingOrder, 7);
  ASSERT_TRUE(sprite->sharedMaterial()) << "an inline material";
  EXPECT_EQ(sprite->materialColor(), Color(0, 1, 0, 1));
  EXPECT_FLOAT_EQ(sprite->sharedMaterial()->dashLength, 0.3f);
  // Both instances start out sharing the template's inline material. Calling material() on the
  // second gives it a copy, so its red must not reach the first, which stays green.
  GameObject* second = rt().Instantiate(*tpl);
  EXPECT_EQ(second->GetComponent<SpriteRenderer>()->sharedMaterial(), sprite->sharedMaterial());
  second->GetComponent<SpriteRenderer>()->material()->color = {1, 0, 0, 1};
  EXPECT_EQ(sprite->materialColor(), Color(0, 1, 0, 1));

  auto* ps = o->GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->burstCount, 12);
  EXPECT_EQ(ps->startSpeed, Vec2(1, 2));
  EXPECT_EQ(ps->lifetime, Vec2(0.5f, 0.75f));
  EXPECT_EQ(ps->startColors.size(), 2u);
  EXPECT_EQ(ps->startSize, Vec2(0.2f, 0.3f));
  EXPECT_EQ(ps->shape, ParticleSystem::Shape::Square);
  EXPECT_FALSE(ps->isPlaying());
  // The emission shape points at the copy's own mesh renderer, not the template's.
  EXPECT_EQ(ps->emissionShape.get(), mesh);

  // The burst is emitted within the first frame after Play(), and 12 particles are still alive at
  // its end because the shortest lifetime is half a second.
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(RenderFields, BadRenderDataIsReportedWithItsPlaceAndDrawsNothing) {
  auto tpl = Template::Load("Render/BadShape");
  ASSERT_TRUE(tpl && tpl->root());
  EXPECT_GE(tpl->errorCount(), 3);
  EXPECT_TRUE(log_->Contains("Render/BadShape.json at /components/0/mesh: invalid mesh: triangle index 5"));
  EXPECT_TRUE(log_->Contains("material 'Materials/Missing' could not be loaded"));
  EXPECT_TRUE(log_->Contains("sprite 'Sprites/Missing'"));
  // Gives the frame a view, so the renderers' invisibility can't be put down to a missing camera.
  MakeCamera(5);
  GameObject* o = rt().Instantiate(*tpl);
  // The returned picture is not needed, but the helper still checks that the capture was taken and
  // written.
  CaptureNextFrame();
  EXPECT_FALSE(o->GetComponent<MeshRenderer>()->isVisible());
  EXPECT_FALSE(o->GetComponent<SpriteRenderer>()->isVisible());
}

}  // namespace
}  // namespace pel::test
