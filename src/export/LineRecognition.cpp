// The tracing erases the pixels it visits in a mask of its own, so each pixel starts at most one
// stroke; a segment ends where a point of its run leaves the straight line from its start.
#include "export/LineRecognition.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "core/Helpers.h"
#include "core/Limits.h"
#include "export/DxfWriter.h"

namespace vellumor {

// Turns a raster picture into straight segments and writes them as DXF text. PrepareForRecognition
// evens out the pixels into 3 x 3 blocks, ToBlackWhite separates the background, and LinienErkenne
// thins the dark areas to outlines and follows them into TLineInf segments, which LinesAsDxf
// scales and joins into polylines. The steps pass on a TRgbPicture that is mostly changed in
// place, so a caller who still needs the earlier pixels must copy them first. LinienErkenne
// expects pure black and white, because its mask takes only pixels with all three channels zero.
bool TRgbPicture::Resize(int32_t w, int32_t h) {
  if (w < 0 || h < 0 || int64_t{w} * h > limits::kMaxSurfacePixels) return false;
  width = w;
  height = h;
  rgb.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
  return true;
}

bool PrepareForRecognition(TRgbPicture& p) {
  if (p.width <= 0 || p.height <= 0) return true;
  if (p.width <= 3000 && p.height <= 3000) {
    TRgbPicture big;
    // The enlarged picture is built apart and moved in at the end, so a refused size leaves p as
    // it was.
    if (!big.Resize(p.width * 3, p.height * 3)) return false;
    for (int32_t r = 0; r < big.height; ++r)
      for (int32_t k = 0; k < big.width; ++k) std::copy_n(p.At(k / 3, r / 3), 3, big.At(k, r));
    p = std::move(big);
    return true;
  }
  for (int32_t r = 0; r < p.height; ++r)
    for (int32_t k = 0; k < p.width; ++k) {
      // Working in place is sound because a block's first pixel is never written: pixel (7, 5)
      // copies from (6, 3), which still holds its own value.
      const int32_t sr = r - r % 3, sk = k - k % 3;
      if (sr != r || sk != k) std::copy_n(p.At(sk, sr), 3, p.At(k, r));
    }
  return true;
}

namespace {

int Grey(const uint8_t* px) { return (px[0] + px[1] + px[2]) / 3; }

}  // namespace

TRgbPicture ToBlackWhite(const TRgbPicture& p, int32_t schwelle) {
  int64_t histogram[256] = {};
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) ++histogram[Grey(p.At(x, y))];
  // The most frequent grey level counts as the background; the strict comparison keeps the lowest
  // level on a tie.
  int B = 0;
  for (int i = 1; i < 256; ++i)
    if (histogram[i] > histogram[B]) B = i;
  // Peaks: a level gives way to any higher count within 63 levels; counts change as it goes.
  int64_t count[256];
  std::copy(std::begin(histogram), std::end(histogram), count);
  // A level already set to zero no longer suppresses later ones, so the ascending order matters.
  // With counts 9, 8 and 7 at levels 10, 60 and 110, level 10 removes 60, and 110 then survives as
  // a peak although 60 was within reach.
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j)
      if (j != i && count[i] < count[j] && std::abs(j - i) < 64) count[i] = 0;
  // D stays 255 when the background is the only peak.
  int D = 255;
  for (int i = 0; i < 256; ++i)
    if (count[i] != 0 && i != B) D = std::min(D, std::abs(i - B));
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);  // halves to the even neighbour
  // With the background at 240, the nearest other peak at 40 and schwelle 50, D is 200 and T is
  // 100, so levels 141 to 255 turn white and the rest black.
  const int T = static_cast<int>(std::nearbyint(D * static_cast<double>(schwelle) / 100.0));
  std::fesetround(saved);
  TRgbPicture out;
  out.width = p.width;
  out.height = p.height;
  out.rgb.resize(p.rgb.size());
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      const int g = Grey(p.At(x, y));
      // The test for equality keeps the background white even when T rounds to 0.
      const uint8_t v = (g == B || std::abs(g - B) < T) ? 255 : 0;
      uint8_t* q = out.At(x, y);
      q[0] = q[1] = q[2] = v;
    }
  return out;
}

void DibInvert(TRgbPicture& p) {
  for (uint8_t& b : p.rgb) b = static_cast<uint8_t>(~b);
}

bool DibFilter(TRgbPicture& p, const int32_t (&m)[5][5], int32_t div, int32_t bias) {
  if (p.width <= 0 || p.height <= 0 || div == 0) return true;
  TRgbPicture border;
  // The copy has two extra pixels on each side, repeated from the nearest edge pixel. It keeps the
  // 5 x 5 window inside the picture and lets the results go into p while the sums still read
  // unfiltered values.
  if (!border.Resize(p.width + 4, p.height + 4)) return false;
  for (int32_t y = 0; y < border.height; ++y)
    for (int32_t x = 0; x < border.width; ++x)
      std::copy_n(p.At(std::clamp(x - 2, 0, p.width - 1), std::clamp(y - 2, 0, p.height - 1)), 3, border.At(x, y));
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int32_t sum = 0;
        // Rows and columns exchanged, as the kernel is applied (it is symmetric here).
        for (int i = 0; i < 5; ++i)
          for (int j = 0; j < 5; ++j) sum += border.At(x + i, y + j)[c] * m[i][j];
        p.At(x, y)[c] = static_cast<uint8_t>(std::clamp(sum / div + bias, 0, 255));
      }
  return true;
}

