// Views, recorded pictures and their damage: a picture drawn band by band or tile by tile, or
// replayed from its recording, is the picture drawn whole, bit for bit; Damage marks the pixels
// an added, removed, changed or reordered primitive touches and no others. The stages of
// filling triangles.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "RasterScenes.h"
#include "engine/render/DrawList.h"
#include "engine/render/RasterWorkers.h"
#include "engine/render/StrokeGeometry.h"
#include "engine/render/Surface.h"
#include "engine/render/Texture.h"
#include "engine/render/TriangleUnion.h"

namespace pel::test {
namespace {

constexpr int kW = 97, kH = 83;

void ExpectSamePixels(const Surface& a, const Surface& b, const char* what) {
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  int differing = 0, firstY = -1;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.PixelAt(x, y) != b.PixelAt(x, y)) {
        ++differing;
        if (firstY < 0) firstY = y;
      }
  EXPECT_EQ(differing, 0) << what << ": first on row " << firstY;
}

// Both scenes (every primitive; every paint on every primitive that takes one), in every way a
// picture is split: the span code runs its vector loops on whole rows and only its one-pixel
// remainder on columns one pixel wide, so those pictures pin vector and scalar paths together.
TEST(Bands, APictureDrawnBandByBandOrReplayedIsThePictureDrawnWhole) {
  struct Scene {
    const char* name;
    void (*draw)(Surface&, const Texture&);
  };
  const Scene scenes[] = {{"primitives", DrawEverything}, {"paints", DrawPaints}};
  auto tex = Checker();
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    Surface whole(kW, kH);
    scene.draw(whole, *tex);
    // Bands of 1, 2, 3, ... rows: every border falls somewhere else in the primitives.
    for (int first : {1, 5, 16}) {
      Surface banded(kW, kH);
      for (int y = 0, n = first; y < kH; y += n, ++n) {
        Surface band = banded.BandView(y, y + n);
        scene.draw(band, *tex);
      }
      ExpectSamePixels(whole, banded, "drawn in bands");
    }
    // Tiles of uneven sizes in both directions, and columns one pixel wide.
    for (int size : {3, 7, 20}) {
      Surface tiled(kW, kH);
      for (int y = 0, th = size; y < kH; y += th, th = th % 11 + 2)
        for (int x = 0, tw = size; x < kW; x += tw, tw = tw % 13 + 1) {
          Surface tile = tiled.TileView({x, y, tw, th});
          scene.draw(tile, *tex);
        }
      ExpectSamePixels(whole, tiled, "drawn in tiles");
    }
    Surface columns(kW, kH);
    for (int x = 0; x < kW; ++x) {
      Surface column = columns.TileView({x, 0, 1, kH});
      scene.draw(column, *tex);
    }
    ExpectSamePixels(whole, columns, "drawn in columns one pixel wide");
    DrawList list;
    Surface recorder(kW, kH);
    recorder.StartRecording(&list);
    scene.draw(recorder, *tex);
    recorder.StopRecording();
    EXPECT_EQ(recorder.PixelAt(40, 40), 0u) << "a recording surface draws nothing";
    ASSERT_GT(list.size(), 10u);
    Surface replayed(kW, kH);
    list.Replay(replayed);
    ExpectSamePixels(whole, replayed, "replayed");
    // Replayed in tiles from four threads at once, with the strokes and meshes worked out once
    // beforehand, on those threads too.
    std::vector<RectI> items;
    for (int i = 0; i < 18; ++i) {
      const int from = kH * (i / 2) / 9, to = kH * (i / 2 + 1) / 9;
      const int x0 = i % 2 ? 41 : 0, x1 = i % 2 ? kW : 41;
      items.push_back({x0, from, x1 - x0, to - from});
    }
    RasterWorkers workers(3);
    list.PrepareForReplay(items, &workers, 4);
    Surface parallel(kW, kH);
    workers.Run(static_cast<int>(items.size()), [&](int i) {
      Surface tile = parallel.TileView(items[static_cast<std::size_t>(i)]);
      list.Replay(tile);
    });
    ExpectSamePixels(whole, parallel, "replayed in parallel tiles");
  }
}

