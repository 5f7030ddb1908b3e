#include "engine/render/RenderSystem.h"

#include <algorithm>

#include "engine/core/Debug.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/WindowBackend.h"

namespace pel {
namespace {

bool DrawsBefore(const Renderer* a, const Renderer* b) {
  if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
  float da = a->depth(), db = b->depth();
  if (da != db) return da > db;
  return a->creationOrder() < b->creationOrder();
}

template <class T>
void Compact(std::vector<Handle<T>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const Handle<T>& h) { return !h; }), list.end());
}

}  // namespace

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

void RenderSystem::Render() {
  const Camera* camera = Camera::main();
  UpdateVisibility(camera);
  if (!frameWanted()) return;
  Rasterize(camera);
  if (backend_ && backend_->isOpen()) backend_->Present(frame_);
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
  std::vector<Renderer*> out;
  for (auto& h : renderers_)
    if (Renderer* r = h.get(); r && r->isActiveAndEnabled()) out.push_back(r);
  std::stable_sort(out.begin(), out.end(), DrawsBefore);
  return out;
}

void RenderSystem::UpdateVisibility(const Camera* camera) {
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

void RenderSystem::Rasterize(const Camera* camera) {
  const int w = Screen::width(), h = Screen::height();
  if (frame_.width() != w || frame_.height() != h) frame_.Resize(w, h);
  frame_.ResetClipRect();
  lastDrawn_.clear();
  if (camera) {
    frame_.Clear(camera->backgroundColor);
    RenderContext ctx{frame_, *camera, camera->WorldToPixel(), camera->pixelsPerUnit(), camera->ViewRect()};
    for (Renderer* r : SortedRenderers()) {
      if (!r->visible_) continue;
      r->Draw(ctx);
      frame_.ResetClipRect();
      lastDrawn_.emplace_back(r);
    }
  } else {
    frame_.Clear({0, 0, 0, 1});
  }
  for (std::size_t i = 0; i < overlays_.size(); ++i) {
    // Copied: an overlay that breaks the rule and removes itself must not pull the list away.
    OverlayFn draw = overlays_[i].draw;
    if (draw) draw(frame_);
    frame_.ResetClipRect();
  }
  ++rasterized_;
}

}  // namespace pel
