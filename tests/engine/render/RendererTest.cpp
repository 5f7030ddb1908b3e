/*
 * Builds small scenes of quads, runs frames through the render system and checks what comes out:
 * visibility flags, draw order, materials, mesh ownership and threaded repainting. Most tests
 * follow one path: make a camera and quads, change something on a transform, material or mesh,
 * render a frame or capture a picture, then read flags or pixels back at world positions. Flags,
 * draw order and pixels describe the last rendered frame, so a change has to be followed by a new
 * frame before its effect can be checked. The extents passed for a quad are half sizes: {1, 1}
 * spans two units each way.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RenderTest.h"
#include "engine/core/Runtime.h"
#include "engine/render/HeadlessWindowBackend.h"
#include "engine/render/Texture.h"
#include "engine/render/WorldTransform.h"

namespace pel::test {
namespace {

class Visibility : public RenderTest {};

// Visibility is an answer stored by the frame, not worked out when asked. The two quads swap
// places halfway, so each flag is seen turning both ways and a flag stuck at one value fails.
TEST_F(Visibility, ARendererOutsideTheViewIsNotVisibleAfterTheNextRenderedFrame) {
  MakeCamera(5);
  MeshRenderer* inside = MakeQuad("Inside", {0, 0}, {1, 1}, {1, 0, 0, 1});
  MeshRenderer* outside = MakeQuad("Outside", {30, 0}, {1, 1}, {0, 1, 0, 1});
  // Nothing has been rendered yet.
  EXPECT_FALSE(inside->isVisible());
  // At x = 30 with half width 1 the outside quad starts at x = 29, well past a view that reaches
  // five units up and down from its centre.
  Frames(1);
  EXPECT_TRUE(inside->isVisible());
  EXPECT_FALSE(outside->isVisible());

  // Moved out of view: the flag keeps the last frame's answer until the next frame renders.
  inside->transform().SetPosition({0, -40, 0});
  outside->transform().SetPosition({0, 0, 0});
  // No frame has run since the moves, so both flags still give the old answer although both quads
  // have already changed sides.
  EXPECT_TRUE(inside->isVisible());
  EXPECT_FALSE(outside->isVisible());
  Frames(1);
  EXPECT_FALSE(inside->isVisible());
  EXPECT_TRUE(outside->isVisible());
}

// The bounds test includes its border: the quad's centre sits one unit past xMax and its half
// width is one, so the two rectangles share a line and no area. A strict comparison in the culling
// would fail here.
TEST_F(Visibility, TouchingTheEdgeOfTheViewCountsAndHiddenRenderersDoNot) {
  Camera* cam = MakeCamera(5);
  RectF view = cam->ViewRect();
  // Its left edge lies exactly on the view's right edge.
  MeshRenderer* edge = MakeQuad("Edge", {view.xMax() + 1, 0}, {1, 1}, {1, 1, 1, 1});
  MeshRenderer* disabled = MakeQuad("Disabled", {0, 0}, {1, 1}, {1, 1, 1, 1});
  MeshRenderer* inactive = MakeQuad("Inactive", {0, 0}, {1, 1}, {1, 1, 1, 1});
  Frames(1);
  EXPECT_TRUE(edge->isVisible());
  // Seen as visible first, so that the later false shows a flag being cleared and not one that was
  // never set.
  EXPECT_TRUE(disabled->isVisible());
  disabled->SetEnabled(false);
  inactive->gameObject()->SetActive(false);
  Frames(1);
  EXPECT_FALSE(disabled->isVisible());
  EXPECT_FALSE(inactive->isVisible());

  // A renderer with nothing to draw is never visible.
  inactive->gameObject()->SetActive(true);
  // The object is active again before its mesh is emptied, so the missing geometry is the one
  // thing left that can keep it out of view.
  inactive->GetComponent<MeshFilter>()->mesh().Clear();
  Frames(1);
  EXPECT_FALSE(inactive->isVisible());
}

// The map every renderer draws and culls with is, bit for bit, where the transform puts the
// origin and the unit points, through rotated, scaled and moved parents.
TEST_F(Visibility, AnObjectsWorldMapIsWhereItsTransformPutsPoints) {
  // A is the root, B its child and C its grandchild, so C's map goes through three sets of
  // position, turn and scale.
  GameObject* a = rt().CreateObject("A");
  GameObject* b = rt().CreateObject("B");
  GameObject* c = rt().CreateObject("C");
  b->transform().SetParent(&a->transform(), false);
  c->transform().SetParent(&b->transform(), false);
  // One row per pass, one angle each for A, B and C: no turn at all, uneven angles, right angles,
  // and angles just beside zero and a full turn, where rounding is most likely to tell two ways of
  // computing apart.
  const float turns[][3] = {{0, 0, 0}, {13.7f, -71.3f, 200.1f}, {90, 90, -45}, {1e-3f, 359.9f, 33.3f}};
  for (const auto& r : turns) {
    a->transform().SetLocalPosition({1.37f, -2.9f, 0.5f});
    a->transform().SetLocalRotation(r[0]);
    a->transform().SetLocalScale({0.31f, 1.7f, 1});
    b->transform().SetLocalPosition({-0.77f, 3.1f, 0});
    b->transform().SetLocalRotation(r[1]);
    // The negative x scale mirrors B. Together with A's uneven scale above a turned child this
    // gives sheared maps, which one position, angle and scale could not describe; the comparison
    // therefore needs both axes.
    b->transform().SetLocalScale({-1.3f, 0.9f, 1});
    c->transform().SetLocalPosition({0.011f, 0.23f, 0});
    c->transform().SetLocalRotation(r[2]);
    c->transform().SetLocalScale({2.5f, 2.5f, 1});
    for (GameObject* o : {a, b, c}) {
      const Transform& t = o->transform();
      // An affine map is fixed by three points. The image of (0, 0) is the translation, and the
      // images of (1, 0) and (0, 1) less that origin are the two axes. For A in the first pass
      // that is origin (1.37, -2.9) with axes of about (0.31, 0) and (0, 1.7).
      const Vec2 origin = t.TransformPoint(Vec3{0, 0, 0}).xy();
      const Affine2 expected = Affine2::FromBasis(origin, t.TransformPoint(Vec3{1, 0, 0}).xy() - origin,
                                                  t.TransformPoint(Vec3{0, 1, 0}).xy() - origin);
      const Affine2 m = WorldAffine(t);
      // Comparing the bytes is stricter than comparing the floats: 0 and -0 are equal as numbers
      // but differ here, and no rounding tolerance is allowed.
      EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0)
          << o->name() << " turned " << r[0] << ", " << r[1] << ", " << r[2];
    }
  }
}

// The quad stays at x = 20 while the camera moves to it, so the flag must depend on the camera's
// place in each frame and not just on the quad's own movement.
TEST_F(Visibility, FollowsTheCameraAndIsComputedWithoutPictures) {
  Camera* cam = MakeCamera(5);
  MeshRenderer* quad = MakeQuad("Quad", {20, 0}, {1, 1}, {1, 1, 1, 1});
  Frames(1);
  EXPECT_FALSE(quad->isVisible());
  cam->transform().SetPosition({20, 0, -10});
  Frames(1);
  // The flag turns true although no frame was painted, so it comes from the culling step and game
  // code can rely on it without a window.
  EXPECT_TRUE(quad->isVisible());
  // Headless without captures nothing was rasterised.
  EXPECT_EQ(RenderSystem::Get().rasterizedFrames(), 0);
}

class DrawOrder : public RenderTest {};

// Each rule is set against the next one. Top is farthest away (z = 5) but has the highest order
// and goes last; Below is nearest (z = -9) but has the lowest and goes first. Within order 0, Far
// at z = 3 precedes the two quads at z = -1, and those two fall back to the order they were made
// in.
TEST_F(DrawOrder, SortingOrderFirstThenFartherDepthFirstThenCreation) {
  MakeCamera(5);
  // Created in an order that differs from the drawing order.
  MeshRenderer* top = MakeQuad("Top", {0, 0}, {1, 1}, {1, 0, 0, 1}, /*order*/ 2, /*z*/ 5);
  MeshRenderer* near = MakeQuad("Near", {0.5f, 0}, {1, 1}, {0, 1, 0, 1}, 0, -1);
  MeshRenderer* far = MakeQuad("Far", {1, 0}, {1, 1}, {0, 0, 1, 1}, 0, 3);
  MeshRenderer* laterSame = MakeQuad("LaterSame", {1.5f, 0}, {1, 1}, {1, 1, 0, 1}, 0, -1);
  MeshRenderer* below = MakeQuad("Below", {2, 0}, {1, 1}, {1, 0, 1, 1}, -4, -9);
  // The quads are two units wide and start at x = -1, -0.5, 0, 0.5 and 1 for Top, Near, Far,
  // LaterSame and Below. Each x sampled further down picks a different stack: 0.4 has Top, Near
  // and Far, 1.2 has all but Top, 2.2 has LaterSame and Below, and 2.6 has Below alone.
  Png png = CaptureNextFrame();
  ASSERT_TRUE(png.ok());
  std::vector<Renderer*> expected{below, far, near, laterSame, top};
  EXPECT_EQ(RenderSystem::Get().lastDrawOrder(), expected);
  // Where they overlap, the later one covers the earlier.
  EXPECT_THAT(PixelAtWorld(png, {0.4f, 0.5f}), IsNear(Rgba{255, 0, 0, 255}, 1));    // top over everything
  EXPECT_THAT(PixelAtWorld(png, {1.2f, 0.5f}), IsNear(Rgba{255, 255, 0, 255}, 1));  // later over near and far
  EXPECT_THAT(PixelAtWorld(png, {2.2f, 0.5f}), IsNear(Rgba{255, 255, 0, 255}, 1));  // laterSame over below
  EXPECT_THAT(PixelAtWorld(png, {2.6f, 0.5f}), IsNear(Rgba{255, 0, 255, 255}, 1));  // only below

  // Changing the order takes effect in the next picture.
  below->sortingOrder = 10;
  Png again = CaptureNextFrame("again.png");
  EXPECT_THAT(PixelAtWorld(again, {1.2f, 0.5f}), IsNear(Rgba{255, 0, 255, 255}, 1));
}

