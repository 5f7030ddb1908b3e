/*
 * Turns a list of points with start and end widths and colours into one stroked polyline on a
 * surface. Draw and bounds both start from WorldPoints, so the picture and the reported box follow
 * the same choice between world and local space. Draw then maps the points to pixels and scales
 * widths and dash lengths by pixelsPerUnit, since the stroke style is given in pixels.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Debug.h"
#include "engine/core/GameObject.h"
#include "engine/render/Surface.h"
#include "engine/render/WorldTransform.h"

namespace pel {

void LineRenderer::Reflect(Fields<LineRenderer>& f) {
  ReflectRenderer(f);
  f.Add("positions", &LineRenderer::positions_)
      .Add("startWidth", &LineRenderer::startWidth)
      .Add("endWidth", &LineRenderer::endWidth)
      .Add("startColor", &LineRenderer::startColor)
      .Add("endColor", &LineRenderer::endColor)
      .Add("loop", &LineRenderer::loop)
      .Add("useWorldSpace", &LineRenderer::useWorldSpace)
      .Add("numCornerVertices", &LineRenderer::numCornerVertices)
      .Add("numCapVertices", &LineRenderer::numCapVertices);
}

// A negative count becomes 0 before the cast; cast directly, -1 would turn into the largest
// std::size_t.
void LineRenderer::SetPositionCount(int count) { positions_.resize(static_cast<std::size_t>(std::max(0, count))); }

void LineRenderer::SetPosition(int index, Vec3 position) {
  if (index < 0 || index >= positionCount()) {
    if (!warnedIndex_) {
      warnedIndex_ = true;
      Debug::LogWarning("[Render] line renderer on '" + (gameObject() ? name() : std::string("?")) +
                        "': position index " + std::to_string(index) + " is outside its " +
                        std::to_string(positionCount()) + " positions");
    }
    return;
  }
  positions_[static_cast<std::size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= positionCount()) return {};
  return positions_[static_cast<std::size_t>(index)];
}

std::vector<Vec2> LineRenderer::WorldPoints() const {
  std::vector<Vec2> out;
  out.reserve(positions_.size());
  // Without a game object there is no transform to apply, so even local points come back unchanged
  // apart from losing z.
  if (useWorldSpace || !gameObject()) {
    for (const Vec3& p : positions_) out.push_back(p.xy());
    return out;
  }
  const Affine2 m = WorldAffine(transform());
  for (const Vec3& p : positions_) out.push_back(m.Apply(p.xy()));
  return out;
}

std::optional<RectF> LineRenderer::bounds() const {
  if (positions_.empty()) return std::nullopt;
  std::vector<Vec2> pts = WorldPoints();
  // Seeding with the first point keeps the origin out of the box. pts has one entry per position,
  // so the empty check above makes pts[0] valid.
  RectF r = RectF::MinMax(pts[0], pts[0]);
  for (const Vec2& p : pts) r = r.Encapsulate(p);
  // A stroke reaches half its width to either side, so the wider end decides: widths 0.1 and 0.3
  // grow the box by 0.15. Negative widths count as 0, as in Draw.
  return r.Expanded(0.5f * std::max(std::max(startWidth, endWidth), 0.0f));
}

void LineRenderer::Draw(const RenderContext& ctx) {
  if (positions_.empty()) return;
  std::vector<Vec2> pts = WorldPoints();
  for (Vec2& p : pts) p = ctx.worldToPixel.Apply(p);
  const Material* mat = sharedMaterial().get();
  const Color tint = materialColor();
  StrokeStyle style;
  style.startWidth = std::max(0.0f, startWidth) * ctx.pixelsPerUnit;
  style.endWidth = std::max(0.0f, endWidth) * ctx.pixelsPerUnit;
  style.startColor = startColor * tint;
  style.endColor = endColor * tint;
  style.closed = loop;
  style.roundJoins = numCornerVertices > 0;
  style.roundCaps = numCapVertices > 0;
  // Both lengths must be above 0, else the dash fields keep their defaults. At 100 pixels per unit
  // a dashLength of 0.2 becomes 20 pixels.
  if (mat && mat->dotted && mat->dashLength > 0 && mat->gapLength > 0) {
    style.dashLength = mat->dashLength * ctx.pixelsPerUnit;
    style.gapLength = mat->gapLength * ctx.pixelsPerUnit;
  }
  ctx.surface.StrokePolyline(pts, style);
}

}  // namespace pel