namespace {

// The signed distance of (px, py) from the line through (x1, y1) and (x2, y2); 1000 when the two
// coincide (the hit tests' PointLineDistance).
double LineDistance(double x1, double y1, double x2, double y2, double px, double py) {
  // The cross product divided by the length of the line: for the line (0, 0) to (10, 0) and the
  // point (5, 3) it is 30 / 10 = 3.
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (!(len > 0)) return 1000;
  return ((px - x1) * (y1 - y2) + (py - y1) * (x2 - x1)) / len;
}

struct TPt {
  int32_t x, y;
};

}  // namespace

bool LinienErkenne(TRgbPicture& p, std::vector<TLineInf>& lines,
                   const std::function<bool(int32_t row, int32_t height)>& band) {
  lines.clear();
  static const int32_t kEdges[5][5] = {
      {0, 0, 0, 0, 0}, {0, -1, -1, -1, 0}, {0, -1, 8, -1, 0}, {0, -1, -1, -1, 0}, {0, 0, 0, 0, 0}};
  // The kernel answers to bright pixels on a dark ground, so dark areas are made bright first.
  // Inside an area 8 x 255 - 8 x 255 gives 0, a pixel with a white neighbour is clamped to 255,
  // and the second inversion makes that outline black. If the filter fails, the two inversions
  // cancel out.
  DibInvert(p);
  const bool filtered = DibFilter(p, kEdges, 1, 0);
  DibInvert(p);
  const int32_t w = p.width, h = p.height;
  std::vector<uint8_t> black(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* px = p.At(x, y);
      black[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = px[0] == 0 && px[1] == 0 && px[2] == 0;
    }
  auto isblack = [&](int32_t x, int32_t y) { return black[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] != 0; };
  // The tolerance grows with the picture: at a width of 3001 a point may lie just under 3 pixels
  // off the line.
  const float c = std::fabs(static_cast<float>(w - 1) / 1000.0f);
  // The four straight neighbours come before the diagonal ones, and the first black one found is
  // taken.
  static const int kDx[8] = {-1, 1, 0, 0, -1, 1, 1, -1}, kDy[8] = {0, 0, -1, 1, -1, 1, -1, 1};
  std::vector<TPt> run;
  run.reserve(1000);
  for (int32_t y = 0; y < h; ++y) {
    // Stopping keeps the segments found so far and does not show in the return value, which tells
    // only whether the filter ran; the caller has to remember the stop itself.
    if (band && !band(y, h)) break;
    for (int32_t x = 0; x < w; ++x) {
      if (!isblack(x, y)) continue;
      TPt S{x, y}, start{x, y}, P{x, y};
      bool startsnew = true;
      run.assign(1, P);
      for (;;) {
        black[static_cast<size_t>(P.y) * static_cast<size_t>(w) + static_cast<size_t>(P.x)] = 0;
        int k = 0;
        for (; k < 8; ++k) {
          const int32_t nx = P.x + kDx[k], ny = P.y + kDy[k];
          if (nx >= 0 && nx <= w - 1 && ny > 0 && ny <= h - 1 && isblack(nx, ny)) break;
        }
        if (k == 8) break;
        const TPt N{P.x + kDx[k], P.y + kDy[k]};
        run.push_back(N);
        if (N.x != S.x || N.y != S.y) {
          bool off = false;
          // Every point since S is measured again, because moving the end to N turns the whole
          // line. If one no longer fits, the segment ends at P, the last end that did, and the
          // next one starts there.
          for (const TPt& q : run)
            if (std::fabs(LineDistance(S.x, S.y, N.x, N.y, q.x, q.y)) >= c) {
              off = true;
              break;
            }
          if (off) {
            lines.push_back({S.x, S.y, P.x, P.y, startsnew});
            startsnew = false;
            S = P;
            run.clear();
          }
        }
        P = N;
      }
      if (!run.empty()) {
        lines.push_back({S.x, S.y, P.x, P.y, startsnew});
        lines.push_back({P.x, P.y, start.x, start.y, startsnew});
      }
    }
  }
  return filtered;
}

std::string LinesAsDxf(const std::vector<TLineInf>& lines, int32_t width, int32_t height) {
  TDxfWriter w;
  w.Header(1);
  // Both axes use the scale of the width, which keeps the proportions, and y is flipped because
  // DXF counts upwards. In a picture of 2000 x 1000 pixels, (500, 100) becomes (2.5, 4.5).
  const float s = width > 0 ? 10.0f / static_cast<float>(width) : 0.0f;
  auto vertex = [&](int32_t x, int32_t y) {
    for (const char* l : {"0", "VERTEX", "8", "0", "10"}) w.Line(l);
    w.Line(FloatToPlainText(static_cast<float>(x) * s));
    w.Line("20");
    w.Line(FloatToPlainText(static_cast<float>(height - y) * s));
  };
  bool open = false;
  for (const TLineInf& l : lines) {
    if (l.startsnew && open) {
      w.Line("0");
      w.Line("SEQEND");
      open = false;
    }
    if (!open) {
      for (const char* t : {"0", "POLYLINE", "8", "0", "66", "1", "70", "1"}) w.Line(t);
      open = true;
    }
    // Only the first segment writes its start; later ones begin where the previous one ended, so A
    // to B and B to C give the vertices A, B, C.
    if (l.startsnew) vertex(l.x1, l.y1);
    vertex(l.x2, l.y2);
  }
  if (open) {
    w.Line("0");
    w.Line("SEQEND");
  }
  w.Trailer();
  return w.out;
}

}  // namespace vellumor