TEST_F(DrawOrder, OnlyRenderersInViewAreDrawn) {
  MakeCamera(5);
  MeshRenderer* a = MakeQuad("A", {0, 0}, {1, 1}, {1, 0, 0, 1});
  MakeQuad("Away", {100, 0}, {1, 1}, {1, 0, 0, 1});
  CaptureNextFrame();
  // The list holds what was really drawn, so a culled quad is absent from it and not merely
  // marked.
  EXPECT_EQ(RenderSystem::Get().lastDrawOrder(), std::vector<Renderer*>{a});
}

class Materials : public RenderTest {};

// Reading through sharedMaterial() leaves sharing alone, while material() gives the renderer a
// copy of its own on first use and sharedMaterial() returns that copy from then on. Callers who
// only want to read a colour should therefore not go through material().
TEST_F(Materials, WritingOneRenderersColourLeavesTheSharedMaterialAlone) {
  MakeCamera(5);
  std::shared_ptr<Material> shared = Material::Load("Materials/Red");
  ASSERT_TRUE(shared);
  EXPECT_EQ(Material::Load("Materials/Red"), shared) << "a material asset is loaded once per runtime";
  MeshRenderer* a = MakeQuad("A", {-2, 0}, {1, 1}, {1, 1, 1, 1});
  MeshRenderer* b = MakeQuad("B", {2, 0}, {1, 1}, {1, 1, 1, 1});
  a->SetSharedMaterial(shared);
  b->SetSharedMaterial(shared);

  // The copy is made by this call, before the colour is assigned, so green lands in A's copy and
  // the asset that B uses stays red.
  a->material()->color = {0, 1, 0, 1};
  EXPECT_EQ(shared->color, Color(1, 0, 0, 1));
  EXPECT_NE(a->sharedMaterial(), shared);
  EXPECT_EQ(b->sharedMaterial(), shared);
  EXPECT_EQ(a->material(), a->sharedMaterial()) << "the own copy is made once";

  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {-2, 0}), IsNear(Rgba{0, 255, 0, 255}, 0));
  EXPECT_THAT(PixelAtWorld(png, {2, 0}), IsNear(Rgba{255, 0, 0, 255}, 0));

  // Writing the shared material recolours every renderer that still uses it.
  shared->color = {0, 0, 1, 1};
  Png second = CaptureNextFrame("second.png");
  EXPECT_THAT(PixelAtWorld(second, {-2, 0}), IsNear(Rgba{0, 255, 0, 255}, 0));
  EXPECT_THAT(PixelAtWorld(second, {2, 0}), IsNear(Rgba{0, 0, 255, 255}, 0));
}

