// The dressing of a finished shape: mesh fill, back layer, shadow, their offsets, and the face.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <thread>

#include "ShapesTest.h"
#include "engine/core/Random.h"
#include "engine/physics/Triangulator.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"
#include "game/shapes/Appearance.h"
#include "game/shapes/CreateShadow.h"
#include "game/shapes/FillPolygon.h"

namespace shapes_test {
namespace {

using pel::Color;
using pel::GameObject;
using pel::Handle;
using pel::Vec2;
using pel::Vec3;

// Channels are compared one by one within 1e-5, because the expected values come from float
// arithmetic: 0.5 less 0.1 need not equal 0.4f bit for bit.
void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5);
  EXPECT_NEAR(actual.g, expected.g, 1e-5);
  EXPECT_NEAR(actual.b, expected.b, 1e-5);
  EXPECT_NEAR(actual.a, expected.a, 1e-5);
}

// The renderer is used unchecked, so the object must carry a MeshRenderer; a shape and its two
// copies do.
Color BodyColor(GameObject* o) { return o->GetComponent<pel::MeshRenderer>()->materialColor(); }

class Dressing : public ShapesTest {
 protected:
  // Frames until the shape's face exists and has placed itself. The face waits for a worker
  // job, so the loop also gives the worker a moment between frames; it is bounded by frames.
  Appearance* WaitForFace(GameObject* shape) {
    // A face with its counter still at 0 exists but has not been placed, so it does not end the
    // wait. The first pass looks before any frame runs. With 600 passes of at least a millisecond
    // each, a slow worker has over half a second to answer.
    for (int i = 0; i < 600; ++i) {
      for (GameObject* child : shape->transform().children())
        if (auto* face = child->GetComponent<Appearance>(); face && face->counterToChangeFeatures > 0) return face;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Frames(1);
    }
    // Null means no face was placed within 600 frames; callers must assert on it before touching
    // the face.
    return nullptr;
  }
  // Frames in which the shape cannot move, for placement checks.
  void Freeze(GameObject* shape) { shape->GetComponent<pel::Rigidbody2D>()->SetIsKinematic(true); }
};

// ---- fill ----

TEST_F(Dressing, TheFillHasOneVertexPerPointTrianglesOverTheOutlineAndUvsEqualToThePoints) {
  // The circle sits off the origin so that uvs recentred on the shape or scaled to 0..1 would
  // differ from the raw points and fail.
  const auto pts = Circle({0.3f, 0.2f}, 1.0f, 24);
  Handle<GameObject> shape = Draw(pts);
  const pel::Mesh* mesh = shape->GetComponent<pel::MeshFilter>()->sharedMesh().get();
  ASSERT_NE(mesh, nullptr);
  // The mesh is compared with the points the line stored, not with the input, since sampling
  // decides which input points are kept.
  const auto& stored = *LineOf(shape.get())->points;
  ASSERT_EQ(mesh->vertexCount(), static_cast<int>(stored.size()));
  ASSERT_EQ(mesh->uv.size(), stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    EXPECT_EQ(mesh->vertices[i], Vec3(stored[i].x, stored[i].y, 0));
    EXPECT_EQ(mesh->uv[i], stored[i]);
  }
  // A triangulated outline of n points has n - 2 triangles of three indices each: 24 points give
  // 22 triangles and 66 indices.
  EXPECT_EQ(mesh->triangles.size(), (stored.size() - 2) * 3) << "a convex outline: n - 2 triangles";
  EXPECT_TRUE(mesh->colors.empty()) << "the template's transparent placeholder is gone";
  double area = 0;
  for (std::size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
    Vec2 a = mesh->vertices[mesh->triangles[t]].xy(), b = mesh->vertices[mesh->triangles[t + 1]].xy(),
         c = mesh->vertices[mesh->triangles[t + 2]].xy();
    // Half the cross product of two edges is the triangle's area. Taking the absolute value
    // ignores winding, so overlapping triangles add up to too much instead of cancelling out.
    area += std::abs(Vec2::Cross(b - a, c - a)) / 2;
  }
  // A gap would make the sum too small and an overlap too large. The right side keeps its sign, so
  // the stored outline must also run in the direction that gives a positive area.
  EXPECT_NEAR(area, pel::Triangulator::SignedArea(stored), 1e-3) << "the triangles cover the outline once";
}

