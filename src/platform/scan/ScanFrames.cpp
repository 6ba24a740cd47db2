// Samples of 16 bits come in the host's byte order (the scanner interface's rule); the picture
// keeps their high byte. A set bit of a 1-bit grey scan is black, the reverse of a 1-bit bitmap's
// default palette, so its bits are inverted on the way in; in a 1-bit colour scan a set bit is a
// channel at full strength.
#include "platform/scan/ScanFrames.h"

#include <algorithm>
#include <cstring>

namespace vellumor::scan {

namespace {

// Padding a line may carry beyond its pixels; real scanners pad to a word or a few pixels.
constexpr int64_t kMaxLinePadding = int64_t{1} << 20;

bool IsPass(int32_t format) { return format == kFrameRed || format == kFrameGreen || format == kFrameBlue; }

}  // namespace

TScanFrameReader::TScanFrameReader(int64_t maxpixels) : maxpixels_(maxpixels) {}

bool TScanFrameReader::Fail(std::string text) {
  if (!failed_) error_ = std::move(text);
  failed_ = true;
  inframe_ = false;
  return false;
}

bool TScanFrameReader::BeginFrame(const TScanParameters& p) {
  if (failed_) return false;
  if (complete_ || inframe_) return Fail("a frame came after the last one");
  if (p.format < kFrameGray || p.format > kFrameBlue) return Fail("unknown frame format");
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return Fail("unsupported depth " + std::to_string(p.depth));
  if (p.pixelsperline < 1) return Fail("no pixels in a line");
  if (p.lines == 0 || p.lines < -1) return Fail("no lines");
  const int64_t samples = p.format == kFrameRgb ? 3 : 1;
  const int64_t needed = (int64_t{p.pixelsperline} * samples * p.depth + 7) / 8;
  if (p.bytesperline < needed) return Fail("a line has fewer bytes than its pixels need");
  if (p.bytesperline - needed > kMaxLinePadding) return Fail("a line has too many bytes");
  if (int64_t{p.pixelsperline} * std::max(p.lines, 1) > maxpixels_) return Fail("the picture is too large");
  if (frames_ == 0) {
    if (!IsPass(p.format) && !p.lastframe) return Fail("a one-frame picture announces more frames");
    first_ = p;
    width_ = p.pixelsperline;
    outbits_ = p.format == kFrameGray ? (p.depth == 1 ? 1 : 8) : 24;
    outstride_ = (int64_t{width_} * outbits_ + 31) / 32 * 4;
    rows_ = p.lines > 0 ? p.lines : 0;
    if (rows_ > 0) {
      // The known length: the rows go straight into the bitmap, no copy between.
      newdib(picture_, width_, rows_, outbits_);
      if (!picture_.poi || picture_.bytew != outstride_) return Fail("not enough memory for the picture");
    }
  } else {
    if (!IsPass(first_.format) || !IsPass(p.format)) return Fail("frames of different kinds");
    if (p.pixelsperline != width_) return Fail("frames of different widths");
    if (p.lines != -1 && p.lines != rows_) return Fail("frames of different heights");
  }
  if (IsPass(p.format)) {
    const int32_t c = p.format - kFrameRed;
    if (passes_ & (1 << c)) return Fail("a colour came twice");
    passes_ |= 1 << c;
    channel_ = c;
  }
  current_ = p;
  framerows_ = 0;
  line_.assign(static_cast<size_t>(p.bytesperline), 0);
  linefill_ = 0;
  inframe_ = true;
  return true;
}

bool TScanFrameReader::Add(std::span<const uint8_t> data) {
  if (failed_) return false;
  if (!inframe_) return Fail("data outside a frame");
  while (!data.empty()) {
    const uint8_t* line = data.data();
    if (linefill_ == 0 && data.size() >= line_.size()) {
      // A whole line in the data: read where it lies.
      data = data.subspan(line_.size());
    } else {
      const size_t take = std::min(data.size(), line_.size() - linefill_);
      std::memcpy(line_.data() + linefill_, data.data(), take);
      linefill_ += take;
      data = data.subspan(take);
      if (linefill_ < line_.size()) break;
      linefill_ = 0;
      line = line_.data();
    }
    const bool known = frames_ > 0 || current_.lines > 0;
    if (known && framerows_ >= rows_) return Fail("more lines than the frame stated");
    if (!known) {
      if (int64_t{framerows_ + 1} * width_ > maxpixels_) return Fail("the picture is too large");
      pixels_.resize(static_cast<size_t>(outstride_ * (framerows_ + 1)));
    }
    StoreLine(line);
    ++framerows_;
  }
  return true;
}

void TScanFrameReader::StoreLine(const uint8_t* in) {
  uint8_t* out = picture_.poi ? DibRow(picture_, rows_ - 1 - framerows_) : pixels_.data() + outstride_ * framerows_;
  const int32_t depth = current_.depth;
  auto sample = [in, depth](int64_t i) -> uint8_t {
    if (depth == 8) return in[i];
    if (depth == 16) {
      uint16_t v;
      std::memcpy(&v, in + 2 * i, 2);
      return static_cast<uint8_t>(v >> 8);
    }
    return (in[i >> 3] >> (7 - (i & 7)) & 1) ? 255 : 0;
  };
  if (outbits_ == 1) {
    // Bytes copied inverted: a set scanner bit (black) becomes palette entry 0 (black).
    const int64_t bytes = (width_ + 7) / 8;
    for (int64_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~in[i]);
    if (width_ % 8) out[bytes - 1] &= static_cast<uint8_t>(0xFF << (8 - width_ % 8));
    return;
  }
  if (outbits_ == 8) {
    if (depth == 8) std::memcpy(out, in, static_cast<size_t>(width_));
    else
      for (int32_t x = 0; x < width_; ++x) out[x] = sample(x);
    return;
  }
  if (current_.format == kFrameRgb && depth == 8) {
    // The common case on its own: red, green, blue bytes turned into the bitmap's blue, green, red.
    for (int32_t x = 0; x < width_; ++x, out += 3, in += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
    return;
  }
  if (current_.format == kFrameRgb) {
    for (int32_t x = 0; x < width_; ++x) {
      out[3 * x + 2] = sample(3 * int64_t{x});
      out[3 * x + 1] = sample(3 * int64_t{x} + 1);
      out[3 * x] = sample(3 * int64_t{x} + 2);
    }
    return;
  }
  for (int32_t x = 0; x < width_; ++x) out[3 * x + 2 - channel_] = sample(x);
}

bool TScanFrameReader::EndFrame() {
  if (failed_) return false;
  if (!inframe_) return Fail("a frame ended that had not begun");
  if (linefill_ != 0) return Fail("the last line is cut short");
  if (framerows_ == 0) return Fail("a frame without lines");
  if (frames_ == 0 && current_.lines < 0) {
    rows_ = framerows_;
    newdib(picture_, width_, rows_, outbits_);
    if (!picture_.poi || picture_.bytew != outstride_) return Fail("not enough memory for the picture");
    for (int32_t y = 0; y < rows_; ++y)
      std::memcpy(DibRow(picture_, rows_ - 1 - y), pixels_.data() + outstride_ * y, static_cast<size_t>(outstride_));
    std::vector<uint8_t>().swap(pixels_);
  }
  if (framerows_ != rows_) return Fail("fewer lines than the frame stated");
  inframe_ = false;
  ++frames_;
  if (current_.lastframe) {
    if (IsPass(first_.format) && passes_ != 7) return Fail("a colour is missing");
    complete_ = true;
  }
  return true;
}

dib TScanFrameReader::TakePicture() {
  if (!complete_ || failed_) return {};
  complete_ = false;
  return std::move(picture_);
}

}  // namespace vellumor::scan
