#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RasterWorkers.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowBackend.h"

namespace pel {
namespace {

// A renderer's place in the drawing order, its depth (a walk up its transforms) worked out once
// per picture instead of in every comparison of the sort.
struct DrawKey {
  int sortingOrder;
  float depth;
  std::uint64_t creationOrder;
  Renderer* renderer;
};
bool DrawsBefore(const DrawKey& a, const DrawKey& b) {
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.creationOrder < b.creationOrder;
}

template <class T>
void Compact(std::vector<Handle<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const Handle<T>& h) { return !h; }), list.end());
}

}  // namespace

// How many changed pixels are worth another thread. A helper's share must take longer to draw
// (a few nanoseconds a pixel) than starting it and letting it spin for the next picture costs,
// tens of microseconds: on a big picture (a tablet's or a desktop's screen), a thread for each
// kMinPixelsPerThread, so that its busy frames (the line being drawn, shapes moving) take four.
// A smaller picture's busy frames are quick on one thread, and in a window that sleeps between
// frames the helpers' wake-ups and spins cost more processor time than they save (the returning
// player's menu at 530x942, measured by bench/window-cpu, took 11 % of a core on threads
// against 6 % on one); there only whole rows' worth of pixels per thread bring them in: a
// scene change, a resize, a full redraw.
constexpr long long kBigPicturePixels = 2'000'000;
constexpr long long kMinPixelsPerThread = 12'000;
constexpr int kMinRowsPerThread = 64;
constexpr int kMaxRasterThreads = 4;

RenderSystem::RenderSystem() = default;
RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Get() { return Runtime::Current().Service<RenderSystem>(); }

RenderSystem* RenderSystem::Find() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt ? rt->FindService<RenderSystem>() : nullptr;
}

void RenderSystem::SetBackend(std::shared_ptr<WindowBackend> backend) { backend_ = std::move(backend); }

void RenderSystem::RequestCapture(std::string file, std::function<void(bool ok)> done) {
  captures_.push_back({std::move(file), std::move(done)});
}

bool RenderSystem::frameWanted() const { return !captures_.empty() || (backend_ && backend_->wantsFrames()); }

void RenderSystem::SampleInput() {
  // On a big picture, a frame after one drawn on several threads is likely to want them again:
  // woken now, at the frame's start, they wait for its picture spinning, so that starting them
  // costs no wake-up in the middle of drawing it (tens of microseconds each, as much as a busy
  // frame's bands). A smaller picture takes threads only for a scene change or a full redraw,
  // seldom two frames running: its helpers are woken when needed, not spun for.
  const bool big = static_cast<long long>(frame_.width()) * frame_.height() >= kBigPicturePixels;
  if (workers_ && lastThreads_ > 1 && damageTracking_ && big) workers_->Warm(lastThreads_);
}

void RenderSystem::Render() {
  const Camera* camera = Camera::main();
  // Runs even when no picture is wanted, so the visible flags stay current.
  UpdateVisibility(camera);
  if (!frameWanted()) return;
  Rasterize(camera);
  if (backend_ && backend_->isOpen()) {
    if (damageTracking_) backend_->PresentChanged(frame_, changed_);
    else backend_->Present(frame_);
  }
  // Callbacks may ask for further captures: those belong to the next picture.
  std::vector<Capture> pending;
  pending.swap(captures_);
  for (Capture& c : pending) {
    bool ok = frame_.WritePNG(c.file);
    if (c.done) c.done(ok);
  }
}

bool RenderSystem::CaptureFrame(const std::string& file) {
  RenderFrame();
  return frame_.WritePNG(file);
}

void RenderSystem::RenderFrame() {
  const Camera* camera = Camera::main();
  UpdateVisibility(camera);
  Rasterize(camera);
}

int RenderSystem::AddOverlay(int order, OverlayFn draw) {
  int id = nextOverlayId_++;
  Overlay o{id, order, std::move(draw)};
  // upper_bound puts an overlay after those of equal order: a 5 added to 0, 5, 9 lands before the
  // 9 and is drawn over the older 5.
  auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int ord, const Overlay& e) { return ord < e.order; });
  overlays_.insert(at, std::move(o));
  return id;
}

void RenderSystem::RemoveOverlay(int id) {
  overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(), [id](const Overlay& o) { return o.id == id; }),
                  overlays_.end());
}

void RenderSystem::Register(Renderer* renderer) {
  if (!renderer) return;
  for (auto& h : renderers_)
    if (h.get() == renderer) return;
  renderers_.emplace_back(renderer);
}

void RenderSystem::Unregister(Renderer* renderer) {
  renderers_.erase(std::remove_if(renderers_.begin(), renderers_.end(),
                                  [renderer](const Handle<Renderer>& h) { return !h || h.get() == renderer; }),
                   renderers_.end());
}

void RenderSystem::Register(Camera* camera) {
  if (!camera) return;
  for (auto& h : cameras_)
    if (h.get() == camera) return;
  cameras_.emplace_back(camera);
}