// The rows Damage marks between two recordings, as [from, to) runs.
std::vector<std::pair<int, int>> DamagedRows(const std::function<void(Surface&)>& before,
                                             const std::function<void(Surface&)>& after) {
  DrawList a, b;
  Surface s(kW, kH);
  s.StartRecording(&a);
  before(s);
  s.StartRecording(&b);
  after(s);
  s.StopRecording();
  // One column of tiles one row high: the damaged rows.
  DamageGrid grid;
  grid.tileWidth = kW;
  grid.tileHeight = 1;
  grid.Reset(kW, kH);
  DrawList::Damage(a, b, grid);
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < kH; ++y) {
    if (!grid.At(0, y)) continue;
    if (!runs.empty() && runs.back().second == y) ++runs.back().second;
    else runs.push_back({y, y + 1});
  }
  return runs;
}

TEST(Damage, MarksTheRowsOfWhatChangedAndNothingElse) {
  const Paint red = Paint::Solid({1, 0, 0, 1}), blue = Paint::Solid({0, 0, 1, 1});
  auto box = [](float y) { return RectF{10, y, 30, 10}; };
  auto scene = [&](float movingY, bool extra, bool swap) {
    return [=](Surface& s) {
      s.Clear({1, 1, 1, 1});
      s.FillRect(box(5), red);
      if (swap) s.FillRect(box(62), blue), s.FillRect(box(60), red);
      else s.FillRect(box(60), red), s.FillRect(box(62), blue);
      s.FillRect(box(movingY), blue);
      if (extra) s.FillDisc({50, 45}, 4, red);
    };
  };
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(DamagedRows(scene(30, false, false), scene(30, false, false)), Runs{}) << "the same picture";
  // Rects are filled with a pixel of margin: rows 29..41 before, 34..46 after.
  EXPECT_EQ(DamagedRows(scene(30, false, false), scene(35, false, false)), (Runs{{29, 46}})) << "moved";
  EXPECT_EQ(DamagedRows(scene(30, false, false), scene(30, true, false)), (Runs{{40, 50}})) << "added";
  EXPECT_EQ(DamagedRows(scene(30, true, false), scene(30, false, false)), (Runs{{40, 50}})) << "removed";
  // Swapped: only the rows the red one covers change (under it the blue one now, not over it).
  EXPECT_EQ(DamagedRows(scene(30, false, false), scene(30, false, true)), (Runs{{59, 71}})) << "reordered";
  auto background = [](Color c) {
    return [c](Surface& s) {
      s.Clear(c);
      s.FillRect({10, 10, 5, 5}, Paint::Solid({0, 0, 0, 1}));
    };
  };
  EXPECT_EQ(DamagedRows(background({1, 1, 1, 1}), background({0, 1, 1, 1})), (Runs{{0, kH}})) << "new background";
  // A primitive clipped away entirely is not recorded and damages nothing.
  auto clippedAway = [&](bool with) {
    return [=](Surface& s) {
      s.Clear({1, 1, 1, 1});
      s.SetClipRect({0, 0, 5, 5});
      if (with) s.FillRect(box(40), red);
      s.ResetClipRect();
    };
  };
  EXPECT_EQ(DamagedRows(clippedAway(false), clippedAway(true)), Runs{});
}

