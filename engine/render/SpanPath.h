#pragma once
// Inside the rasterizer: which build of the span loops (blending a colour, a gradient or a mask
// along a row) draws. All give the same bits: every lane computes what the one-pixel loop does,
// in the same order and without fused multiply-adds; they differ in speed only. Not part of
// the public API.
namespace pel::detail {

enum class SpanPath {
  Scalar,  // one pixel at a time (the compiler is kept from vectorising)
  Vector,  // vectorised for the processor the program was built for
  Wide,    // vectorised with AVX2, on x86 processors that have it
};

bool SpanPathAvailable(SpanPath path);
// The widest available path unless one was set; setting one that is not available is ignored.
// For tests and benchmarks: set it while nothing is being drawn.
void SetSpanPath(SpanPath path);
SpanPath spanPath();

}  // namespace pel::detail
