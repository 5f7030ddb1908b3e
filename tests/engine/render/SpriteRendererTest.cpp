/*
 * Follows sprites from a loaded or code-drawn picture to the pixels on screen. A renderer's bounds
 * come from the sprite's size in world units and the object's transform, and captured frames then
 * show orientation, flips, tint and transparency at chosen world points. Without a sprite there
 * are no bounds and nothing becomes visible.
 */
#include <gtest/gtest.h>

#include "RenderTest.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"

namespace pel::test {
namespace {

class Sprites : public RenderTest {
 protected:
  // Accepts null, which the missing-picture test uses. The sprite may also be swapped or changed
  // later through the returned renderer.
  SpriteRenderer* MakeSprite(std::shared_ptr<Sprite> sprite, Vec2 at = {0, 0}) {
    GameObject* o = rt().CreateObject("Sprite");
    o->transform().SetPosition({at.x, at.y, 0});
    auto* r = o->AddComponent<SpriteRenderer>();
    r->sprite = std::move(sprite);
    return r;
  }
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
};

TEST_F(Sprites, APngSpriteLoadsWithItsSettingsAndIsDrawnTheRightWayUp) {
  MakeCamera(5);
  // 8x4 texels at 2 per unit: 4 x 2 world units; left half red, right half blue with a green top row.
  auto sprite = Sprite::Load("Sprites/Halves");
  ASSERT_TRUE(sprite);
  // The same pointer comes back, so a second load shares the first one's sprite.
  EXPECT_EQ(Sprite::Load("Sprites/Halves"), sprite);
  EXPECT_FLOAT_EQ(sprite->size().x, 4);
  EXPECT_FLOAT_EQ(sprite->size().y, 2);
  SpriteRenderer* r = MakeSprite(sprite);
  auto b = r->bounds();
  // Bounds are optional and have to be tested before they are read. The rectangle is given as
  // lower left corner and size: 4 x 2 units centred on the object.
  ASSERT_TRUE(b);
  EXPECT_EQ(*b, RectF(-2, -1, 4, 2));

  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {-1, -0.5f}), IsNear(red, 0));
  EXPECT_THAT(PixelAtWorld(png, {1, -0.5f}), IsNear(blue, 0));
  // Four rows over 2 units make each row 0.5 high, so the green one spans y 0.5 to 1.
  EXPECT_THAT(PixelAtWorld(png, {1, 0.85f}), IsNear(green, 0)) << "the picture's top row is at the top";
  EXPECT_THAT(PixelAtWorld(png, {2.1f, 0}), IsNear(ToRgba(kBackground), 0));
}

TEST_F(Sprites, FlipsMirrorAroundTheObjectAndColourTints) {
  MakeCamera(5);
  SpriteRenderer* r = MakeSprite(Sprite::Load("Sprites/Halves"));
  // Both flips together turn the picture half round: blue moves to the left, red to the right and
  // the green row to the lower left.
  r->flipX = true;
  r->flipY = true;
  Png flipped = CaptureNextFrame("flipped.png");
  EXPECT_THAT(PixelAtWorld(flipped, {-1, 0.5f}), IsNear(blue, 0));
  EXPECT_THAT(PixelAtWorld(flipped, {1, 0.5f}), IsNear(red, 0));
  EXPECT_THAT(PixelAtWorld(flipped, {-1, -0.85f}), IsNear(green, 0));

  // Undone first, so the tint is checked on the left half where red is expected again.
  r->flipX = r->flipY = false;
  r->color = {1, 1, 1, 0.5f};
  Png tinted = CaptureNextFrame("tinted.png");
  const Rgba bg = ToRgba(kBackground);
  EXPECT_THAT(PixelAtWorld(tinted, {-1, -0.5f}), IsNear((Rgba{(255 + bg.r) / 2, bg.g / 2, bg.b / 2, 255}), 2));
}

TEST_F(Sprites, ASpriteDrawnByCodeIsDrawnLikeALoadedOne) {
  MakeCamera(5);
  Surface canvas(64, 64);
  canvas.Clear({0, 0, 0, 0});
  canvas.FillDisc({32, 32}, 30, Paint::Solid({1, 0.5f, 0, 1}));
  // 64 pixels at 32 per unit are 2 units, and the scale of 2 below makes that 4. The disc's radius
  // becomes 30 / 32 * 2 = 1.875 units, so the corner sampled at 1.95 both ways is inside the
  // sprite but outside the disc.
  auto sprite = Sprite::Create(Texture::FromSurface(canvas), {0.5f, 0.5f}, 32, "Disc");
  SpriteRenderer* r = MakeSprite(sprite, {1, 1});
  r->transform().SetLocalScale({2, 2, 1});
  auto b = r->bounds();
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->width, 4, 1e-5);
  Png png = CaptureNextFrame();
  EXPECT_THAT(PixelAtWorld(png, {1, 1}), IsNear((Rgba{255, 128, 0, 255}), 1));
  // Transparent corners of the picture leave the background.
  EXPECT_THAT(PixelAtWorld(png, {1 - 1.95f, 1 + 1.95f}), IsNear(ToRgba(kBackground), 0));
}

TEST_F(Sprites, AMissingPictureIsReportedAndDrawsNothing) {
  EXPECT_EQ(Sprite::Load("Sprites/Nope"), nullptr);
  EXPECT_TRUE(log_->Contains("[Render] sprite 'Sprites/Nope': no such image resource (Sprites/Nope.png)"));
  SpriteRenderer* r = MakeSprite(nullptr);
  EXPECT_FALSE(r->bounds());
  MakeCamera(5);
  Frames(1);
  EXPECT_FALSE(r->isVisible());
}

}  // namespace
}  // namespace pel::test
