/*
 * Converts between world units and screen pixels for an orthographic view. Fitted() works out the
 * frame afresh from the screen's size and insets on each call; the aspect, view rectangle and
 * point conversions derive from it and the object's position, so they follow a resize without any
 * update step. Enabling registers the camera with the RenderSystem, whose list main() searches,
 * and disabling takes it out.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"

namespace pel {

void Camera::Reflect(Fields<Camera>& f) {
  f.Add("orthographicSize", &Camera::orthographicSize)
      .Add("backgroundColor", &Camera::backgroundColor)
      .Add("fitScreenInsets", &Camera::fitScreenInsets);
}

Camera* Camera::main() {
  RenderSystem* rs = RenderSystem::Find();
  if (!rs) return nullptr;
  std::vector<Camera*> cams = rs->cameras();
  for (Camera* c : cams)
    if (c->CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

Camera::Frame Camera::Fitted() const {
  Frame f;
  f.width = static_cast<float>(Screen::width());
  f.height = static_cast<float>(Screen::height());
  float top = 0, bottom = 0;
  if (fitScreenInsets) {
    top = static_cast<float>(Screen::insetTop());
    bottom = static_cast<float>(Screen::insetBottom());
  }
  // At least one row stays open even if the insets take the whole height, so aspect() never
  // divides by zero.
  f.rows = std::max(1.0f, f.height - top - bottom);
  f.cx = f.width * 0.5f;
  f.cy = top + f.rows * 0.5f;
  const float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  // An 800x600 screen fitted around a bottom inset of 100, at size 5, gives rows 500, cy 250 and
  // ppu 500 / 10 = 50.
  f.ppu = f.rows / (2 * size);
  return f;
}

float Camera::aspect() const {
  const Frame f = Fitted();
  return f.width / f.rows;
}

float Camera::pixelsPerUnit() const { return Fitted().ppu; }

RectF Camera::ViewRect() const {
  const Vec3 p = transform().position();
  const Frame f = Fitted();
  // The rectangle starts at its lowest world y, so y counts the rows below cy: with the numbers in
  // Fitted(), (600 - 250) / 50 = 7 units below the position, and 12 units in all.
  return {p.x - f.cx / f.ppu, p.y - (f.height - f.cy) / f.ppu, f.width / f.ppu, f.height / f.ppu};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  const Vec3 p = transform().position();
  const Frame f = Fitted();
  return {p.x + (s.x - f.cx) / f.ppu, p.y + (f.cy - s.y) / f.ppu, p.z + s.z};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 s) const { return ScreenToWorldPoint(Vec3(s)).xy(); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  const Vec3 p = transform().position();
  const Frame f = Fitted();
  return {f.cx + (world.x - p.x) * f.ppu, f.cy - (world.y - p.y) * f.ppu, world.z - p.z};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
  Vec3 s = WorldToScreenPoint(Vec3(world, transform().position().z));
  return {s.x, s.y};
}

Affine2 Camera::WorldToPixel() const {
  const Vec3 p = transform().position();
  const Frame f = Fitted();
  return {f.ppu, 0, 0, -f.ppu, f.cx - p.x * f.ppu, f.cy + p.y * f.ppu};
}

void Camera::OnEnable() { RenderSystem::Get().Register(this); }

void Camera::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) rs->Unregister(this);
}

}  // namespace pel
