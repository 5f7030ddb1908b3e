/*
 * Checks how an outline is cut into triangles, merged into convex pieces, and how PolygonGuard
 * vets a single polygon. Results are judged by geometry: indices must be valid, windings must
 * agree and the areas of the parts must add up to that of the outline. Triangulator returns
 * indices into the outline it was given, so the tests look up the points themselves, while
 * PolygonGuard edits the corners in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/physics/PolygonGuard.h"
#include "engine/physics/Triangulator.h"

namespace pel::test {
namespace {

// Half the cross product of two sides: positive for a counter-clockwise triangle, so (0,0), (1,0),
// (0,1) gives 0.5.
double TriArea(const std::vector<Vec2>& p, int a, int b, int c) {
  return 0.5 * ((double(p[b].x) - p[a].x) * (double(p[c].y) - p[a].y) -
                (double(p[b].y) - p[a].y) * (double(p[c].x) - p[a].x));
}

std::vector<Vec2> Reversed(std::vector<Vec2> v) { return {v.rbegin(), v.rend()}; }

// Alternates outer and inner radius counter-clockwise, giving two corners per point: five points
// make 10 corners and therefore 8 triangles. The product kPi * i comes first, so the division is
// not an integer one.
std::vector<Vec2> Star(int points, float outer, float inner) {
  std::vector<Vec2> v;
  for (int i = 0; i < points * 2; ++i) {
    float r = i % 2 ? inner : outer;
    float a = kPi * i / points;
    v.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return v;
}

struct Outline {
  std::string name;
  std::vector<Vec2> points;
  int triangles;  // expected count; 0 means none
};

class TriangulatorTable : public ::testing::TestWithParam<Outline> {};

// For every simple outline: n-2 triangles over the distinct corners, valid indices, each wound
// like the outline, covering exactly the outline's area; degenerate outlines give none.
TEST_P(TriangulatorTable, TrianglesCoverTheOutlineInItsOwnWinding) {
  const Outline& o = GetParam();
  std::vector<int> tris = Triangulator::Triangulate(o.points);
  ASSERT_EQ(tris.size() % 3, 0u);
  EXPECT_EQ(int(tris.size() / 3), o.triangles) << o.name;
  double area = Triangulator::SignedArea(o.points);
  double sum = 0;
  for (std::size_t t = 0; t < tris.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_GE(tris[t + k], 0);
      ASSERT_LT(tris[t + k], int(o.points.size()));
    }
    double a = TriArea(o.points, tris[t], tris[t + 1], tris[t + 2]);
    // The product is positive only when both signs agree, so this holds for clockwise outlines
    // too, and a triangle of zero area fails.
    EXPECT_GT(a * area, 0) << o.name << ": triangle " << t / 3 << " is wound against the outline";
    sum += a;
  }
  if (o.triangles > 0) {
    // The tolerance scales with the outline: the cup's area is 12 - 7.5 = 4.5, which allows
    // 0.00045.
    EXPECT_NEAR(sum, area, 1e-4 * std::abs(area)) << o.name;
  }
}

std::vector<Vec2> Square() { return {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; }

INSTANTIATE_TEST_SUITE_P(
    Outlines, TriangulatorTable,
    ::testing::Values(Outline{"convex square", Square(), 2}, Outline{"clockwise square", Reversed(Square()), 2},
                      Outline{"concave cup", CupOutline(), 6}, Outline{"clockwise cup", Reversed(CupOutline()), 6},
                      Outline{"five-pointed star", Star(5, 2, 0.8f), 8},
                      Outline{"drawn cup of 100 points", DrawnCup(100), 98},
                      // Corners on an edge and repeated corners are skipped: still the square's 2 triangles.
                      Outline{"square with collinear and repeated corners",
                              {{0, 0}, {0.5f, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
                              2},
                      Outline{"all points on one line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0},
                      Outline{"two points", {{0, 0}, {1, 0}}, 0},
                      Outline{"one point repeated", {{1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0}, Outline{"nothing", {}, 0},
                      Outline{"a corner that is not a number", {{0, 0}, {1, 0}, {std::nanf(""), 1}}, 0}),
    [](const ::testing::TestParamInfo<Outline>& param) {
      // Test names may hold only letters, digits and underscores, so "convex square" becomes
      // "convex_square"; two outlines must not end up with the same name.
      std::string n;
      for (char ch : param.param.name) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(Triangulator, ASelfCrossingOutlineEndsWithValidIndices) {
  // A bow tie and a scribble that crosses itself many times: whatever comes out, it comes out.
  std::vector<Vec2> bowtie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  std::vector<Vec2> scribble;
  for (int i = 0; i < 101; ++i) scribble.push_back({std::sin(i * 2.4f) * 3, std::cos(i * 1.7f) * 3});
  for (const auto& outline : {bowtie, scribble}) {
    std::vector<int> tris = Triangulator::Triangulate(outline);
    EXPECT_EQ(tris.size() % 3, 0u);
    // No area check here, since crossing edges leave no clear inside; n - 2 is still the ceiling,
    // 2 for the bow tie and 99 for the scribble.
    EXPECT_LE(tris.size() / 3, outline.size() - 2);
    for (int i : tris) {
      EXPECT_GE(i, 0);
      EXPECT_LT(i, int(outline.size()));
    }
  }
}

TEST(Triangulator, ConvexPiecesAreConvexSmallAndCoverTheOutline) {
  for (const auto& outline : {CupOutline(), Reversed(DrawnCup(100)), Star(7, 3, 1)}) {
    // At most 8 corners per piece, the same limit PolygonGuard holds polygons to.
    auto pieces = Triangulator::ConvexPieces(outline, 8);
    ASSERT_FALSE(pieces.empty());
    double sum = 0;
    for (const auto& piece : pieces) {
      ASSERT_GE(piece.size(), 3u);
      ASSERT_LE(piece.size(), 8u);
      std::vector<Vec2> pts;
      for (int i : piece) pts.push_back(outline[std::size_t(i)]);
      for (std::size_t k = 0; k < pts.size(); ++k) {
        // Three corners in a row, wrapping at the end; a straight corner gives 0, and the small
        // negative margin absorbs rounding.
        double turn = TriArea(pts, int(k), int((k + 1) % pts.size()), int((k + 2) % pts.size()));
        EXPECT_GE(turn, -1e-6) << "a piece turns clockwise at corner " << k;
      }
      sum += Triangulator::SignedArea(pts);
    }
    // Pieces are counter-clockwise even for the reversed outline, whose own area is negative,
    // hence the abs.
    EXPECT_NEAR(sum, std::abs(Triangulator::SignedArea(outline)), 1e-3);
    // Merging is what keeps a drawn outline cheap: far fewer pieces than triangles.
    EXPECT_LT(pieces.size(), Triangulator::Triangulate(outline).size() / 3);
  }
}

struct GuardCase {
  std::string name;
  std::vector<Vec2> corners;
  bool accepted;
  std::string why;
};

TEST(PolygonGuard, AcceptsOnlyWhatBox2DTakesAsItIs) {
  std::vector<Vec2> nine;
  // Corners lie 40 degrees apart on the unit circle, about 0.68 from each other, so only their
  // number can be the reason to refuse them.
  for (int i = 0; i < 9; ++i) nine.push_back({std::cos(i * 2 * kPi / 9), std::sin(i * 2 * kPi / 9)});
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<GuardCase> cases{
      {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, true, ""},
      {"square with a corner on an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, true, ""},
      {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false, "line"},
      {"two corners welded into one", {{0, 0}, {0.001f, 0}, {1, 1}}, false, "fewer than 3"},
      {"nine corners", nine, false, "more than 8"},
      {"a sliver", {{0, 0}, {1, 0}, {0.5f, 0.00002f}}, false, ""},
      {"infinite corner", {{0, 0}, {inf, 0}, {0, 1}}, false, "finite"},
  };
  for (auto& c : cases) {
    // Prepare changes the corners it is given, so it gets a copy.
    std::vector<Vec2> v = c.corners;
    std::string why;
    bool ok = PolygonGuard::Prepare(v, &why);
    EXPECT_EQ(ok, c.accepted) << c.name;
    if (!ok) {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
      continue;
    }
    // The clockwise triangle goes in with area -0.5, so passing means Prepare turned it round.
    EXPECT_GT(Triangulator::SignedArea(v), 0) << c.name << " must come back counter-clockwise";
    EXPECT_LE(v.size(), 8u);
  }
}

}  // namespace
}  // namespace pel::test