// ---- back layer and shadow ----

struct ColorCase {
  Color body;
  Color backLayer;
};

class BackLayerColor : public Dressing, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(BackLayerColor, IsTheBodyColourOneTenthDarkerAndOpaqueAndTheShadowIsFaintBlack) {
  // With a single candidate in the list the colour pick can only give this one. It has to be set
  // before the shape is drawn.
  drawLines()->possibleColorsOfShapeList = {GetParam().body};
  Handle<GameObject> shape = Draw(Circle({0, 0}, 1.0f, 16));
  Frames(1);  // the copies lose their behaviour and physics at the end of the finishing frame
  // The qualifier is needed: inside this test the plain name Dressing means the fixture class,
  // which hides the base class function that returns the copies. The back layer comes first, the
  // shadow second.
  auto copies = ShapesTest::Dressing(shape.get());
  ASSERT_EQ(copies.size(), 2u);
  ExpectColor(BodyColor(shape.get()), GetParam().body);
  // The darkening subtracts 0.1 from each colour channel and stops at 0: 1 becomes 0.9, 0 stays 0,
  // and 0.5 becomes 0.4, where a factor of 0.9 would give 0.45. Alpha does not follow the body:
  // 0.5 becomes 1.
  ExpectColor(BodyColor(copies[0]), GetParam().backLayer);
  ExpectColor(BodyColor(copies[1]), Color(0, 0, 0, 0.12f));
  for (GameObject* copy : copies) {
    EXPECT_EQ(copy->GetComponent<Line>(), nullptr);
    EXPECT_EQ(copy->GetComponent<FillPolygon>(), nullptr);
    EXPECT_EQ(copy->GetComponent<pel::PolygonCollider2D>(), nullptr);
    EXPECT_EQ(copy->GetComponent<pel::Rigidbody2D>(), nullptr);
    EXPECT_EQ(copy->transform().childCount(), 0) << "the shadow's copy of the back layer is gone";
    EXPECT_TRUE(copy->CompareTag("shape"));
    EXPECT_EQ(copy->GetComponent<pel::MeshRenderer>()->sortingOrder, 0);
    // All 16 drawn points are in each copy's mesh, so removing the copy's components has not cost
    // it the fill.
    EXPECT_EQ(copy->GetComponent<pel::MeshFilter>()->sharedMesh()->vertexCount(), 16);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BackLayerColor,
                         ::testing::Values(ColorCase{{1, 0, 0, 1}, {0.9f, 0, 0, 1}},
                                           ColorCase{{0.5f, 0.5f, 0.5f, 0.5f}, {0.4f, 0.4f, 0.4f, 1}}),
                         [](const ::testing::TestParamInfo<ColorCase>& p) {
                           // The name depends on the index alone, so a third case would repeat the
                           // second name, which GoogleTest rejects. Extend this when adding cases.
                           return p.index == 0 ? std::string("PureRed") : std::string("HalfGreyHalfAlpha");
                         });

TEST_F(Dressing, BackLayerAndShadowKeepTheirWorldOffsetsWhileTheBodyTurnsNinetyDegrees) {
  Handle<GameObject> shape = Draw(Circle({0, 0}, 1.0f, 16));
  Line* line = LineOf(shape.get());
  Frames(2);
  // Freezing stops gravity and contacts from moving the body between the frame's update and the
  // position checks below. The rotation is then changed only by the test.
  Freeze(shape.get());
  auto copies = ShapesTest::Dressing(shape.get());
  ASSERT_EQ(copies.size(), 2u);
  // The order matches that of the copies: back layer, then shadow.
  const Vec3 offsets[2] = {line->backLayerOffset, line->shadowOffset};
  // With a zero offset the copies would sit on the body at each angle and the loop below would
  // prove nothing.
  ASSERT_NE(offsets[0].xy(), Vec2()) << "the template sets both offsets";
  ASSERT_NE(offsets[1].xy(), Vec2());

  for (float turn : {0.0f, 90.0f}) {
    // A copy carried rigidly by the body would swing its offset (a, b) round to (-b, a) at 90
    // degrees. The checks below demand (a, b) at both angles, while the copy's own rotation
    // follows the body.
    shape->transform().SetRotation(turn);
    // The copies are moved by code that runs in the frame loop, so their positions are read only
    // after frames have passed since the turn.
    Frames(2);
    const Vec3 body = shape->transform().position();
    EXPECT_FLOAT_EQ(body.z, -3.0f);
    for (int i = 0; i < 2; ++i) {
      const Vec3 at = copies[i]->transform().position();
      EXPECT_NEAR(at.x, body.x + offsets[i].x, 1e-4) << "turn " << turn;
      EXPECT_NEAR(at.y, body.y + offsets[i].y, 1e-4) << "turn " << turn;
      EXPECT_FLOAT_EQ(at.z, 0.0f) << "behind the body";
      EXPECT_NEAR(copies[i]->transform().rotation(), turn, 1e-3) << "it turns with the body";
    }
  }
}

// ---- face ----

TEST_F(Dressing, ARoundOutlineGetsItsFaceOnALaterFrameWithEyesAndMouthInside) {
  Handle<GameObject> shape = Draw(Circle({0, 0}, 1.3f, 40));
  // This runs before any further frame, so a face made directly in the finishing step would be
  // caught here.
  for (GameObject* child : shape->transform().children())
    EXPECT_EQ(child->GetComponent<Appearance>(), nullptr) << "never in the finishing frame";
  Freeze(shape.get());

  Appearance* face = WaitForFace(shape.get());
  ASSERT_NE(face, nullptr);
  // The counter rises with the placement attempts; a shape without room ends at 501, so 50 is far
  // from giving up.
  EXPECT_LE(face->counterToChangeFeatures, 50) << "a large round outline finds room quickly";
  ASSERT_TRUE(face->faceGroup && face->eye01 && face->eye02 && face->mouth);
  EXPECT_TRUE(face->faceGroup->activeInHierarchy());
  auto* collider = shape->GetComponent<pel::PolygonCollider2D>();
  // Only the centre of each part is tested here; FaceOnItsBody checks the drawn texels as well.
  for (GameObject* part : {face->eye01.get(), face->eye02.get(), face->mouth.get()})
    EXPECT_TRUE(collider->OverlapPoint(part->transform().position().xy())) << part->name();

  auto* eye1 = face->eye01->GetComponent<pel::SpriteRenderer>();
  auto* eye2 = face->eye02->GetComponent<pel::SpriteRenderer>();
  EXPECT_EQ(eye1->sprite, eye2->sprite) << "both eyes show the same picture";
  EXPECT_EQ(eye1->sortingOrder, 1) << "faces draw above shape bodies";
  // The eyes mirror each other at -r and r inside the face group. With r from 0.6 to 1.2 and a
  // group scale from 0.3 to 0.5, they end up between 2 * 0.6 * 0.3 = 0.36 and 2 * 1.2 * 0.5 = 1.2
  // apart.
  const float r = face->eye02->transform().localPosition().x;
  EXPECT_FLOAT_EQ(face->eye01->transform().localPosition().x, -r);
  EXPECT_GE(r, 0.6f);
  EXPECT_LE(r, 1.2f);
  const float s = face->faceGroup->transform().localScale().x;
  EXPECT_GE(s, 0.3f);
  EXPECT_LE(s, 0.5f);
}

TEST_F(Dressing, AShapeHiddenBeforeItsFaceArrivesGetsItWhenShownAgain) {
  Handle<GameObject> shape = Draw(Circle({0, 0}, 1.3f, 40));
  auto* entry = Pelmora::GameEntry::Instance();
  ASSERT_NE(entry, nullptr);
  entry->SetLineState(LineState::Hidden_State);  // the face's worker job has not answered yet
  // These frames let the worker's answer arrive while the shape is hidden, which is the case under
  // test. Showing the shape at once would only repeat the ordinary path.
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
  }
  // The handle turns false when its object is destroyed, so this separates a hidden shape from a
  // removed one.
  ASSERT_TRUE(shape);
  entry->SetLineState(LineState::Visible_State);
  ASSERT_TRUE(shape->activeInHierarchy());
  Freeze(shape.get());

