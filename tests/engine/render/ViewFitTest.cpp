// Background pieces fitted to the camera's view: a stretched piece reaches the view's edges on
// the sides it names and keeps its border bands' shape, a tiled piece repeats from edge to edge,
// and both follow a new screen size in the frame it comes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/Screen.h"
#include "engine/render/ViewStretch.h"
#include "engine/render/ViewTile.h"
#include "tests/engine/render/RenderTest.h"

namespace pel::test {
namespace {

class ViewFit : public RenderTest {
 protected:
  // A mesh object at position with a square [-1, 1] and one vertex near its left edge, in the
  // border band a stretch moves rigidly.
  GameObject* Piece(Vec2 position) {
    GameObject* o = rt().CreateObject("Piece");
    o->transform().SetPosition({position.x, position.y, 0});
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-0.9f, 0, 0}};
    mesh->triangles = {0, 1, 2, 0, 2, 3, 0, 4, 3};
    o->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
    o->AddComponent<MeshRenderer>();
    return o;
  }
  static const Mesh& Drawn(GameObject* o) { return *o->GetComponent<MeshFilter>()->sharedMesh(); }
};

TEST_F(ViewFit, AStretchedPieceReachesTheNamedEdgesAndKeepsItsBorders) {
  // The camera sees x -5..5 and y -5..5 at 720x720, x -8.89..8.89 at 1280x720.
  struct Case {
    const char* name;
    bool left, right, top, bottom;
    int width;
  };
  for (const Case& c :
       {Case{"every side", true, true, true, true, 720}, Case{"left and bottom", true, false, false, true, 1280},
        Case{"right only", false, true, false, false, 1280}, Case{"none", false, false, false, false, 720}}) {
    SCOPED_TRACE(c.name);
    Restart();
    Screen::SetSize(c.width, 720);
    Camera* camera = MakeCamera(5);
    GameObject* o = Piece({1, 2});
    auto* stretch = o->AddComponent<ViewStretch>();
    stretch->left = c.left, stretch->right = c.right, stretch->top = c.top, stretch->bottom = c.bottom;
    stretch->border = 0.25f;
    Frames(1);
    const RectF view = camera->ViewRect();
    const RectF b = *o->GetComponent<MeshRenderer>()->bounds();
    const float o5 = stretch->overscan;
    EXPECT_NEAR(b.xMin(), c.left ? view.xMin() - o5 : 0.0f, 1e-3f);
    EXPECT_NEAR(b.xMax(), c.right ? view.xMax() + o5 : 2.0f, 1e-3f);
    EXPECT_NEAR(b.yMax(), c.top ? view.yMax() + o5 : 3.0f, 1e-3f);
    EXPECT_NEAR(b.yMin(), c.bottom ? view.yMin() - o5 : 1.0f, 1e-3f);
    // The vertex 0.1 inside the left edge moves with it; the authored mesh stays as it was.
    EXPECT_NEAR(Drawn(o).vertices[4].x, Drawn(o).vertices[0].x + 0.1f, 1e-3f);
    EXPECT_NEAR(stretch->authoredMesh()->vertices[0].x, -1.0f, 1e-6f);
  }
}

TEST_F(ViewFit, AStretchNeverShrinksAPieceLargerThanTheView) {
  MakeCamera(5);
  GameObject* o = Piece({0, 0});
  o->transform().SetLocalScale({20, 20, 1});
  auto* stretch = o->AddComponent<ViewStretch>();
  stretch->left = stretch->right = stretch->top = stretch->bottom = true;
  Frames(1);
  const RectF b = *o->GetComponent<MeshRenderer>()->bounds();
  EXPECT_NEAR(b.xMin(), -20.0f, 1e-3f);
  EXPECT_NEAR(b.yMax(), 20.0f, 1e-3f);
}

TEST_F(ViewFit, ATiledPieceRepeatsFromEdgeToEdgeAndFollowsAResize) {
  Camera* camera = MakeCamera(5);
  GameObject* o = Piece({0.5f, 0});
  auto* tile = o->AddComponent<ViewTile>();
  tile->period = 3;
  for (int width : {720, 2160, 360}) {
    SCOPED_TRACE(width);
    Screen::SetSize(width, 720);
    Frames(1);
    const RectF view = camera->ViewRect();
    const Mesh& mesh = Drawn(o);
    ASSERT_EQ(mesh.vertexCount() % 5, 0);
    ASSERT_EQ(mesh.triangles.size(), mesh.vertices.size() / 5 * 9);
    std::set<long> offsets;
    for (int i = 0; i < mesh.vertexCount(); i += 5) {
      const float dx = mesh.vertices[i].x + 1;  // the copy's offset from the authored piece
      const long k = std::lround(dx / 3);
      EXPECT_NEAR(dx, k * 3.0f, 1e-3f) << "a whole number of periods";
      offsets.insert(k);
    }
    EXPECT_EQ(offsets.size(), static_cast<std::size_t>(mesh.vertexCount() / 5)) << "no copy twice";
    const RectF b = *o->GetComponent<MeshRenderer>()->bounds();
    EXPECT_LE(b.xMin(), view.xMin());
    EXPECT_GE(b.xMax(), view.xMax());
    // Only copies that meet the view (grown by the overscan): the outermost ones reach into it.
    EXPECT_GE(b.xMin() + 2, view.xMin() - tile->overscan);
    EXPECT_LE(b.xMax() - 2, view.xMax() + tile->overscan);
  }
}

}  // namespace
}  // namespace pel::test
