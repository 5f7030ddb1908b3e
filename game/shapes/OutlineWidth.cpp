#include "game/shapes/OutlineWidth.h"

#include <polyclipping/clipper.hpp>

namespace Pelmora {
namespace {
// Outlines go to the clipper in fixed point: a ten-thousandth of a unit is far below a pixel.
constexpr double kScale = 10000.0;
}  // namespace

bool IsThinnerThan(const std::vector<pel::Vec2>& outline, float width) {
  if (outline.size() < 3) return true;
  ClipperLib::Path path;
  path.reserve(outline.size());
  for (pel::Vec2 p : outline)
    path.emplace_back(static_cast<ClipperLib::cInt>(p.x * kScale), static_cast<ClipperLib::cInt>(p.y * kScale));
  // A hand's outline may cross itself; taken apart into simple pieces (by the winding rule, so
  // a loop drawn twice is still one shape), each piece is shrunk on its own.
  ClipperLib::Paths pieces;
  ClipperLib::SimplifyPolygon(path, pieces, ClipperLib::pftNonZero);
  if (pieces.empty()) return true;
  ClipperLib::ClipperOffset offset;
  offset.AddPaths(pieces, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
  ClipperLib::Paths left;
  offset.Execute(left, -0.5 * static_cast<double>(width) * kScale);
  return left.empty();
}

}  // namespace Pelmora
