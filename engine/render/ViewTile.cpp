#include "engine/render/ViewTile.h"

#include <algorithm>
#include <cmath>

namespace pel {

void ViewTile::Reflect(Fields<ViewTile>& f) {
  ReflectFitter(f);
  f.Add("period", &ViewTile::period);
}

Mesh ViewTile::Build(const Mesh& authored, const RectF& view) const {
  const auto bounds = authored.bounds();
  if (!(period > 0) || !bounds) return authored;
  // Copy k covers [xMin + k period, xMax + k period]; the ones that meet the view are drawn.
  // The bound keeps a degenerate view (a screen one pixel high) from asking for millions.
  constexpr double kMostCopies = 1 << 15;
  const double first = std::ceil((view.xMin() - bounds->xMax()) / period);
  const double last = std::floor((view.xMax() - bounds->xMin()) / period);
  if (!(first <= last)) return authored;
  const long k0 = static_cast<long>(std::clamp(first, -kMostCopies, kMostCopies));
  const long k1 = static_cast<long>(std::clamp(last, -kMostCopies, kMostCopies));
  Mesh out;
  out.name = authored.name;
  const std::size_t copies = static_cast<std::size_t>(k1 - k0 + 1);
  out.vertices.reserve(authored.vertices.size() * copies);
  out.triangles.reserve(authored.triangles.size() * copies);
  for (long k = k0; k <= k1; ++k) {
    const int base = out.vertexCount();
    const float dx = static_cast<float>(k) * period;
    for (Vec3 v : authored.vertices) out.vertices.push_back({v.x + dx, v.y, v.z});
    for (int t : authored.triangles) out.triangles.push_back(base + t);
    out.uv.insert(out.uv.end(), authored.uv.begin(), authored.uv.end());
    out.colors.insert(out.colors.end(), authored.colors.begin(), authored.colors.end());
  }
  return out;
}

}  // namespace pel
