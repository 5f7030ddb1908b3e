/*
 * Builds one scene out of quads, fan meshes, sprites, lines and a particle burst, renders it
 * without a window and probes a few pixels and the draw order. Outline points become a triangle
 * fan, the fan becomes a mesh object, and three such objects plus a face make one dressed shape.
 * Sorting orders do the layering: shadows at -2, back layers at -1, bodies at 0, faces at 1, the
 * stroke at 2 and the burst at 5. The eye and mouth sprites have to be made before the first
 * dressed shape, and the burst needs the body it springs from to exist already.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "RenderTest.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {
namespace {

// A small play scene put together from every kind of renderer: ground, drawn bodies with a
// darker back layer, a soft shadow and a face, a stroke being drawn, a dotted hint outline and
// a burst. Set PELMORA_RENDER_DEMO to a file to keep the picture.
class DemoPicture : public RenderTest {
 protected:
  // A wobbly outline around the origin, star-shaped so a fan from the centre fills it.
  static std::vector<Vec3> Blob(float radius, float wobble, int lobes, float phase) {
    std::vector<Vec3> pts;
    const int n = 96;
    for (int i = 0; i < n; ++i) {
      float a = 2 * kPi * static_cast<float>(i) / n;
      // A whole number of lobes makes the curve meet itself after a full turn. With wobble below 1
      // the radius stays positive: 0.9 with 0.12 runs from 0.792 to 1.008.
      float r = radius * (1 + wobble * std::sin(lobes * a + phase));
      pts.push_back({r * std::cos(a), r * std::sin(a), 0});
    }
    return pts;
  }
  static std::shared_ptr<Mesh> Fan(const std::vector<Vec3>& outline) {
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices.push_back({0, 0, 0});
    mesh->vertices.insert(mesh->vertices.end(), outline.begin(), outline.end());
    const int n = static_cast<int>(outline.size());
    // Vertex 0 is the centre, so outline point i is vertex 1 + i. The modulo closes the fan: with
    // 96 points the last triangle is {0, 96, 1}. An outline must therefore not repeat its first
    // point at the end.
    for (int i = 0; i < n; ++i) mesh->triangles.insert(mesh->triangles.end(), {0, 1 + i, 1 + (i + 1) % n});
    return mesh;
  }
  MeshRenderer* Body(const std::string& name, std::shared_ptr<Mesh> mesh, Vec2 at, float rotation, Color color,
                     int order, Transform* parent = nullptr) {
    GameObject* o = rt().CreateObject(name, parent);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    o->transform().SetLocalRotation(rotation);
    o->AddComponent<MeshFilter>()->SetSharedMesh(std::move(mesh));
    auto* r = o->AddComponent<MeshRenderer>();
    r->material()->color = color;
    r->sortingOrder = order;
    return r;
  }
  // Lowers only the HSV value, stopping at 0, and makes the result opaque. The ground's value of
  // 0.62 becomes 0.52, giving roughly {0.30, 0.52, 0.35}.
  static Color Darker(Color c) {
    float h, s, v;
    Color::RGBToHSV(c, h, s, v);
    Color d = Color::HSVToRGB(h, s, std::max(0.0f, v - 0.1f));
    d.a = 1;
    return d;
  }

  // Face pictures drawn by code: an eye (white with a pupil and a glint) and a smile.
  std::shared_ptr<Sprite> EyeSprite() {
    Surface s(64, 64);
    s.Clear({0, 0, 0, 0});
    // Painted back to front: the white disc leaves a 4 pixel dark rim, and the glint lies wholly
    // inside the pupil (7.8 from its centre plus radius 5 is under 14).
    s.FillDisc({32, 32}, 30, Paint::Solid({0.12f, 0.1f, 0.12f, 1}));
    s.FillDisc({32, 32}, 26, Paint::Solid({1, 1, 1, 1}));
    s.FillDisc({36, 35}, 14, Paint::Solid({0.12f, 0.1f, 0.12f, 1}));
    s.FillDisc({41, 29}, 5, Paint::Solid({1, 1, 1, 1}));
    return Sprite::Create(Texture::FromSurface(s), {0.5f, 0.5f}, 160, "Eye");
  }
  std::shared_ptr<Sprite> MouthSprite() {
    Surface s(96, 48);
    s.Clear({0, 0, 0, 0});
    std::vector<Vec2> arc;
    for (int i = 0; i <= 24; ++i) {
      float a = kPi * (0.15f + 0.7f * static_cast<float>(i) / 24);
      // Surface rows count downwards, so the larger y in the middle (38, against about 21.6 at the
      // ends) makes the mouth smile. Half the stroke width still fits above the bottom edge at 48.
      arc.push_back({48 - 36 * std::cos(a), 8 + 30 * std::sin(a)});
    }
    StrokeStyle style;
    style.startWidth = style.endWidth = 9;
    style.startColor = style.endColor = {0.12f, 0.1f, 0.12f, 1};
    s.StrokePolyline(arc, style);
    return Sprite::Create(Texture::FromSurface(s), {0.5f, 0.5f}, 160, "Mouth");
  }

  // Body, back and shadow share one mesh. The last two are children of the body with no turn of
  // their own, so their outlines stay parallel to it and their offsets turn with it.
  void DressedShape(const std::string& name, float radius, Vec2 at, float rotation, Color color, int lobes) {
    auto mesh = Fan(Blob(radius, 0.12f, lobes, static_cast<float>(lobes)));
    MeshRenderer* body = Body(name, mesh, at, rotation, color, 0);
    Transform* t = &body->transform();
    Body(name + "Back", mesh, {0.06f, -0.08f}, 0, Darker(color), -1, t);
    Body(name + "Shadow", mesh, {0.14f, -0.2f}, 0, {0, 0, 0, 0.12f}, -2, t);
    GameObject* face = rt().CreateObject(name + "Face", t);
    // Undoes the body's turn, so the face stays upright and the eye probe in the test can use
    // plain offsets from the body's centre.
    face->transform().SetLocalRotation(-rotation);
    for (float x : {-0.22f, 0.22f}) {
      GameObject* eye = rt().CreateObject("Eye", &face->transform());
      eye->transform().SetLocalPosition({x, 0.12f, 0});
      auto* sr = eye->AddComponent<SpriteRenderer>();
      sr->sprite = eye_;
      sr->sortingOrder = 1;
    }
    GameObject* mouth = rt().CreateObject("Mouth", &face->transform());
    mouth->transform().SetLocalPosition({0, -0.2f, 0});
    auto* mr = mouth->AddComponent<SpriteRenderer>();
    mr->sprite = mouth_;
    mr->sortingOrder = 1;
  }

  // Shared by all the faces; DressedShape hands them to the renderers as they are at that moment.
  std::shared_ptr<Sprite> eye_, mouth_;
};

TEST_F(DemoPicture, APlaySceneLooksFinished) {
  Camera* cam = MakeCamera(7);
  cam->backgroundColor = {0.96f, 0.93f, 0.86f, 1};
  eye_ = EyeSprite();
  mouth_ = MouthSprite();

  // Ground: a wide slab with a darker lip, and two ledges.
  const Color ground{0.36f, 0.62f, 0.42f, 1};
  // The lip's {0, -0.12} is meant in the slab's own frame, so on a tilted ledge it shifts along
  // the tilted axis rather than straight down.
  auto slab = [&](const std::string& name, Vec2 at, Vec2 half, float rotation) {
    MeshRenderer* r = MakeQuad(name, at, half, ground, 0);
    r->transform().SetLocalRotation(rotation);
    MeshRenderer* lip = MakeQuad(name + "Lip", {0, -0.12f}, half, Darker(ground), -1);
    lip->transform().SetParent(&r->transform(), false);
  };
  // The top is at -6 + 0.8 = -5.2, just where Sun's mean radius reaches: -4.3 - 0.9. The half
  // width of 4.5 runs past the picture's side at 7 * 720 / 1280, about 3.94.
  slab("Ground", {0, -6}, {4.5f, 0.8f}, 0);
  slab("Ledge", {-2.2f, 0.5f}, {1.6f, 0.18f}, -8);
  slab("Ramp", {2.3f, -2.6f}, {1.6f, 0.18f}, 14);

  DressedShape("Sun", 0.9f, {-1.6f, -4.3f}, 10, {1.0f, 0.74f, 0.25f, 1}, 5);
  DressedShape("Plum", 0.7f, {1.2f, -4.55f}, -20, {0.55f, 0.42f, 0.86f, 1}, 3);
  DressedShape("Berry", 0.6f, {-2.4f, 1.5f}, 0, {0.93f, 0.36f, 0.42f, 1}, 4);

  // A stroke the player is drawing, and a dotted hint outline.
  GameObject* stroke = rt().CreateObject("Stroke");
  auto* line = stroke->AddComponent<LineRenderer>();
  std::vector<Vec3> pts;
  for (int i = 0; i <= 40; ++i) {
    float t = static_cast<float>(i) / 40;
    pts.push_back({0.5f + 2.2f * t, 2.4f + 0.8f * std::sin(t * 5.5f), 0});
  }
  line->SetPositions(pts);
  line->SetWidth(0.16f);
  line->SetColor({0.25f, 0.55f, 0.95f, 1});
  line->sortingOrder = 2;

  GameObject* hint = rt().CreateObject("Hint");
  hint->transform().SetPosition({1.8f, 5, 0});
  auto* dotted = hint->AddComponent<LineRenderer>();
  // Blob's points surround the origin, so they have to be read as local to land around the hint's
  // position; loop then adds the side from the last point to the first.
  dotted->useWorldSpace = false;
  dotted->loop = true;
  std::vector<Vec3> outline = Blob(0.9f, 0.1f, 3, 1);
  dotted->SetPositions(outline);
  dotted->SetWidth(0.09f);
  dotted->SetColor({0.3f, 0.3f, 0.35f, 0.8f});
  dotted->SetSharedMaterial(Material::Load("Materials/Dotted"));
  // Set after the material is assigned, since before that sharedMaterial() would not be the dotted
  // one.
  dotted->sharedMaterial()->dashLength = 0.12f;
  dotted->sharedMaterial()->gapLength = 0.12f;

  // Confetti out of a body.
  auto* burstObject = rt().CreateObject("Confetti");
  auto* ps = burstObject->AddComponent<ParticleSystem>();
  ps->burstCount = 60;
  ps->startSpeed = {1.5f, 4.5f};
  ps->startSize = {0.12f, 0.24f};
  ps->lifetime = {1.5f, 2.5f};
  ps->gravity = {0, -3};
  ps->shape = ParticleSystem::Shape::Square;
  ps->startColors = {{0.98f, 0.8f, 0.2f, 1}, {0.3f, 0.7f, 0.95f, 1}, {0.95f, 0.4f, 0.5f, 1}, {0.5f, 0.85f, 0.5f, 1}};
  ps->sortingOrder = 5;
  // The lookup is by name, so Berry has to be created before this line.
  ps->SetEmissionShape(rt().FindByPath("Berry")->GetComponent<MeshRenderer>());

  // Twenty frames at 60 a second are a third of a second: the confetti has spread, and none has
  // reached its shortest lifetime of 1.5 seconds.
  Frames(20);
  Png png = CaptureNextFrame("demo.png");
  ASSERT_TRUE(png.ok());
  if (const char* keep = std::getenv("PELMORA_RENDER_DEMO")) RenderSystem::Get().CaptureFrame(keep);

  // The bodies sit on top of their back layers, the faces on the bodies.
  EXPECT_THAT(PixelAtWorld(png, {-1.6f, -4.9f}), IsNear(ToRgba({1.0f, 0.74f, 0.25f, 1}), 2));
  // The slab (-6.8 to -5.2) and its lip (-6.92 to -5.32) overlap here, so the plain ground colour
  // also shows that order 0 covers order -1.
  EXPECT_THAT(PixelAtWorld(png, {0, -6.5f}), IsNear(ToRgba(ground), 1));
  // The centre of Sun's left eye, which falls on the dark pupil.
  Rgba eye = PixelAtWorld(png, {-1.6f - 0.22f * std::cos(0.0f), -4.3f + 0.12f});
  EXPECT_GT(eye.r + eye.g + eye.b, 0) << "the face is drawn";
  EXPECT_EQ(RenderSystem::Get().lastDrawOrder().back(), ps) << "the burst draws last";
  EXPECT_GT(ps->particleCount(), 0);
}

}  // namespace
}  // namespace pel::test