// A renderer that owns its material hands its copy a separate one with the same values. Both
// directions are tried: A turns blue while the copy stays green, then the copy turns yellow while
// A stays blue.
TEST_F(Materials, ACopiedRendererKeepsItsColourWhenTheOriginalChangesAgain) {
  std::shared_ptr<Material> shared = Material::Load("Materials/Red");
  MeshRenderer* a = MakeQuad("A", {0, 0}, {1, 1}, {1, 1, 1, 1});
  a->SetSharedMaterial(shared);
  a->material()->color = {0, 1, 0, 1};
  GameObject* copyObject = rt().Instantiate(*a->gameObject());
  auto* copy = copyObject->GetComponent<MeshRenderer>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->materialColor(), Color(0, 1, 0, 1)) << "the copy starts with the original's colour";

  a->material()->color = {0, 0, 1, 1};
  EXPECT_EQ(copy->materialColor(), Color(0, 1, 0, 1));
  copy->material()->color = {1, 1, 0, 1};
  EXPECT_EQ(a->materialColor(), Color(0, 0, 1, 1));
  EXPECT_EQ(shared->color, Color(1, 0, 0, 1));

  // A renderer that only shares keeps sharing in its copy.
  MeshRenderer* b = MakeQuad("B", {0, 0}, {1, 1}, {1, 1, 1, 1});
  // B has not called material() since this assignment, so it owns nothing that would need
  // duplicating and the copy points at the very same material.
  b->SetSharedMaterial(shared);
  auto* bCopy = rt().Instantiate(*b->gameObject())->GetComponent<MeshRenderer>();
  EXPECT_EQ(bCopy->sharedMaterial(), shared);
}

