// The picture of one scan put together from the frames a scanner sends: grey or RGB in one
// frame, or red, green and blue in three (a three-pass scanner), at 1, 8 or 16 bits a sample,
// with lines that may carry padding and a length that may be unknown until the end. Every size
// the scanner states is checked before it is used: the line bytes against the pixels they must
// hold, the pixels against limits::kMaxSurfacePixels, each frame against the first.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor::scan {

// The frame kinds, numbered as the scanner interface numbers them.
enum TScanFrameFormat : int32_t { kFrameGray = 0, kFrameRgb = 1, kFrameRed = 2, kFrameGreen = 3, kFrameBlue = 4 };

// What the scanner says of a frame before it sends it. lines -1: not known in advance.
struct TScanParameters {
  int32_t format = kFrameGray;
  bool lastframe = true;
  int32_t bytesperline = 0;
  int32_t pixelsperline = 0;
  int32_t lines = 0;
  int32_t depth = 8;
};

class TScanFrameReader {
 public:
  explicit TScanFrameReader(int64_t maxpixels);

  // Starts the next frame; false (and error()) when its values are unusable or do not fit the
  // frames before it.
  bool BeginFrame(const TScanParameters& p);
  // The frame's bytes, in any pieces. False when they run past the frame's stated lines or the
  // pixel limit.
  bool Add(std::span<const uint8_t> data);
  // The frame ended: false when it has no line or fewer lines than it stated.
  bool EndFrame();
  // True after the last frame ended well.
  bool Complete() const { return complete_; }
  // The picture, once complete: 1 bit (0 black, 1 white) for a grey 1-bit scan, 8-bit grey, or
  // 24 bits. A record without picture when not complete or out of memory.
  dib TakePicture();
  const std::string& Error() const { return error_; }
  int32_t Width() const { return width_; }
  int32_t Lines() const { return rows_; }

 private:
  bool Fail(std::string text);
  void StoreLine(const uint8_t* in);

  int64_t maxpixels_;
  std::string error_;
  bool complete_ = false, failed_ = false, inframe_ = false;
  int32_t frames_ = 0;
  TScanParameters first_{}, current_{};
  int32_t width_ = 0, outbits_ = 0;     // the picture's width and bits per pixel
  int64_t outstride_ = 0;               // bytes of one stored row (as the dib's rows)
  int32_t rows_ = 0;                    // rows known to the picture (the first frame's lines)
  int32_t framerows_ = 0;               // rows of the current frame so far
  int32_t channel_ = 0;                 // three-pass: which of R, G, B this frame fills
  int32_t passes_ = 0;                  // three-pass: the colours given so far (bits 0 to 2)
  std::vector<uint8_t> line_;           // the current line as it comes
  size_t linefill_ = 0;
  std::vector<uint8_t> pixels_;         // stored rows, top line first, while the length is unknown
  dib picture_;                         // the rows written in place when the length is known
};

}  // namespace vellumor::scan
