/*
 * Replays a recorded list of drawing operations onto an in-memory Cairo image, optionally timing
 * each kind of operation. A list goes through Prepare first, which turns its textures and masks
 * into Cairo surfaces, and then through Draw, which clips, dispatches and restores the context
 * entry by entry. Textures are found again by their address and masks by their entry's position,
 * so Draw has to be given the same unchanged list that Prepare saw last. Within an entry, helpers
 * either add to the context's current path or set its source, and the closing fill or stroke
 * consumes both.
 */
#pragma once
// The peer renderer of the frame benchmark: a recorded picture (pel::DrawList) drawn again
// with Cairo's image surface, anti-aliased: fills as paths (triangle lists as one path, vertex
// colours as linear gradients), strokes with Cairo's own joins, caps and dashes, images as
// surface patterns with Cairo's default filter (GOOD: filtered when minified, as our mip chain
// is), text masks through cairo_mask_surface. Textures and masks are converted
// to Cairo surfaces once, before timing. Soft edges (feathered discs and rectangles) have no
// Cairo primitive and are drawn hard; a stroke's width and colour changing along its length
// are drawn with its average width and start colour.
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/Texture.h"
#include "engine/render/TriangleUnion.h"

// Owns its Cairo handles as raw pointers: the image, its context and the converted surfaces are
// all released in the destructor. Copying is deleted because two copies would release the same
// handles twice.
class CairoPeer {
 public:
  CairoPeer(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
  }
  ~CairoPeer() {
    for (auto& [k, s] : textures_) cairo_surface_destroy(s);
    for (cairo_surface_t* s : masks_) cairo_surface_destroy(s);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  CairoPeer(const CairoPeer&) = delete;
  CairoPeer& operator=(const CairoPeer&) = delete;

  // Converts what the list samples into Cairo surfaces (not part of a timed frame).
  void Prepare(const pel::DrawList& list) {
    for (cairo_surface_t* s : masks_) cairo_surface_destroy(s);
    // One slot per entry, null where the entry has no mask, so that DrawEntry can use the entry's
    // index directly. Masks are rebuilt for each list, while textures converted earlier are kept.
    masks_.assign(list.size(), nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const pel::DrawListEntry& e = list[i];
      if (e.op == pel::DrawListEntry::Op::AlphaMask) {
        cairo_surface_t* m = cairo_image_surface_create(CAIRO_FORMAT_A8, e.width, e.height);
        cairo_surface_flush(m);
        unsigned char* d = cairo_image_surface_get_data(m);
        // Cairo pads its rows, so the mask is copied row by row: an A8 surface 5 pixels wide has a
        // stride of 8 bytes, while the source rows are packed 5 bytes apart.
        const int stride = cairo_image_surface_get_stride(m);
        for (int y = 0; y < e.height; ++y)
          std::copy_n(&e.mask[static_cast<std::size_t>(y) * e.width], e.width,
                      d + static_cast<std::size_t>(y) * stride);
        cairo_surface_mark_dirty(m);
        masks_[i] = m;
      }
      // An image entry carries its texture itself; other entries have one only through a textured
      // paint. A texture shared by several entries is converted once, since later entries find its
      // address in the map.
      const pel::Texture* t = e.op == pel::DrawListEntry::Op::Image        ? e.texture
                              : e.paint.kind == pel::Paint::Kind::Textured ? e.paint.texture
                                                                           : nullptr;
      if (t && !textures_.count(t)) textures_[t] = FromTexture(*t);
    }
  }

  // Seconds spent per kind of primitive in the last Draw, when timing is on.
  bool timing = false;
  // Indexed by the numeric value of the entry's Op, so those values must stay below 16.
  double opSeconds[16] = {};

  void Draw(const pel::DrawList& list) {
    const pel::RectI whole{0, 0, cairo_image_surface_get_width(surface_), cairo_image_surface_get_height(surface_)};
    for (std::size_t i = 0; i < list.size(); ++i) {
      const pel::DrawListEntry& e = list[i];
      // The save and restore pair keeps one entry's clip, transform, dashes and line settings from
      // reaching the next. The current path is not part of the saved state, so each entry has to
      // consume the path it builds.
      cairo_save(cr_);
      // An entry that covers the whole picture skips the clip, which would change nothing.
      if (!(e.clip == whole)) {
        cairo_rectangle(cr_, e.clip.x, e.clip.y, e.clip.width, e.clip.height);
        cairo_clip(cr_);
      }
      if (timing) {
        // Flushing before the clock starts and again before it stops keeps pending drawing from
        // being charged to the wrong entry.
        cairo_surface_flush(surface_);
        auto t0 = std::chrono::steady_clock::now();
        DrawEntry(e, i);
        cairo_surface_flush(surface_);
        opSeconds[static_cast<int>(e.op)] +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      } else {
        DrawEntry(e, i);
      }
      cairo_restore(cr_);
    }
    cairo_surface_flush(surface_);
  }

 private:
  static cairo_surface_t* FromTexture(const pel::Texture& t) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width(), t.height());
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < t.height(); ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(y) * stride);
      for (int x = 0; x < t.width(); ++x) {
        const std::uint32_t p = t.pixels()[static_cast<std::size_t>(y) * t.width() + x];
        // Swaps the lowest and third bytes and leaves alpha and green in place, because Cairo's
        // ARGB32 keeps blue lowest. For example 0xff332211 becomes 0xff112233.
        row[x] = (p & 0xff000000u) | ((p & 0xff) << 16) | (p & 0xff00) | ((p >> 16) & 0xff);
      }
    }
    cairo_surface_mark_dirty(s);
    return s;
  }

  void SetPaint(const pel::Paint& p) {
    if (p.kind == pel::Paint::Kind::LinearGradient) {
      cairo_pattern_t* g = cairo_pattern_create_linear(p.from.x, p.from.y, p.to.x, p.to.y);
      cairo_pattern_add_color_stop_rgba(g, 0, p.fromColor.r, p.fromColor.g, p.fromColor.b, p.fromColor.a);
      cairo_pattern_add_color_stop_rgba(g, 1, p.toColor.r, p.toColor.g, p.toColor.b, p.toColor.a);
      cairo_set_source(cr_, g);
      // The context holds its own reference to the source, so this drops only the local one and
      // the gradient lives on until it is replaced.
      cairo_pattern_destroy(g);
    } else if (p.kind == pel::Paint::Kind::Textured && p.texture) {
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(textures_[p.texture]);
      // Pattern space is texels: texel = (width, height) * uv, uv = uvFromPixel(pixel).
      const pel::Affine2& m = p.uvFromPixel;
      const double tw = p.texture->width(), th = p.texture->height();
      cairo_matrix_t mx;
      // Every term that feeds x is scaled by the width and every term that feeds y by the height.
      // With a 64 by 32 texture, a pixel mapped to uv (0.5, 0.5) samples texel (32, 16).
      cairo_matrix_init(&mx, m.a * tw, m.b * th, m.c * tw, m.d * th, m.tx * tw, m.ty * th);
      cairo_pattern_set_matrix(pat, &mx);
      cairo_pattern_set_extend(pat, p.wrap == pel::Texture::WrapMode::Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
      cairo_set_source(cr_, pat);
      cairo_pattern_destroy(pat);
    } else {
      cairo_set_source_rgba(cr_, p.color.r, p.color.g, p.color.b, p.color.a);
    }
  }

  // Appends a closed outline without filling it, so several calls can build up one path. An empty
  // outline adds nothing, and pts is then not read.
  void Path(const pel::Vec2* pts, std::size_t n) {
    if (n == 0) return;
    cairo_move_to(cr_, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < n; ++i) cairo_line_to(cr_, pts[i].x, pts[i].y);
    cairo_close_path(cr_);
  }

  void RoundedRect(const pel::RectF& r, double radius) {
    // Limits the radius to half the shorter side so that opposite arcs cannot overlap: a 100 by 40
    // rectangle asked for radius 50 gets 20, which makes its short ends half circles.
    radius = std::min<double>(radius, std::min(r.width, r.height) * 0.5);
    const double x0 = r.x, y0 = r.y, x1 = r.xMax(), y1 = r.yMax();
    // Without a new sub-path, the first arc would be joined by a line to any current point. The
    // later arcs rely on that same joining, which draws the straight sides between corners.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr_, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr_, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
  }

  // A linear gradient with a plane's colours (times tint) over the points pts: along the
  // channel that changes most, from the points' least to their greatest reach that way.
  void PlaneSource(const pel::detail::AttributePlane& pl, const pel::Vec2* pts, std::size_t n, pel::Color tint) {
    int k = 0;
    // Picks the channel with the steepest slope over the plane; its direction becomes the
    // gradient's axis. Other channels are sampled along that axis too, so a change across it is
    // not shown.
    for (int q = 1; q < 4; ++q)
      if (std::hypot(pl.gx[q], pl.gy[q]) > std::hypot(pl.gx[k], pl.gy[k])) k = q;
    auto at = [&](pel::Vec2 p) {
      float v[4];
      for (int q = 0; q < 4; ++q) v[q] = pl.v0[q] + pl.gx[q] * (p.x - pl.origin.x) + pl.gy[q] * (p.y - pl.origin.y);
      return pel::Color{std::clamp(v[0], 0.0f, 1.0f), std::clamp(v[1], 0.0f, 1.0f), std::clamp(v[2], 0.0f, 1.0f),
                        std::clamp(v[3], 0.0f, 1.0f)} *
             tint;
    };
    const float len = std::hypot(pl.gx[k], pl.gy[k]);
    // A plane with no measurable slope gets one solid colour, which also avoids dividing by zero
    // when the direction is normalised.
    if (!(len > 1e-9f)) {
      const pel::Color c = at(pl.origin);
      cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a);
      return;
    }
    const pel::Vec2 dir{pl.gx[k] / len, pl.gy[k] / len};
    float lo = 1e30f, hi = -1e30f;
    for (std::size_t i = 0; i < n; ++i) {
      // The distance of a point along the axis, in pixels from the plane's origin. If the channel
      // is 0.2 at the origin, rises by 0.01 per pixel and the points reach from 0 to 50, the end
      // stops get 0.2 and 0.7. The caller must pass at least one point, or lo and hi keep their
      // starting values.
      const float t = pel::Vec2::Dot(pts[i] - pl.origin, dir);
      lo = std::min(lo, t), hi = std::max(hi, t);
    }
    const pel::Vec2 p0 = pl.origin + dir * lo, p1 = pl.origin + dir * hi;
    const pel::Color c0 = at(p0), c1 = at(p1);
    cairo_pattern_t* g = cairo_pattern_create_linear(p0.x, p0.y, p1.x, p1.y);
    cairo_pattern_add_color_stop_rgba(g, 0, c0.r, c0.g, c0.b, c0.a);
    cairo_pattern_add_color_stop_rgba(g, 1, c1.r, c1.g, c1.b, c1.a);
    cairo_set_source(cr_, g);
    cairo_pattern_destroy(g);
  }

  // Triangle lists: as one path (wound alike, so the non-zero rule fills their union) under
  // the paint; with uvs, the texture placed by the first triangle's uvs. Vertex colours: Cairo's
  // mesh patterns take seconds for a screen-sized patch, so colours that are one plane over the
  // mesh become one linear gradient, and other meshes are filled triangle by triangle, each
  // with its plane's gradient.
  void Triangles(const pel::DrawListEntry& e) {
    const std::size_t nv = e.points.size(), nt = e.ints.size() / 3;
    // Colours and uvs count only when there is exactly one per point; otherwise the mesh is drawn
    // with its paint alone.
    const bool colored = e.colors.size() == nv && nv > 0;
    const bool textured = e.uvs.size() == nv && nv > 0 && e.paint.kind == pel::Paint::Kind::Textured && e.paint.texture;
    bool onePlane = true;
    if (colored) {
      pel::detail::BuildAttributePlanes(e.points, e.ints, e.colors, {}, 1, 1, planes_);
      // Leaves before any path is built; past this point a coloured mesh has at least one plane,
      // which the use of planes_[0] below depends on.
      if (planes_.empty()) return;
      pel::Vec2 lo, hi;
      pel::detail::TriangleBounds(e.points, e.ints, lo, hi);
      onePlane = pel::detail::PlanesAreOneAffine(planes_, (hi.x - lo.x) + (hi.y - lo.y), 1, 1, false);
      if (!onePlane) {
        for (const auto& pl : planes_) {
          Path(pl.corners, 3);
          PlaneSource(pl, pl.corners, 3, e.paint.color);
          // Each fill empties the path, so the next triangle starts afresh under its own gradient.
          cairo_fill(cr_);
        }
        return;
      }
    }
    bool placed = false;
    cairo_matrix_t texelFromPixel;
    for (std::size_t t = 0; t < nt; ++t) {
      if (!pel::detail::TriangleIsValid(e.ints, t, nv)) continue;
      int ia = e.ints[t * 3], ib = e.ints[t * 3 + 1], ic = e.ints[t * 3 + 2];
      pel::Vec2 a = e.points[ia], b = e.points[ib], c = e.points[ic];
      // The indices are swapped along with the corners so that each uv still belongs to its point.
      // Without equal winding, overlapping triangles could cancel out and leave a hole.
      if (pel::Vec2::Cross(b - a, c - a) < 0) std::swap(b, c), std::swap(ib, ic);
      const pel::Vec2 tri[3] = {a, b, c};
      Path(tri, 3);
      if (textured && !placed) {
        // The affine map taking the triangle's corners to its texels.
        const double tw = e.paint.texture->width(), th = e.paint.texture->height();
        const pel::Vec2 ua = e.uvs[ia], ub = e.uvs[ib], uc = e.uvs[ic];
        cairo_matrix_t pix, tex;
        cairo_matrix_init(&pix, b.x - a.x, b.y - a.y, c.x - a.x, c.y - a.y, a.x, a.y);
        cairo_matrix_init(&tex, (ub.x - ua.x) * tw, (ub.y - ua.y) * th, (uc.x - ua.x) * tw, (uc.y - ua.y) * th,
                          ua.x * tw, ua.y * th);
        // pix takes a unit triangle to pixels and tex takes the same triangle to texels, so
        // undoing pix and then applying tex leads from pixels to texels. A triangle without area
        // cannot be inverted, so the next one is tried.
        if (cairo_matrix_invert(&pix) == CAIRO_STATUS_SUCCESS) {
          cairo_matrix_multiply(&texelFromPixel, &pix, &tex);
          placed = true;
        }
      }
    }
    if (colored) {
      PlaneSource(planes_[0], e.points.data(), e.points.size(), e.paint.color);
    } else if (placed) {
      cairo_pattern_t* pat = cairo_pattern_create_for_surface(textures_[e.paint.texture]);
      cairo_pattern_set_matrix(pat, &texelFromPixel);
      cairo_pattern_set_extend(pat,
                               e.paint.wrap == pel::Texture::WrapMode::Repeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
      cairo_set_source(cr_, pat);
      cairo_pattern_destroy(pat);
    } else {
      // Also reached by a textured paint whose mesh gave no usable uv placement; SetPaint then
      // places the texture by the paint's own uvFromPixel.
      SetPaint(e.paint);
    }
    cairo_fill(cr_);
  }

  void DrawEntry(const pel::DrawListEntry& e, std::size_t index) {
    using Op = pel::DrawListEntry::Op;
    switch (e.op) {
      case Op::Clear:
        // SOURCE replaces the pixels, alpha included, where OVER would blend a translucent clear
        // colour with what was there.
        cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr_, e.color.r, e.color.g, e.color.b, e.color.a);
        cairo_paint(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        break;
      case Op::Polygon:
        Path(e.points.data(), e.points.size());
        SetPaint(e.paint);
        cairo_fill(cr_);
        break;
      case Op::Contours: {
        std::size_t at = 0;
        // ints holds the number of points in each contour, and at is where the next one starts:
        // counts 4 and 3 take points 0 to 3 and then 4 to 6. All contours share one fill, so one
        // wound the opposite way inside another cuts a hole.
        for (int n : e.ints) {
          Path(e.points.data() + at, static_cast<std::size_t>(n));
          at += static_cast<std::size_t>(n);
        }
        SetPaint(e.paint);
        cairo_fill(cr_);
        break;
      }
      case Op::Triangles: Triangles(e); break;
      case Op::RoundedRect:
        RoundedRect(e.rect, e.a);
        SetPaint(e.paint);
        cairo_fill(cr_);
        break;
      case Op::StrokeRoundedRect:
        // Cairo centres a stroke on its path, so the path is pulled in by half the width to keep
        // the stroke within e.rect. Width 4 and radius 10 give an inset of 2 and a radius of 8;
        // the radius stops at zero for thick strokes.
        RoundedRect(e.rect.Expanded(-e.b * 0.5f), std::max(0.0f, e.a - e.b * 0.5f));
        SetPaint(e.paint);
        cairo_set_line_width(cr_, e.b);
        cairo_stroke(cr_);
        break;
      case Op::Disc:
        cairo_arc(cr_, e.points[0].x, e.points[0].y, e.a, 0, 2 * M_PI);
        SetPaint(e.paint);
        cairo_fill(cr_);
        break;
      case Op::Polyline: {
        const pel::StrokeStyle& s = e.stroke;
        if (e.points.empty()) break;
        cairo_move_to(cr_, e.points[0].x, e.points[0].y);
        for (std::size_t i = 1; i < e.points.size(); ++i) cairo_line_to(cr_, e.points[i].x, e.points[i].y);
        // Closing the path joins the last point to the first, so the ends get a join instead of
        // two caps.
        if (s.closed) cairo_close_path(cr_);
        cairo_set_line_width(cr_, 0.5 * (s.startWidth + s.endWidth));
        cairo_set_line_join(cr_, s.roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_BEVEL);
        cairo_set_line_cap(cr_, s.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        if (s.dashLength > 0) {
          const double dashes[2] = {s.dashLength, s.gapLength};
          cairo_set_dash(cr_, dashes, 2, 0);
        }
        cairo_set_source_rgba(cr_, s.startColor.r, s.startColor.g, s.startColor.b, s.startColor.a);
        cairo_stroke(cr_);
        break;
      }
      case Op::Image: {
        const pel::Affine2& m = e.transform;
        cairo_matrix_t mx;
        cairo_matrix_init(&mx, m.a, m.b, m.c, m.d, m.tx, m.ty);
        // Has to precede the source and the rectangle, since both are then given in the image's
        // own pixels. The source rectangle thus cuts its part out of the image and lands where the
        // transform puts it.
        cairo_transform(cr_, &mx);
        cairo_set_source_surface(cr_, textures_[e.texture], 0, 0);
        cairo_rectangle(cr_, e.source.x, e.source.y, e.source.width, e.source.height);
        if (e.color.a >= 1) {
          cairo_fill(cr_);
        } else {
          // A plain fill takes no extra opacity, so the rectangle becomes a clip and the image is
          // painted through it with alpha.
          cairo_clip(cr_);
          cairo_paint_with_alpha(cr_, e.color.a);
        }
        break;
      }
      case Op::AlphaMask:
        cairo_set_source_rgba(cr_, e.color.r, e.color.g, e.color.b, e.color.a);
        cairo_mask_surface(cr_, masks_[index], e.x, e.y);
        break;
      case Op::Composite: break;  // not in the game's pictures
    }
  }

  // Declared before cr_ because members are initialised in declaration order and cr_ is created
  // from this surface.
  cairo_surface_t* surface_;
  cairo_t* cr_;
  std::map<const pel::Texture*, cairo_surface_t*> textures_;
  std::vector<cairo_surface_t*> masks_;
  // Working storage for Triangles, refilled for each coloured mesh; its contents mean nothing
  // between entries.
  std::vector<pel::detail::AttributePlane> planes_;
};
