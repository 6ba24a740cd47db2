// PaintPage's picture destination copies the painted page into the 24-bit theconvertdib. A caller
// that codes the page straight from its 32-bit surface opens a TSurfaceCapture around the
// painting: the destination then leaves the page where it was painted and names that surface
// here instead, so each page picture exists once. Window thread only; captures nest.
#pragma once

namespace vellumor {

class TBitmapPart;

class TSurfaceCapture {
 public:
  TSurfaceCapture() : outer_(open_) { open_ = this; }
  ~TSurfaceCapture() { open_ = outer_; }
  TSurfaceCapture(const TSurfaceCapture&) = delete;
  TSurfaceCapture& operator=(const TSurfaceCapture&) = delete;

  // The innermost capture open, nullptr when none.
  static TSurfaceCapture* Open() { return open_; }

  // The surface holding the page painted last while this capture was open (its pixels stay
  // until the next painting); nullptr before one was.
  TBitmapPart* surface = nullptr;

 private:
  TSurfaceCapture* outer_;
  inline static TSurfaceCapture* open_ = nullptr;
};

}  // namespace vellumor
