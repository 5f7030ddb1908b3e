#pragma once
// The frame's rendering phase (a FrameSystem of the runtime). Every frame it records which
// renderers the main camera sees (Renderer::isVisible). It rasterises a picture only when one
// is wanted: a window back end that takes frames is attached, or a capture is pending; headless
// runs without captures draw nothing. A picture is the camera's background, the world's
// renderers in draw order, then the overlay passes (the UI) in their order, then it is handed
// to the back end and to pending captures.
//
// Damage tracking (on unless switched off): a picture is first recorded (a DrawList), compared
// with the last picture's list, and only the tiles it changes (kTileWidth x kTileRows pixels)
// are drawn again over the last picture, in parallel on the render system's own threads. Every pixel comes out as a
// full redraw on one thread would give it. A picture in which nothing changed draws nothing and presents nothing new. A
// new size redraws it all, and so does anything that changes every primitive (a camera move, a new background colour).
//
// Reach it through RenderSystem::Get() (created on first use with the runtime, destroyed with
// it). Renderers and cameras register themselves when enabled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "engine/render/DrawList.h"
#include "engine/render/Surface.h"
#include "engine/render/WindowBackend.h"

namespace pel {

class Camera;
class RasterWorkers;
class Renderer;

class RenderSystem : public FrameSystem {
 public:
  RenderSystem();
  ~RenderSystem() override;

  static RenderSystem& Get();   // of Runtime::Current(); creates it on first use
  static RenderSystem* Find();  // null when there is no runtime or no render system yet

  int Order() const override { return 1000; }
  void SampleInput() override;
  void Render() override;

  // ---- back end and captures ----
  // The back end that receives each picture; null for none. A back end whose wantsFrames()
  // is true makes every frame rasterise.
  void SetBackend(std::shared_ptr<WindowBackend> backend);
  WindowBackend* backend() const { return backend_.get(); }
  // Writes the picture of the next rendering phase to file (PNG). done, if set, is called
  // with the result after writing.
  void RequestCapture(std::string file, std::function<void(bool ok)> done = {});
  bool capturePending() const { return !captures_.empty(); }
  // Renders the current state now (outside the frame, visibility included) and writes it.
  bool CaptureFrame(const std::string& file);
  // Rasterises the current state into frame() now, without presenting or capturing.
  void RenderFrame();
  bool frameWanted() const;
  // The last picture, sized as the screen (engine/core/Screen.h).
  const Surface& frame() const { return frame_; }
  long long rasterizedFrames() const { return rasterized_; }

  // ---- damage tracking and bands ----
  static constexpr int kTileWidth = 64, kTileRows = 16;
  // Off: every picture is drawn whole, in order, on the calling thread (the reference).
  void SetDamageTracking(bool on);
  bool damageTracking() const { return damageTracking_; }
  // Threads drawing the changed tiles, the calling thread included: 0 (the default) for one
  // per core up to 4 (more cost more than they give on a busy frame), 1 for the calling thread
  // alone (hosts without threads).
  void SetRasterThreads(int threads);
  int rasterThreads() const;
  // The rows with pixels drawn for the last picture, in order: all of them after a full
  // redraw, none when nothing changed.
  const std::vector<RowSpan>& changedRows() const { return changed_; }
  // The rectangles drawn for the last picture (whole tiles).
  const std::vector<RectI>& changedRects() const { return rects_; }
  // Pixels drawn and pixels of all pictures, summed over the pictures rasterised.
  long long pixelsDrawn() const { return pixelsDrawn_; }
  long long pixelsTotal() const { return pixelsTotal_; }
  // The last picture as recorded (empty when it was drawn without damage tracking); it refers
  // to textures, so use it before the scene changes.
  const DrawList& lastDrawList() const { return lists_[1 - current_]; }

  // ---- overlays ----
  // An overlay pass draws after the world, in ascending order (equal orders in the order they
  // were added). Returns an id for RemoveOverlay. The callback is called only when a picture is
  // rasterised; it must not add or remove overlays.
  using OverlayFn = std::function<void(Surface&)>;
  int AddOverlay(int order, OverlayFn draw);
  void RemoveOverlay(int id);
  std::size_t overlayCount() const { return overlays_.size(); }

  // ---- registration (renderers and cameras) ----
  void Register(Renderer* renderer);
  void Unregister(Renderer* renderer);
  void Register(Camera* camera);
  void Unregister(Camera* camera);
  // Enabled cameras on active objects, in registration order.
  std::vector<Camera*> cameras() const;
  // Renderers drawn in the last rasterised picture, in draw order.
  std::vector<Renderer*> lastDrawOrder() const;
  // Every registered renderer in draw order.
  std::vector<Renderer*> SortedRenderers() const;

 private:
  void UpdateVisibility(const Camera* camera);
  void Rasterize(const Camera* camera);
  void DrawScene(const Camera* camera);
  void FindChangedRects();
  void DrawChangedRects();
  std::vector<Handle<Renderer>> renderers_;
  std::vector<Handle<Camera>> cameras_;
  std::shared_ptr<WindowBackend> backend_;
  struct Capture {
    std::string file;
    std::function<void(bool)> done;
  };
  std::vector<Capture> captures_;
  struct Overlay {
    int id, order;
    OverlayFn draw;
  };
  std::vector<Overlay> overlays_;
  int nextOverlayId_ = 1;
  Surface frame_;
  long long rasterized_ = 0;
  std::vector<Handle<Renderer>> lastDrawn_;
  bool damageTracking_ = true;
  int rasterThreads_ = 0;
  DrawList lists_[2];
  int current_ = 0;
  bool previousValid_ = false;
  DamageGrid grid_;
  std::vector<RectI> rects_;
  std::vector<RowSpan> changed_;
  long long pixelsDrawn_ = 0, pixelsTotal_ = 0;
  std::unique_ptr<RasterWorkers> workers_;
  int lastThreads_ = 1;  // threads the last damage-tracked picture was drawn on
};

}  // namespace pel