// A failed load is remembered. The second request still returns null and logs that the material
// could not be loaded, hence two such messages, but it does not go back to the file, hence one
// message naming the file.
TEST_F(Materials, AMissingOrMalformedMaterialIsReportedOnceAndGivesNothing) {
  EXPECT_EQ(Material::Load("Materials/Missing"), nullptr);
  EXPECT_EQ(Material::Load("Materials/Missing"), nullptr);
  EXPECT_EQ(log_->Count("[Render] material 'Materials/Missing' could not be loaded"), 2);
  EXPECT_EQ(log_->Count("Materials/Missing.json"), 1) << "the file is looked for once";
  auto broken = Material::Load("Materials/Broken");
  ASSERT_TRUE(broken) << "a bad field leaves the rest of the material usable";
  // The unreadable colour falls back to the default white, and the log gives the path of the field
  // inside the file.
  EXPECT_EQ(broken->color, Color(1, 1, 1, 1));
  EXPECT_TRUE(log_->Contains("Materials/Broken.json at /color"));
  // A renderer without a material paints white and material() gives it one of its own.
  MeshRenderer* plain = MakeQuad("Plain", {0, 0}, {1, 1}, {1, 1, 1, 1});
  plain->SetSharedMaterial(nullptr);
  EXPECT_EQ(plain->materialColor(), Color(1, 1, 1, 1));
  ASSERT_TRUE(plain->material());
  EXPECT_EQ(plain->material()->color, Color(1, 1, 1, 1));
}

