// rendercompare OURS REFERENCE [DIFF]
// rendercompare --list: one pair a line on standard input ("OURS<TAB>REFERENCE"), one answer a line
// on standard output ("STATUS share W H W H", STATUS being the exit status of the single form),
// flushed per line, so a corpus pass compares every page through one process.
// Compares two page renders by the rule the renderer is held to: equal when the sizes differ by
// at most 1 pixel each way and at least 99 % of the pixels of the common area lie within 48 per
// channel after a 3 x 3 box blur of both. Prints "share W H W H" (the share of close pixels and
// both sizes) and exits 0 when equal, 1 when not, 2 when a file cannot be read. With DIFF, writes
// the reference faded with the pixels beyond the tolerance in red (where ours is darker) or blue.
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The interior of one blurred row: the mean of three column sums of n / 3 rows each, n a
// constant so the division is a multiplication and the loop vectorises.
template <unsigned n>
void BlurInterior(const uint16_t* c, uint8_t* o, size_t row) {
  for (size_t i = 3; i + 3 < row; ++i)
    o[i] = static_cast<uint8_t>(static_cast<unsigned>(c[i - 3] + c[i] + c[i + 3]) / n);
}

// 3 x 3 box blur of the top-left w x h of an RGB image into `out`: the integer mean of the pixels of the 3 x 3 block
// that exist (fewer at the edges). Column sums first, then row sums of those, so each pixel costs
// a few adds. The buffers are kept from one comparison to the next: fresh page-sized blocks cost
// more in page faults than the blur itself.
void Blur(const QImage& image, int w, int h, std::vector<uint16_t>& cols, std::vector<uint8_t>& out) {
  const size_t row = static_cast<size_t>(w) * 3;
  cols.resize(row * static_cast<size_t>(h));
  out.resize(cols.size());
  for (int y = 0; y < h; ++y) {
    uint16_t* c = &cols[static_cast<size_t>(y) * row];
    const uchar* mid = image.constScanLine(y);
    for (size_t i = 0; i < row; ++i) c[i] = mid[i];
    if (y > 0) {
      const uchar* above = image.constScanLine(y - 1);
      for (size_t i = 0; i < row; ++i) c[i] = static_cast<uint16_t>(c[i] + above[i]);
    }
    if (y + 1 < h) {
      const uchar* below = image.constScanLine(y + 1);
      for (size_t i = 0; i < row; ++i) c[i] = static_cast<uint16_t>(c[i] + below[i]);
    }
  }
  for (int y = 0; y < h; ++y) {
    const int ny = (y > 0) + 1 + (y + 1 < h);
    const uint16_t* c = &cols[static_cast<size_t>(y) * row];
    uint8_t* o = &out[static_cast<size_t>(y) * row];
    // The first and last pixel of the row, with the neighbours they have.
    for (const int x : {0, w - 1}) {
      const int n = ((x > 0) + 1 + (x + 1 < w)) * ny;
      for (int k = 0; k < 3; ++k) {
        int sum = c[x * 3 + k];
        if (x > 0) sum += c[(x - 1) * 3 + k];
        if (x + 1 < w) sum += c[(x + 1) * 3 + k];
        o[x * 3 + k] = static_cast<uint8_t>(sum / n);
      }
    }
    if (ny == 3) BlurInterior<9>(c, o, row);
    else if (ny == 2) BlurInterior<6>(c, o, row);
    else BlurInterior<3>(c, o, row);
  }
}

// The same size and the same pixels.
bool Same(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  const size_t row = static_cast<size_t>(a.width()) * 3;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
  return true;
}

struct Result {
  int status = 2;  // 0 equal, 1 not, 2 a file cannot be read
  double share = 0;
  int wa = 0, ha = 0, wb = 0, hb = 0;
};

Result Compare(const std::string& ours, const std::string& reference, const char* diffpath) {
  Result r;
  const QImage a = QImage(QString::fromLocal8Bit(ours.c_str())).convertToFormat(QImage::Format_RGB888);
  const QImage b = QImage(QString::fromLocal8Bit(reference.c_str())).convertToFormat(QImage::Format_RGB888);
  if (a.isNull() || b.isNull()) {
    std::fprintf(stderr, "rendercompare: cannot read %s\n", a.isNull() ? ours.c_str() : reference.c_str());
    return r;
  }
  r.wa = a.width(), r.ha = a.height(), r.wb = b.width(), r.hb = b.height();
  const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
  const bool sizes = std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
  if (w > 0 && h > 0 && !diffpath && Same(a, b)) {
    // Equal pixels stay equal after the blur: every pixel is close. Most pages of the save walks
    // come out so.
    r.share = 1.0;
  } else if (w > 0 && h > 0) {
    static std::vector<uint16_t> cols;
    static std::vector<uint8_t> ba, bb;
    Blur(a, w, h, cols, ba);
    Blur(b, w, h, cols, bb);
    QImage diff;
    if (diffpath) diff = b.copy(0, 0, w, h);
    long close = 0;
    for (size_t i = 0; i < ba.size(); i += 3) {
      if (std::abs(ba[i] - bb[i]) <= 48 && std::abs(ba[i + 1] - bb[i + 1]) <= 48 && std::abs(ba[i + 2] - bb[i + 2]) <= 48) {
        ++close;
        if (!diff.isNull()) {
          uchar* px = diff.scanLine(static_cast<int>(i / 3 / w)) + (i / 3 % w) * 3;
          for (int c = 0; c < 3; ++c) px[c] = static_cast<uchar>(160 + px[c] * 95 / 255);
        }
      } else if (!diff.isNull()) {
        uchar* px = diff.scanLine(static_cast<int>(i / 3 / w)) + (i / 3 % w) * 3;
        const bool darker = ba[i] + ba[i + 1] + ba[i + 2] < bb[i] + bb[i + 1] + bb[i + 2];
        px[0] = darker ? 255 : 0, px[1] = 0, px[2] = darker ? 0 : 255;
      }
    }
    r.share = static_cast<double>(close) / (static_cast<double>(w) * h);
    if (!diff.isNull()) diff.save(QString::fromLocal8Bit(diffpath));
  }
  r.status = sizes && r.share >= 0.99 ? 0 : 1;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--list") {
    std::string line;
    while (std::getline(std::cin, line)) {
      const size_t tab = line.find('\t');
      const Result r = tab == std::string::npos ? Result{} : Compare(line.substr(0, tab), line.substr(tab + 1), nullptr);
      std::printf("%d %.5f %d %d %d %d\n", r.status, r.share, r.wa, r.ha, r.wb, r.hb);
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: rendercompare OURS REFERENCE [DIFF] | rendercompare --list\n");
    return 2;
  }
  const Result r = Compare(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  if (r.status == 2) return 2;
  std::printf("%.5f %d %d %d %d\n", r.share, r.wa, r.ha, r.wb, r.hb);
  return r.status;
}