// The line a player draws gains a point each frame: only its new end is damaged, and the
// picture redrawn in just those tiles over the last one is the new picture drawn whole. A stroke
// whose width or colour runs along its length changes everywhere, so all of it is damaged.
TEST(Damage, AStrokeThatGrewAtItsEndDamagesItsNewEndOnly) {
  std::vector<Vec2> line;
  for (int i = 0; i < 12; ++i) line.push_back({20.5f + (i % 2 ? 30.3f : 0.0f), 4.25f + 5.5f * static_cast<float>(i)});
  struct Case {
    const char* name;
    float endWidth;
    Color endColor;
    bool onlyTheEnd;
  };
  const Case cases[] = {
      {"one width and colour", 5, {0.1f, 0.4f, 0.9f, 0.8f}, true},
      {"width along the line", 9, {0.1f, 0.4f, 0.9f, 0.8f}, false},
      {"colour along the line", 5, {1, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    StrokeStyle style;
    style.startWidth = 5, style.endWidth = c.endWidth;
    style.startColor = {0.1f, 0.4f, 0.9f, 0.8f}, style.endColor = c.endColor;
    auto draw = [&](std::size_t points) {
      return [&, points](Surface& s) {
        s.Clear({1, 1, 1, 1});
        s.FillRect({0, 0, 40, 40}, Paint::Solid({0, 1, 0, 0.5f}));
        s.StrokePolyline(std::span<const Vec2>(line.data(), points), style);
        s.FillDisc({70, 10}, 6, Paint::Solid({1, 0, 1, 1}));
      };
    };
    const auto runs = DamagedRows(draw(11), draw(12));
    ASSERT_FALSE(runs.empty()) << c.name;
    // The last old side starts at point 9 (y 53.75); the width and a pixel of margin above it.
    if (c.onlyTheEnd) EXPECT_GE(runs.front().first, 53 - 5 - 2 - 1) << c.name;
    else EXPECT_LE(runs.front().first, 2) << c.name;
    // Redrawn in the damaged tiles only, over the last picture: the new picture, bit for bit.
    DrawList before, after;
    Surface s(kW, kH);
    s.StartRecording(&before);
    draw(11)(s);
    s.StartRecording(&after);
    draw(12)(s);
    s.StopRecording();
    DamageGrid grid;
    grid.Reset(kW, kH);
    DrawList::Damage(before, after, grid);
    Surface tracked(kW, kH), whole(kW, kH);
    before.Replay(tracked);
    for (int r = 0; r < grid.rows; ++r)
      for (int col = 0; col < grid.columns; ++col) {
        if (!grid.At(col, r)) continue;
        Surface tile = tracked.TileView({col * grid.tileWidth, r * grid.tileHeight, grid.tileWidth, grid.tileHeight});
        after.Replay(tile);
      }
    after.Replay(whole);
    ExpectSamePixels(whole, tracked, c.name);
  }
}

// The line being drawn is built from the one before plus its new end: the very vertices,
// triangles, pieces and outline edges (in their order) that building it whole gives, so it fills
// the same pixels; a stroke that cannot grow so, or that did not grow, is refused.
TEST(Strokes, AStrokeGrownAtItsEndIsTheStrokeBuiltWhole) {
  std::vector<Vec2> line;
  for (int i = 0; i < 40; ++i) {
    const float a = 0.35f * static_cast<float>(i);
    line.push_back(
        {60 + (8 + 1.5f * static_cast<float>(i)) * std::cos(a), 50 + (8 + 1.5f * static_cast<float>(i)) * std::sin(a)});
  }
  line[21] = line[20];  // a repeated point, dropped on both ways
  auto bits = [](const auto& v) {
    using T = typename std::decay_t<decltype(v)>::value_type;
    std::vector<unsigned char> b(v.size() * sizeof(T));
    if (!v.empty()) std::memcpy(b.data(), v.data(), b.size());
    return b;
  };
  auto sameBits = [&](const auto& a, const auto& b) { return bits(a) == bits(b); };
  struct Case {
    const char* name;
    std::size_t before, after;
    bool caps;
  };
  const Case grown[] = {
      {"one point more", 10, 11, true}, {"many points more", 5, 40, true},         {"from two points", 2, 3, true},
      {"flat caps", 10, 14, false},     {"over the repeated point", 20, 22, true}, {"past it", 22, 23, true},
  };
  for (const Case& c : grown) {
    StrokeStyle style;
    style.startWidth = style.endWidth = 7.5f;
    style.startColor = style.endColor = {0.2f, 0.5f, 0.9f, 0.8f};
    style.roundCaps = c.caps;
    detail::StrokeGeometry before, whole, grownGeometry;
    detail::TriangleOutline beforeOutline, wholeOutline, grownOutline;
    detail::BuildStroke(line.data(), c.before, style, before);
    detail::BuildTriangleOutline(before.positions, before.indices, before.pieceStarts, beforeOutline);
    detail::BuildStroke(line.data(), c.after, style, whole);
    detail::BuildTriangleOutline(whole.positions, whole.indices, whole.pieceStarts, wholeOutline);
    ASSERT_TRUE(detail::ExtendStroke(before, beforeOutline, line.data(), c.after, style, grownGeometry, grownOutline))
        << c.name;
    EXPECT_TRUE(sameBits(grownGeometry.positions, whole.positions)) << c.name;
    EXPECT_TRUE(sameBits(grownGeometry.colors, whole.colors)) << c.name;
    EXPECT_EQ(grownGeometry.indices, whole.indices) << c.name;
    EXPECT_EQ(grownGeometry.pieceStarts, whole.pieceStarts) << c.name;
    EXPECT_TRUE(sameBits(grownGeometry.points, whole.points)) << c.name;
    EXPECT_TRUE(grownGeometry.extendable) << c.name;
    EXPECT_TRUE(sameBits(grownOutline.edges, wholeOutline.edges)) << c.name;
    EXPECT_EQ(grownOutline.pieceEdges, wholeOutline.pieceEdges) << c.name;
    EXPECT_EQ(grownOutline.pieceValid, wholeOutline.pieceValid) << c.name;
    EXPECT_TRUE(sameBits(grownOutline.pieceLo, wholeOutline.pieceLo)) << c.name;
    EXPECT_TRUE(sameBits(grownOutline.pieceHi, wholeOutline.pieceHi)) << c.name;
    EXPECT_EQ(grownOutline.valid, wholeOutline.valid) << c.name;
    EXPECT_TRUE(sameBits(std::vector<Vec2>{grownOutline.lo, grownOutline.hi},
                         std::vector<Vec2>{wholeOutline.lo, wholeOutline.hi}))
        << c.name;
  }
  struct Refused {
    const char* name;
    std::function<void(StrokeStyle&)> change;  // of the grown stroke's style
    std::size_t after;
  };
  const Refused refused[] = {
      {"not grown", [](StrokeStyle&) {}, 10},
      {"only a repeated point more", [](StrokeStyle&) {}, 0},
      {"another width", [](StrokeStyle& s) { s.startWidth = s.endWidth = 8; }, 12},
      {"width along the line", [](StrokeStyle& s) { s.endWidth = 9; }, 12},
      {"colour along the line",
       [](StrokeStyle& s) {
         s.endColor = {1, 0, 0, 1};
       },
       12},
      {"bevelled joins", [](StrokeStyle& s) { s.roundJoins = false; }, 12},
      {"dashed", [](StrokeStyle& s) { s.dashLength = 4, s.gapLength = 3; }, 12},
      {"closed", [](StrokeStyle& s) { s.closed = true; }, 12},
  };
  for (const Refused& r : refused) {
    StrokeStyle style;
    style.startWidth = style.endWidth = 7.5f;
    detail::StrokeGeometry before, out;
    detail::TriangleOutline beforeOutline, outOutline;
    const std::size_t n = r.after == 0 ? 21 : 10;  // 20 and 21 are the same point
    detail::BuildStroke(line.data(), r.after == 0 ? 21 : 10, style, before);
    detail::BuildTriangleOutline(before.positions, before.indices, before.pieceStarts, beforeOutline);
    StrokeStyle next = style;
    r.change(next);
    EXPECT_FALSE(
        detail::ExtendStroke(before, beforeOutline, line.data(), r.after == 0 ? n + 1 : r.after, next, out, outOutline))
        << r.name;
  }
  // Grown and replayed as the damage-tracked frame does, in bands of the rows the first piece's
  // edges are binned by (and in bands across two of them, and whole): the pixels of the stroke
  // drawn whole.
  {
    StrokeStyle drawn;
    drawn.startWidth = drawn.endWidth = 6;
    drawn.startColor = drawn.endColor = {0.9f, 0.3f, 0.1f, 0.85f};
    const int w = 130, h = 110;
    auto picture = [&](Surface& s, std::size_t points) {
      s.Clear({1, 1, 1, 1});
      s.StrokePolyline(std::span<const Vec2>(line.data(), points), drawn);
    };
    Surface whole(w, h);
    picture(whole, 35);
    DrawList first, second;
    Surface recorder(w, h);
    recorder.StartRecording(&first);
    picture(recorder, 30);
    recorder.StartRecording(&second);
    picture(recorder, 35);
    recorder.StopRecording();
    std::vector<RectI> bands;
    for (int y = 0; y < h; y += detail::TriangleOutline::kBinRows) {
      const int rows = std::min(detail::TriangleOutline::kBinRows, h - y);
      bands.push_back({0, y, 64, rows});
      bands.push_back({64, y, w - 64, rows});
    }
    std::vector<RectI> across;  // each across two bins, the rows between them one at a time
    for (int y = 0; y < h; y += 24) {
      for (int r = y; r < std::min(h, y + 8); ++r) across.push_back({0, r, w, 1});
      if (y + 8 < h) across.push_back({0, y + 8, w, std::min(16, h - y - 8)});
    }
    first.PrepareForReplay({{0, 0, w, h}});
    second.PrepareForReplay({{0, 0, w, h}}, nullptr, 1, &first);
    for (const bool aligned : {true, false}) {
      const char* how = aligned ? "in bands of the bins" : "in bands across two";
      Surface banded(w, h);
      for (const RectI& b : aligned ? bands : across) {
        Surface tile = banded.TileView(b);
        second.Replay(tile);
      }
      ExpectSamePixels(whole, banded, how);
    }
    // The picture before gave its stroke's geometry up to be grown where it lay; replayed again,
    // it works its stroke out anew. A third picture grows the grown geometry again.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_FALSE(first[1].strokeGeometry) << "the stroke before was copied, not taken over";
    Surface before(w, h), again(w, h);
    picture(before, 30);
    first.Replay(again);
    ExpectSamePixels(before, again, "the picture before, replayed after giving its stroke up");
    DrawList third;
    recorder.StartRecording(&third);
    picture(recorder, line.size());
    recorder.StopRecording();
    third.PrepareForReplay({{0, 0, w, h}}, nullptr, 1, &second);
    EXPECT_FALSE(second[1].strokeGeometry) << "the stroke before was copied, not taken over";
    Surface longest(w, h), twice(w, h);
    picture(longest, line.size());
    third.Replay(twice);
    ExpectSamePixels(longest, twice, "grown twice");
  }
  // A stroke whose points before are not the first of the new ones.
  StrokeStyle style;
  detail::StrokeGeometry before, out;
  detail::TriangleOutline beforeOutline, outOutline;
  detail::BuildStroke(line.data() + 1, 10, style, before);
  detail::BuildTriangleOutline(before.positions, before.indices, before.pieceStarts, beforeOutline);
  EXPECT_FALSE(detail::ExtendStroke(before, beforeOutline, line.data(), 14, style, out, outOutline));
}

// Every index of every Run is called once, on however many threads each Run asks for, with
// helpers warmed, spinning or asleep in between, and with more indexes than one round holds.
TEST(RasterWorkersRuns, CallEveryIndexOnceWhateverTheThreadsAndTheirState) {
  RasterWorkers workers(3);
  std::vector<std::atomic<int>> calls(70000);
  auto run = [&](int count, int threads) {
    for (int i = 0; i < count; ++i) calls[static_cast<std::size_t>(i)] = 0;
    workers.Run(
        count, [&](int i) { calls[static_cast<std::size_t>(i)].fetch_add(1); }, threads);
    int wrong = 0;
    for (int i = 0; i < count; ++i) wrong += calls[static_cast<std::size_t>(i)].load() != 1;
    EXPECT_EQ(wrong, 0) << count << " indexes on " << threads << " threads";
  };
  for (int round = 0; round < 200; ++round) {
    if (round % 3 == 0) workers.Warm(4);
    run(1 + round % 17, 1 + round % 4);
    if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // past every spin
  }
  run(70000, 4);  // rounds of at most 65535 indexes
  EXPECT_EQ(workers.started(), 3);
}

TEST(Damage, ATextureRedrawnInPlaceDamagesItsImage) {
  auto tex = Checker();
  auto draw = [&](Surface& s) {
    s.Clear({1, 1, 1, 1});
    s.DrawImage(*tex, {0, 0, 16, 16}, RectF{20, 30, 16, 16});
  };
  DrawList a, b;
  Surface s(kW, kH);
  s.StartRecording(&a);
  draw(s);
  tex->mutablePixels()[0] = 0xff00ff00u;
  tex->MarkDirty();
  s.StartRecording(&b);
  draw(s);
  s.StopRecording();
  DamageGrid grid;
  grid.tileWidth = 8;
  grid.tileHeight = 8;
  grid.Reset(kW, kH);
  DrawList::Damage(a, b, grid);
  EXPECT_TRUE(grid.At(3, 4)) << "the image's tiles";
  EXPECT_FALSE(grid.At(3, 1)) << "above it";
  EXPECT_FALSE(grid.At(6, 4)) << "beside it";
}

// Tiles in both directions: a small shape that moves damages the tiles it left and the ones it
// covers now, in its columns only.
TEST(Damage, ATileGridKeepsToTheColumnsOfWhatChanged) {
  auto draw = [](float x) {
    return [x](Surface& s) {
      s.Clear({1, 1, 1, 1});
      s.FillRect({0, 60, static_cast<float>(kW), 10}, Paint::Solid({0, 0.5f, 0, 1}));
      s.FillDisc({x, 30}, 5, Paint::Solid({1, 0, 0, 1}));
    };
  };
  DrawList a, b;
  Surface s(kW, kH);
  s.StartRecording(&a);
  draw(20)(s);
  s.StartRecording(&b);
  draw(28)(s);
  s.StopRecording();
  DamageGrid grid;
  grid.tileWidth = 16;
  grid.tileHeight = 16;
  grid.Reset(kW, kH);
  DrawList::Damage(a, b, grid);
  // The disc reaches x 14..34 and y 24..36 over both pictures: tile columns 0..2, rows 1..2.
  std::vector<std::pair<int, int>> marked;
  for (int r = 0; r < grid.rows; ++r)
    for (int c = 0; c < grid.columns; ++c)
      if (grid.At(c, r)) marked.push_back({c, r});
  EXPECT_EQ(marked, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
}

TEST(TriangleStages, FoldBoundsPlanesAndOwners) {
  // Stage 1: one colour on every vertex is a tint; different colours stay per vertex.
  Paint p = Paint::Solid({1, 0.5f, 1, 1});
  std::vector<Color> same(3, Color{0.5f, 1, 0.5f, 1}), mixed = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  std::span<const Color> colors = same;
  EXPECT_TRUE(detail::FoldUniformColors(p, colors, 3));
  EXPECT_TRUE(colors.empty());
  EXPECT_EQ(p.color, (Color{0.5f, 0.5f, 0.5f, 1}));
  colors = mixed;
  EXPECT_FALSE(detail::FoldUniformColors(p, colors, 3));
  EXPECT_EQ(colors.size(), 3u);

  // Stage 2: a triangle with an index outside the vertex list takes no part, also in the box.
  const std::vector<Vec2> pts = {{10, 10}, {50, 10}, {10, 40}, {50, 40}, {500, 500}};
  Vec2 lo, hi;
  EXPECT_TRUE(detail::TriangleBounds(pts, std::vector<int>{0, 1, 2, 1, 3, 2, 3, 4, 9}, lo, hi));
  EXPECT_EQ(lo, (Vec2{10, 10}));
  EXPECT_EQ(hi, (Vec2{50, 40}));
  EXPECT_FALSE(detail::TriangleBounds(pts, std::vector<int>{0, 1, 7}, lo, hi));

  // Stages 4 and 5: a quad with a colour gradient along x is one plane; four corner colours
  // that do not lie on a plane are two.
  const std::vector<int> quad = {0, 1, 2, 1, 3, 2};
  std::vector<detail::AttributePlane> planes;
  const std::vector<Color> ramp = {{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {1, 1, 1, 1}};
  detail::BuildAttributePlanes(std::span(pts).first(4), quad, ramp, {}, 1, 1, planes);
  ASSERT_EQ(planes.size(), 2u);
  EXPECT_NEAR(planes[0].gx[0], 1.0f / 40, 1e-6f);
  EXPECT_TRUE(detail::PlanesAreOneAffine(planes, 70, 1, 1, false));
  const std::vector<Color> corners = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  detail::BuildAttributePlanes(std::span(pts).first(4), quad, corners, {}, 1, 1, planes);
  EXPECT_FALSE(detail::PlanesAreOneAffine(planes, 70, 1, 1, false));

  // Stage 6: pixels take the triangle holding their centre; a pixel just outside the shape
  // takes its nearest owned neighbour, and one far outside the first triangle.
  detail::OwnerMap owners;
  owners.Build(planes, {0, 0, 64, 64});
  EXPECT_EQ(owners.At(12, 12), 0);  // near corner 0, in the first triangle (0, 1, 2)
  EXPECT_EQ(owners.At(47, 37), 1);  // near corner 3, in the second (1, 3, 2)
  EXPECT_EQ(owners.At(51, 37), 1);  // right of the quad: its neighbour at x = 49
  EXPECT_EQ(owners.At(60, 60), 0);
}

}  // namespace
}  // namespace pel::test
