#include "engine/render/Camera.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderSystem.h"

namespace pel {

void Camera::Reflect(Fields<Camera>& f) {
  f.Add("orthographicSize", &Camera::orthographicSize).Add("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::main() {
  RenderSystem* rs = RenderSystem::Find();
  if (!rs) return nullptr;
  std::vector<Camera*> cams = rs->cameras();
  for (Camera* c : cams)
    if (c->CompareTag("MainCamera")) return c;
  return cams.empty() ? nullptr : cams.front();
}

float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

float Camera::pixelsPerUnit() const {
  float size = orthographicSize > 1e-6f ? orthographicSize : 1e-6f;
  return static_cast<float>(Screen::height()) / (2 * size);
}

RectF Camera::ViewRect() const {
  Vec3 p = transform().position();
  float h = 2 * orthographicSize, w = h * aspect();
  return {p.x - w * 0.5f, p.y - orthographicSize, w, h};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  Vec3 p = transform().position();
  float ppu = pixelsPerUnit();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {p.x + (s.x - w * 0.5f) / ppu, p.y + (h * 0.5f - s.y) / ppu, p.z + s.z};
}

Vec2 Camera::ScreenToWorldPoint(Vec2 s) const { return ScreenToWorldPoint(Vec3(s)).xy(); }

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 p = transform().position();
  float ppu = pixelsPerUnit();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {w * 0.5f + (world.x - p.x) * ppu, h * 0.5f - (world.y - p.y) * ppu, world.z - p.z};
}

Vec2 Camera::WorldToScreenPoint(Vec2 world) const {
  Vec3 s = WorldToScreenPoint(Vec3(world, transform().position().z));
  return {s.x, s.y};
}

Affine2 Camera::WorldToPixel() const {
  Vec3 p = transform().position();
  float ppu = pixelsPerUnit();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  return {ppu, 0, 0, -ppu, w * 0.5f - p.x * ppu, h * 0.5f + p.y * ppu};
}

void Camera::OnEnable() { RenderSystem::Get().Register(this); }

void Camera::OnDisable() {
  if (RenderSystem* rs = RenderSystem::Find()) rs->Unregister(this);
}

}  // namespace pel