// The quad spans x -2 to 2 and y -1 to 1 with coordinates from 0 to 1, so x = -1 is u = 0.25 in
// the red half and x = 1 is u = 0.75 in the blue one. y = 0.75 is v = 0.875, the middle of the top
// one of four rows.
TEST_F(Materials, ATexturedMaterialIsSampledWithTheMeshCoordinatesAndTinted) {
  MakeCamera(5);
  // 8x4 picture: left half red, right half blue with a green top row.
  MeshRenderer* quad = MakeQuad("Textured", {0, 0}, {2, 1}, {1, 1, 1, 1});
  quad->GetComponent<MeshFilter>()->mesh().uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad->material()->mainTexture = Texture::Load("Sprites/Halves");
  ASSERT_TRUE(quad->material()->mainTexture);
  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {-1, -0.5f}), IsNear(Rgba{255, 0, 0, 255}, 0));
  EXPECT_THAT(PixelAtWorld(png, {1, -0.5f}), IsNear(Rgba{0, 0, 255, 255}, 0));
  EXPECT_THAT(PixelAtWorld(png, {1, 0.75f}), IsNear(Rgba{0, 255, 0, 255}, 3)) << "v = 1 is the picture's top row";

  // Scaled coordinates repeat the picture; the colour tints it.
  quad->material()->textureScale = {2, 1};
  quad->material()->color = {1, 1, 1, 0.5f};
  Png tiled = CaptureNextFrame("tiled.png");
  const Rgba bg = ToRgba(kBackground);
  EXPECT_THAT(PixelAtWorld(tiled, {-1.5f, -0.5f}), IsNear((Rgba{(255 + bg.r) / 2, bg.g / 2, bg.b / 2, 255}), 2));
  EXPECT_THAT(PixelAtWorld(tiled, {0.5f, -0.5f}), IsNear((Rgba{(255 + bg.r) / 2, bg.g / 2, bg.b / 2, 255}), 2));
  EXPECT_THAT(PixelAtWorld(tiled, {1.5f, -0.5f}), IsNear((Rgba{bg.r / 2, bg.g / 2, (255 + bg.b) / 2, 255}), 2));
}

// Colours multiply channel by channel: (1, 1, 0) times (0, 1, 1) leaves (0, 1, 0).
TEST_F(Materials, VertexColoursMultiplyTheMaterialColourAndBlendAcrossTheMesh) {
  MakeCamera(5);
  MeshRenderer* flat = MakeQuad("Flat", {-2, 0}, {1, 1}, {1, 1, 0, 1});
  flat->GetComponent<MeshFilter>()->mesh().colors.assign(4, Color{0, 1, 1, 1});
  MeshRenderer* ramp = MakeQuad("Ramp", {2, 0}, {1, 2}, {1, 1, 1, 1});
  // Bottom vertices red, top ones blue.
  ramp->GetComponent<MeshFilter>()->mesh().colors = {{1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
  // The ramp runs from y = -2 to 2, so y = -1.5 is one eighth of the way up: blue 255 / 8, about
  // 32, and red 223. y = 1.5 mirrors that, and y = 0 gives equal halves of 128.
  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {-2, 0}), IsNear(Rgba{0, 255, 0, 255}, 0)) << "yellow times cyan";
  EXPECT_THAT(PixelAtWorld(png, {2, 0}), IsNear(Rgba{128, 0, 128, 255}, 2));
  EXPECT_THAT(PixelAtWorld(png, {2, -1.5f}), IsNear(Rgba{223, 0, 32, 255}, 3));
  EXPECT_THAT(PixelAtWorld(png, {2.5f, 1.5f}), IsNear(Rgba{32, 0, 223, 255}, 3));
}

class MeshFilters : public RenderTest {};