  Appearance* face = WaitForFace(shape.get());
  ASSERT_NE(face, nullptr) << "hiding is not destroying: the face still comes";
  EXPECT_TRUE(face->faceGroup->activeInHierarchy());
}

TEST_F(Dressing, FacesPickTheirPicturesFromTheAuthoredLists) {
  // The sets hold addresses, so their sizes count different pictures, not faces.
  std::set<const pel::Sprite*> eyes, mouths;
  // If the pick is even over four pictures, eight faces all showing the same one has a chance of 1
  // in 4 to the power of 7, or 1 in 16384.
  for (int i = 0; i < 8; ++i) {
    Handle<GameObject> shape = Draw(Circle({0, 0}, 1.3f, 30));
    Freeze(shape.get());
    Appearance* face = WaitForFace(shape.get());
    ASSERT_NE(face, nullptr);
    ASSERT_GE(face->possibleEyesList.size(), 4u);
    ASSERT_GE(face->possibleMouthsList.size(), 4u);
    eyes.insert(face->eye01->GetComponent<pel::SpriteRenderer>()->sprite.get());
    mouths.insert(face->mouth->GetComponent<pel::SpriteRenderer>()->sprite.get());
    // The shape is removed, and a frame run, before the next one is drawn in the same place;
    // otherwise the new outline would meet the old body.
    pel::Destroy(shape.get());
    Frames(1);
  }
  EXPECT_GE(eyes.size(), 2u);
  EXPECT_GE(mouths.size(), 2u);
  // A missing sprite would have counted as one more distinct picture above.
  for (auto* e : eyes) EXPECT_NE(e, nullptr);
}

