// A drawn shape as the player sees it, rendered headless: the stroke while drawing, then the
// filled body with its darker back layer, faint shadow and face.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "ShapesTest.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Surface.h"
#include "game/shapes/Appearance.h"

namespace shapes_test {
namespace {

using pel::Color;
using pel::GameObject;
using pel::Handle;
using pel::Vec2;

class ShapeRendering : public ShapesTest {
 protected:
  // Screenshots go to $PELMORA_SHAPES_SHOTS when set (to look at them), else the data folder.
  std::string ShotPath(const std::string& name) {
    const char* dir = std::getenv("PELMORA_SHAPES_SHOTS");
    std::filesystem::path base = dir && *dir ? std::filesystem::path(dir) : std::filesystem::path(dataDir_);
    std::filesystem::create_directories(base);
    return (base / (name + ".png")).string();
  }
  Color PixelAtWorld(Vec2 world) {
    Vec2 s = Screen(world);
    return pel::RenderSystem::Get().frame().GetPixel(static_cast<int>(s.x), static_cast<int>(s.y));
  }
  static bool Near(Color a, Color b, float tolerance = 0.03f) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
  }
};

TEST_F(ShapeRendering, AFinishedShapeShowsItsBodyBackLayerShadowAndFace) {
  const Color coral(0.98f, 0.42f, 0.38f, 1);
  drawLines()->possibleColorsOfShapeList = {coral};
  // A rounded blob, drawn one sample per frame like a finger.
  std::vector<Vec2> blob;
  for (int i = 0; i < 48; ++i) {
    float a = 2 * pel::kPi * static_cast<float>(i) / 48;
    float r = 1.25f + 0.12f * std::sin(3 * a);
    blob.push_back({0.1f + r * std::cos(a), -0.5f + r * std::sin(a)});
  }
  Handle<GameObject> shape = Stroke({blob.begin(), blob.begin() + 36});
  ASSERT_TRUE(pel::RenderSystem::Get().CaptureFrame(ShotPath("shape_drawing")));
  EXPECT_TRUE(Near(PixelAtWorld(blob[10]), coral)) << "the stroke is drawn in the shape's colour";
  EXPECT_FALSE(Near(PixelAtWorld({0.1f, -0.5f}), coral)) << "no fill while drawing";

  for (std::size_t i = 36; i < blob.size(); ++i) {
    pel::Input::Move(Screen(blob[i]));
    Frames(1);
  }
  Release(blob.back());
  shape->GetComponent<pel::Rigidbody2D>()->SetIsKinematic(true);  // hold it still for the picture
  Appearance* face = nullptr;
  for (int i = 0; i < 600 && !face; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
    for (GameObject* child : shape->transform().children())
      if (auto* f = child->GetComponent<Appearance>(); f && f->counterToChangeFeatures > 0) face = f;
  }
  ASSERT_NE(face, nullptr);
  Frames(2);
  ASSERT_TRUE(pel::RenderSystem::Get().CaptureFrame(ShotPath("shape_finished")));

  const Line* line = LineOf(shape.get());
  // A point inside the body away from the face shows the body colour.
  const Vec2 faceAt = face->faceGroup->transform().position().xy();
  Vec2 inside = {0.1f, -0.5f};
  for (Vec2 p : {Vec2{0.1f, -1.3f}, Vec2{0.1f, 0.4f}, Vec2{-0.8f, -0.5f}, Vec2{1.0f, -0.5f}})
    if (Vec2::Distance(p, faceAt) > 0.8f) inside = p;
  EXPECT_TRUE(Near(PixelAtWorld(inside), coral));
  // Just below the body's lowest point, in the back layer's direction: the darker copy, under
  // the faint shadow that is drawn after it.
  const Vec2 rim = blob[36] + Vec2{line->backLayerOffset.x * 0.5f, line->backLayerOffset.y * 0.5f - 0.02f};
  float h, s, v;
  Color::RGBToHSV(coral, h, s, v);
  const Color back = Color::HSVToRGB(h, s, v - 0.1f);
  EXPECT_TRUE(Near(PixelAtWorld(rim), back * 0.88f)) << "back layer under 12% black";
  // Below the back layer only the shadow remains: the background darkened by 12%.
  const Vec2 shadowOnly = blob[36] + Vec2{line->shadowOffset.x, line->shadowOffset.y * 0.75f};
  const Color background = pel::Camera::main()->backgroundColor;
  EXPECT_TRUE(Near(PixelAtWorld(shadowOnly), background * 0.88f)) << "the shadow alone";
  // The face's eyes are dark.
  const Color eye = PixelAtWorld(face->eye01->transform().position().xy());
  EXPECT_LT(eye.r + eye.g + eye.b, 1.2f);
}

}  // namespace
}  // namespace shapes_test