// Instantiating separates the meshes in both directions: an edit to either filter leaves the other
// one's vertices where the quad put them.
TEST_F(MeshFilters, ACopiedFilterDoesNotSeeTheOriginalsLaterEdits) {
  MeshRenderer* a = MakeQuad("A", {0, 0}, {1, 1}, {1, 1, 1, 1});
  auto* filter = a->GetComponent<MeshFilter>();
  GameObject* copy = rt().Instantiate(*a->gameObject());
  auto* copyFilter = copy->GetComponent<MeshFilter>();
  filter->mesh().vertices[0] = {-5, -5, 0};
  EXPECT_EQ(copyFilter->sharedMesh()->vertices[0], Vec3(-1, -1, 0));
  copyFilter->mesh().vertices[1] = {7, 7, 0};
  EXPECT_EQ(filter->sharedMesh()->vertices[1], Vec3(1, -1, 0));

  // A shared mesh is copied on the first write.
  auto shared = std::make_shared<Mesh>(*filter->sharedMesh());
  // From here filter and test hold the same mesh. The next mesh() call must give the filter a
  // private copy before the vertex is written, or the test's mesh would change with it.
  filter->SetSharedMesh(shared);
  filter->mesh().vertices[2] = {9, 9, 0};
  EXPECT_EQ(shared->vertices[2], Vec3(1, 1, 0));
}

// A big picture's busy frames on four threads (helpers woken at the frame's start, the bands a
// moving shape damages handed out to them) are each the picture the list draws whole on one.
class BigPictureThreads : public RenderTest {
 protected:
  RuntimeOptions Options() override {
    RuntimeOptions o = RenderTest::Options();
    o.screenWidth = 1440;
    o.screenHeight = 1600;  // over two million pixels
    return o;
  }
};

// The window's frame is repainted in pieces as the quad moves, and after each step it is compared
// with the same draw list replayed from scratch onto an empty surface. Damage that is too small, a
// seam between bands or a band painted twice would show as differing pixels.
TEST_F(BigPictureThreads, EveryBusyFrameIsTheWholePictureDrawnOnOneThread) {
  MakeCamera();
  for (int i = 0; i < 12; ++i)
    MakeQuad("still " + std::to_string(i),
             {-4.0f + 0.7f * static_cast<float>(i), -2.0f + 0.3f * static_cast<float>(i % 4)}, {0.6f, 0.4f},
             {0.1f * static_cast<float>(i % 10), 0.5f, 0.9f, 0.7f}, i % 3);
  // Order 5 puts it above the still quads, whose orders are 0 to 2. Those are translucent and
  // overlap, so blending them in another order would change pixels.
  MeshRenderer* moving = MakeQuad("moving", {-3, 1}, {0.5f, 0.5f}, {1, 0.4f, 0.1f, 0.9f}, 5);
  RenderSystem& rs = RenderSystem::Get();
  rs.SetDamageTracking(true);
  rs.SetRasterThreads(4);
  auto backend = std::make_shared<HeadlessWindowBackend>(true);
  ASSERT_TRUE(backend->Open(1440, 1600, "big"));
  rs.SetBackend(backend);
  // Gets the first pictures out of the way, so that the loop measures movement and not the initial
  // full paint.
  Frames(2);
  int differing = 0, busy = 0;
  for (int f = 0; f < 24; ++f) {
    moving->transform().SetPosition({-3.0f + 0.25f * static_cast<float>(f), 1.0f + 0.05f * static_cast<float>(f), 0});
    // pixelsDrawn() is a running total, so one frame's work is the difference across it.
    const long long before = rs.pixelsDrawn();
    Frames(1);
    // The threshold is 48,000 pixels, 12,000 for each of four threads. The first pass puts the
    // quad where it already stands and so damages nothing, which is one reason why 20 of the 24
    // frames are enough.
    busy += rs.pixelsDrawn() - before >= 4 * 12'000;  // worth four threads
    Surface whole(rs.frame().width(), rs.frame().height());
    rs.lastDrawList().Replay(whole);
    for (int y = 0; y < whole.height(); ++y)
      for (int x = 0; x < whole.width(); ++x) differing += whole.PixelAt(x, y) != rs.frame().PixelAt(x, y);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GE(busy, 20) << "the moving quad should damage four threads' worth of pixels";
  rs.SetBackend(nullptr);
}

}  // namespace
}  // namespace pel::test