// An outline along the edges of a w x h rectangle centred at c and turned by degrees, one point
// about every 0.2 units, as a finger would draw it.
std::vector<Vec2> Box(Vec2 c, float w, float h, float degrees = 0) {
  // The first corner is repeated at the end so that side i always runs from corner i to corner i +
  // 1, without wrapping the index.
  const Vec2 corners[5] = {{-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}, {-w / 2, -h / 2}, {-w / 2, h / 2}};
  const float a = degrees * pel::kDeg2Rad;
  std::vector<Vec2> pts;
  for (int i = 0; i < 4; ++i) {
    // The division is cut to a whole number, so points are 0.2 or a little more apart: a side of
    // 0.55 gives 2 steps of 0.275. The minimum of 1 keeps the corner of a side shorter than 0.2.
    const int n = std::max(1, static_cast<int>(Vec2::Distance(corners[i], corners[i + 1]) / 0.2f));
    // k stops before n, leaving the end corner to the next side. No corner appears twice, and the
    // outline does not return to its first point.
    for (int k = 0; k < n; ++k) {
      const Vec2 p = corners[i] + (corners[i + 1] - corners[i]) * (static_cast<float>(k) / static_cast<float>(n));
      pts.push_back({c.x + p.x * std::cos(a) - p.y * std::sin(a), c.y + p.x * std::sin(a) + p.y * std::cos(a)});
    }
  }
  return pts;
}

struct FitCase {
  const char* what;
  std::vector<Vec2> outline;
};

class FaceOnItsBody : public Dressing, public ::testing::WithParamInterface<FitCase> {
 protected:
  // Unlike WaitForFace this runs no frames and also returns a face that is not placed yet, so the
  // test can tell which frame brought it.
  static Appearance* FaceOf(GameObject* shape) {
    for (GameObject* child : shape->transform().children())
      if (auto* face = child->GetComponent<Appearance>()) return face;
    return nullptr;
  }
};