void RenderSystem::Unregister(Camera* camera) {
  cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(),
                                [camera](const Handle<Camera>& h) { return !h || h.get() == camera; }),
                 cameras_.end());
}

std::vector<Camera*> RenderSystem::cameras() const {
  std::vector<Camera*> out;
  for (auto& h : cameras_)
    if (Camera* c = h.get(); c && c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

std::vector<Renderer*> RenderSystem::lastDrawOrder() const {
  std::vector<Renderer*> out;
  for (auto& h : lastDrawn_)
    if (Renderer* r = h.get()) out.push_back(r);
  return out;
}

std::vector<Renderer*> RenderSystem::SortedRenderers() const {
  thread_local std::vector<DrawKey> keys;
  keys.clear();
  for (auto& h : renderers_)
    if (Renderer* r = h.get(); r && r->isActiveAndEnabled())
      keys.push_back({r->sortingOrder, r->depth(), r->creationOrder(), r});
  std::stable_sort(keys.begin(), keys.end(), DrawsBefore);
  std::vector<Renderer*> out;
  out.reserve(keys.size());
  for (const DrawKey& k : keys) out.push_back(k.renderer);
  return out;
}

void RenderSystem::UpdateVisibility(const Camera* camera) {
  // Dead handles go first, as the loop below uses the pointers without a null test.
  Compact(renderers_);
  Compact(cameras_);
  const RectF view = camera ? camera->ViewRect() : RectF{};
  for (auto& h : renderers_) {
    Renderer* r = h.get();
    if (!camera || !r->isActiveAndEnabled()) {
      r->visible_ = false;
      continue;
    }
    auto b = r->bounds();
    r->visible_ = b && view.Overlaps(*b);
  }
}

void RenderSystem::SetDamageTracking(bool on) {
  damageTracking_ = on;
  // The lists are not kept up while tracking is off, so the next tracked picture must be drawn in
  // full.
  previousValid_ = false;
}

void RenderSystem::SetRasterThreads(int threads) {
  rasterThreads_ = std::max(0, threads);
  // Threads already started serve any smaller count (Run takes the count per picture).
  if (workers_ && workers_->maxThreads() < rasterThreads() - 1) workers_.reset();
}

int RenderSystem::rasterThreads() const {
  if (rasterThreads_ > 0) return rasterThreads_;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, hence the lower bound; 16 cores give 8. A count set through
  // SetRasterThreads is not capped here.
  return std::clamp(cores, 1, kMaxRasterThreads);
}

void RenderSystem::DrawScene(const Camera* camera) {
  frame_.ResetClipRect();
  lastDrawn_.clear();
  if (camera) {
    frame_.Clear(camera->backgroundColor);
    RenderContext ctx{frame_, *camera, camera->WorldToPixel(), camera->pixelsPerUnit(), camera->ViewRect()};
    for (Renderer* r : SortedRenderers()) {
      if (!r->visible_) continue;
      r->Draw(ctx);
      // A clip rectangle set by one renderer must not cut the next.
      frame_.ResetClipRect();
      lastDrawn_.emplace_back(r);
    }
  } else {
    frame_.Clear({0, 0, 0, 1});
  }
  // Indexed, with the size read again each round, because an overlay may change the list while it
  // draws.
  for (std::size_t i = 0; i < overlays_.size(); ++i) {
    // Copied: an overlay that breaks the rule and removes itself must not pull the list away.
    OverlayFn draw = overlays_[i].draw;
    if (draw) draw(frame_);
    frame_.ResetClipRect();
  }
}

void RenderSystem::Rasterize(const Camera* camera) {
  const int w = Screen::width(), h = Screen::height();
  bool resized = false;
  if (frame_.width() != w || frame_.height() != h) {
    frame_.Resize(w, h);
    resized = true;
  }
  ++rasterized_;
  pixelsTotal_ += static_cast<long long>(w) * h;
  changed_.clear();
  rects_.clear();
  if (!damageTracking_) {
    lists_[1 - current_].Clear();
    DrawScene(camera);
    if (w > 0 && h > 0) changed_.push_back({0, h}), rects_.push_back({0, 0, w, h});
    pixelsDrawn_ += static_cast<long long>(w) * h;
    return;
  }
  DrawList& list = lists_[current_];
  list.Clear();
  frame_.StartRecording(&list);
  DrawScene(camera);
  frame_.StopRecording();
  grid_.tileWidth = kTileWidth;
  grid_.tileHeight = kTileRows;
  grid_.Reset(w, h);
  // After a resize the old list describes a picture of another size, so there is nothing to
  // compare with.
  if (!previousValid_ || resized) grid_.MarkAll();
  else DrawList::Damage(lists_[1 - current_], list, grid_);
  FindChangedRects();
  DrawChangedRects();
  // Swaps the roles: the list just drawn becomes the one the next picture is compared with.
  current_ = 1 - current_;
  previousValid_ = true;
}

// Merges changed tiles into rectangles and row bands. Changed columns 2 and 3 in tile rows 0 and 1
// give one rectangle two tiles wide and two high; if row 1 had only column 2, there would be two
// rectangles.
void RenderSystem::FindChangedRects() {
  const int w = frame_.width(), h = frame_.height();
  // Runs of changed tiles along each row of tiles; a run with the same columns as the one in
  // the row above makes that rectangle taller.
  std::vector<std::size_t> open;  // rects_ indexes of the runs in the row of tiles above
  std::vector<std::size_t> next;
  for (int r = 0; r < grid_.rows; ++r) {
    next.clear();
    // The last row and column of tiles may stick out of the picture, so rectangles are cut at h
    // and w.
    const int y0 = r * kTileRows, y1 = std::min(h, y0 + kTileRows);
    for (int c = 0; c < grid_.columns;) {
      if (!grid_.At(c, r)) {
        ++c;
        continue;
      }
      int e = c;
      while (e < grid_.columns && grid_.At(e, r)) ++e;
      const RectI run{c * kTileWidth, y0, std::min(w, e * kTileWidth) - c * kTileWidth, y1 - y0};
      bool grown = false;
      for (std::size_t k : open) {
        RectI& above = rects_[k];
        if (above.x == run.x && above.width == run.width && above.yMax() == y0) {
          above.height += run.height;
          next.push_back(k);
          grown = true;
          break;
        }
      }
      if (!grown) {
        next.push_back(rects_.size());
        rects_.push_back(run);
      }
      c = e;
    }
    open.swap(next);
    if (open.empty()) continue;
    // changed_ holds bands of rows: changed tile rows 0, 1 and 3 become two bands.
    if (!changed_.empty() && changed_.back().to == y0) changed_.back().to = y1;
    else changed_.push_back({y0, y1});
  }
}

void RenderSystem::DrawChangedRects() {
  DrawList& list = lists_[current_];
  long long pixels = 0;
  for (const RectI& r : rects_) pixels += static_cast<long long>(r.width) * r.height;
  pixelsDrawn_ += pixels;
  lastThreads_ = 1;
  if (pixels == 0) return;
  const long long picture = static_cast<long long>(frame_.width()) * frame_.height();
  const long long perThread = picture >= kBigPicturePixels
                                  ? kMinPixelsPerThread
                                  : static_cast<long long>(kMinRowsPerThread) * std::max(1, frame_.width());
  const int threads = static_cast<int>(
      std::min<long long>(rasterThreads(), std::max<long long>(1, pixels / perThread)));
  lastThreads_ = threads;
  DrawList* previous = previousValid_ ? &lists_[1 - current_] : nullptr;
  if (threads <= 1) {
    list.PrepareForReplay(rects_, nullptr, 1, previous);
    for (const RectI& r : rects_) {
      Surface tile = frame_.TileView(r);
      list.Replay(tile);
    }
    return;
  }
  // Strokes and meshes are worked out once for all the rectangles and bands that draw them.
  const int toPrepare = list.BeginPreparation(rects_, previous);
  // Work items of about a quarter of a thread's share of the pixels each: tall rectangles are
  // cut into bands, and threads take the next item as they finish one, so a band of sky and a
  // band of busy ground even out.
  std::vector<RectI> items;
  const long long share = std::max<long long>(1, pixels / (threads * 4));
  for (const RectI& r : rects_) {
    const int rowsPerItem = static_cast<int>(
        std::max<long long>(kTileRows, share / std::max(1, r.width) / kTileRows * kTileRows));
    for (int y = r.y; y < r.yMax(); y += rowsPerItem)
      items.push_back({r.x, y, r.width, std::min(rowsPerItem, r.yMax() - y)});
  }
  // Bands that no primitive being worked out reaches are drawn meanwhile (the line being drawn
  // is worked out while the ink bar is drawn); the others once all are worked out.
  std::vector<RectI> now, later;
  for (const RectI& item : items) {
    bool waits = false;
    for (int i = 0; i < toPrepare && !waits; ++i) waits = !RectI::Intersection(list.PreparedReach(i), item).IsEmpty();
    (waits ? later : now).push_back(item);
  }
  if (!workers_) workers_ = std::make_unique<RasterWorkers>(rasterThreads() - 1);
  auto replay = [&](const RectI& r) {
    Surface tile = frame_.TileView(r);
    list.Replay(tile);
  };
  // The strokes and meshes are worked out on this thread, which frees their memory later. One
  // Run for both kinds of band: a thread that runs out of the first kind waits for the working
  // out alone, not for the last band another thread is drawing.
  const std::size_t first = now.size();
  now.insert(now.end(), later.begin(), later.end());
  std::atomic<bool> prepared{toPrepare == 0};
  workers_->Run(
      static_cast<int>(now.size()),
      [&](int i) {
        if (static_cast<std::size_t>(i) >= first)
          while (!prepared.load(std::memory_order_acquire)) RasterWorkers::Relax();
        replay(now[static_cast<std::size_t>(i)]);
      },
      threads,
      [&] {
        for (int i = 0; i < toPrepare; ++i) list.Prepare(i);
        prepared.store(true, std::memory_order_release);
      });
}

}  // namespace pel