TEST_P(FaceOnItsBody, IsDrawnWhollyInsideTheOutlineFromTheFirstFrameAfterTheRelease) {
  Handle<GameObject> shape = Draw(GetParam().outline);
  ASSERT_TRUE(shape);
  ASSERT_EQ(FaceOf(shape.get()), nullptr) << "never in the finishing frame";

  // The picture of the next frame is the first one after the release.
  pel::RenderSystem::Get().RequestCapture((std::filesystem::path(dataDir_) / "first.png").string());
  // Exactly one frame, with the capture already requested: waiting longer would hide a face that
  // comes late.
  Frames(1);
  Appearance* face = FaceOf(shape.get());
  ASSERT_NE(face, nullptr) << "the first frame after the release has the face";
  ASSERT_GT(face->counterToChangeFeatures, 0) << "and it is placed";
  ASSERT_TRUE(face->faceGroup->activeInHierarchy()) << "these outlines have room for a face";

  // Fitted, not shrunk away: the eyes stay well apart.
  const float apart = Vec2::Distance(face->eye01->transform().position().xy(),
                                     face->eye02->transform().position().xy());
  // The closest eyes the ranges allow are 0.36 apart, r 0.6 at scale 0.3; the bound leaves some
  // slack below that.
  EXPECT_GE(apart, 0.25f) << "eyes " << apart << " apart";

  auto* collider = shape->GetComponent<pel::PolygonCollider2D>();
  const pel::Surface& picture = pel::RenderSystem::Get().frame();
  for (GameObject* part : {face->eye01.get(), face->eye02.get(), face->mouth.get()}) {
    auto* renderer = part->GetComponent<pel::SpriteRenderer>();
    ASSERT_TRUE(renderer && renderer->sprite) << part->name();
    const pel::Sprite& sprite = *renderer->sprite;
    const pel::Texture& texture = *sprite.texture();
    const pel::RectF local = sprite.localBounds();
    const float unit = 1.0f / sprite.pixelsPerUnit();
    // The first two count every visible texel against the outline; the last two count only a
    // sample of dark texels against the captured frame.
    int drawn = 0, outside = 0, darkOnScreen = 0, dark = 0;
    // Every texel the picture draws, at its centre, must lie inside the body.
    for (int y = 0; y < texture.height(); ++y) {
      for (int x = 0; x < texture.width(); ++x) {
        const std::uint32_t texel = texture.pixels()[y * texture.width() + x];
        const std::uint32_t alpha = texel >> 24;
        // Alpha is the top byte. Below 8 of 255, about 3 percent, a texel is too faint to count as
        // drawn.
        if (alpha < 8) continue;
        ++drawn;
        // Row 0 is the top of the picture, so y is taken down from yMax, and the half steps to the
        // texel's centre. At 100 pixels per unit, texel (0, 0) lies 0.005 right of and 0.005 below
        // the top left corner.
        const Vec2 at = part->transform().TransformPoint(Vec2{local.xMin() + (static_cast<float>(x) + 0.5f) * unit,
                                                              local.yMax() - (static_cast<float>(y) + 0.5f) * unit});
        if (!collider->OverlapPoint(at)) ++outside;
        // Opaque dark texels show as dark pixels in the picture of that frame.
        const int brightness = static_cast<int>(texel & 0xff) + static_cast<int>((texel >> 8) & 0xff) +
                               static_cast<int>((texel >> 16) & 0xff);
        // Under 200 of 765 is an average below 67 per channel. Full opacity means the body's
        // colour cannot show through, and the remainder test keeps one texel in seven along each
        // row.
        if (alpha == 255 && brightness < 200 && (x + y) % 7 == 0) {
          ++dark;
          const Vec2 s = Screen(at);
          const Color c = picture.GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
          // Screen channels run from 0 to 1. A texel sum of 200 is about 0.78 on this scale, so
          // 1.2 leaves room for a pixel mixed with lighter neighbours.
          if (c.r + c.g + c.b < 1.2f) ++darkOnScreen;
        }
      }
    }
    // With nothing drawn, the zero count of outside texels would pass without meaning anything.
    ASSERT_GT(drawn, 0) << part->name();
    EXPECT_EQ(outside, 0) << part->name() << ": " << outside << " of " << drawn << " drawn texels past the outline";
    EXPECT_GT(dark, 0) << part->name();
    // Whole-number form of at least 80 percent: of 10 sampled dark texels, 8 must be dark on
    // screen.
    EXPECT_GE(darkOnScreen * 10, dark * 8) << part->name() << " is drawn in that first frame";
  }
}

// The text in each case becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, FaceOnItsBody,
                         ::testing::Values(FitCase{"square", Box({0, -1.5f}, 1.2f, 1.2f)},
                                           FitCase{"plank", Box({0, -1}, 5, 0.55f)},
                                           FitCase{"circle", Circle({0, -1.5f}, 1.3f, 40)},
                                           FitCase{"diagonal", Box({0, -1}, 5.5f, 0.7f, 35)}),
                         [](const ::testing::TestParamInfo<FitCase>& p) { return std::string(p.param.what); });

struct NoRoomCase {
  const char* what;
  std::vector<Vec2> outline;
};

class FaceWithoutRoom : public Dressing, public ::testing::WithParamInterface<NoRoomCase> {};

TEST_P(FaceWithoutRoom, IsHiddenAfterFiveHundredAttempts) {
  Handle<GameObject> shape = Draw(GetParam().outline);
  ASSERT_TRUE(shape);
  Freeze(shape.get());
  Appearance* face = WaitForFace(shape.get());
  ASSERT_NE(face, nullptr) << "the placement ends";
  // The counter stops one past the 500 allowed attempts. Being above 0, it also ends WaitForFace.
  EXPECT_EQ(face->counterToChangeFeatures, 501);
  // Only the group holding the eyes and mouth is switched off; the Appearance stays among the
  // shape's children, which is how it was found.
  EXPECT_FALSE(face->faceGroup->activeSelf());
  EXPECT_TRUE(shape->activeInHierarchy()) << "the shape stays, without a face";
}

// Eight points also clear the six-point minimum, so the shape survives to look for a face.
std::vector<Vec2> Strip() {
  // Upright and 0.2 wide (thick enough to be kept, not a line): the two eyes, at least 0.36
  // apart side by side, never both fit.
  return {{0, -1.5f}, {0, -0.5f}, {0, 0.5f}, {0, 1.5f}, {0.2f, 1.5f}, {0.2f, 0.5f}, {0.2f, -0.5f}, {0.2f, -1.5f}};
}

INSTANTIATE_TEST_SUITE_P(Shapes, FaceWithoutRoom, ::testing::Values(NoRoomCase{"strip", Strip()}),
                         [](const ::testing::TestParamInfo<NoRoomCase>& p) { return std::string(p.param.what); });

// ---- level sprite shadows ----

TEST_F(Dressing, ASpriteShadowIsAFaintBlackCopyOneOrderBehindUnscaledAndUnrotated) {
  GameObject* sprite = rt().CreateObject("Crate");
  // Position, scale, rotation and colour all differ from their defaults, so anything the shadow
  // wrongly took from its sprite would show below.
  sprite->transform().SetPosition({1, 2, 0});
  sprite->transform().SetLocalScale({2, 3, 1});
  sprite->transform().SetLocalRotation(30);
  auto* renderer = sprite->AddComponent<pel::SpriteRenderer>();
  renderer->sortingOrder = 5;
  renderer->color = Color(0.2f, 0.8f, 0.4f, 1);
  sprite->AddComponent<CreateShadow>()->offset = Vec3(0.1f, -0.2f, 0);
  // Several frames give a shadow that had kept its CreateShadow the time to make a shadow of its
  // own, which the child count would reveal.
  Frames(3);

  ASSERT_EQ(sprite->transform().childCount(), 1) << "exactly one shadow, which casts none";
  GameObject* shadow = sprite->transform().GetChild(0)->gameObject();
  EXPECT_EQ(shadow->GetComponent<CreateShadow>(), nullptr);
  auto* shade = shadow->GetComponent<pel::SpriteRenderer>();
  EXPECT_EQ(shade->sortingOrder, 4);
  ExpectColor(shade->color, Color(0, 0, 0, 0.1f));
  EXPECT_EQ(shadow->transform().localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(shadow->transform().localRotation(), 0.0f);
  // The offset is applied in world units: 1 + 0.1 and 2 - 0.2. Used as a local position under this
  // scale and rotation, it would land near (1.47, 1.58).
  EXPECT_NEAR(shadow->transform().position().x, 1.1f, 1e-5);
  EXPECT_NEAR(shadow->transform().position().y, 1.8f, 1e-5);
}

}  // namespace
}  // namespace shapes_test
