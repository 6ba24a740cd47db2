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
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// 3 x 3 box blur of an RGB image (edges use the pixels that exist).
std::vector<int> Blur(const QImage& image) {
  const int w = image.width(), h = image.height();
  std::vector<int> rgb(static_cast<size_t>(w) * h * 3), out(rgb.size());
  for (int y = 0; y < h; ++y) {
    const uchar* line = image.constScanLine(y);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) rgb[(static_cast<size_t>(y) * w + x) * 3 + c] = line[x * 3 + c];
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0, n = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            sum += rgb[(static_cast<size_t>(yy) * w + xx) * 3 + c];
            ++n;
          }
        out[(static_cast<size_t>(y) * w + x) * 3 + c] = sum / n;
      }
  return out;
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
  if (w > 0 && h > 0) {
    const std::vector<int> ba = Blur(a.copy(0, 0, w, h)), bb = Blur(b.copy(0, 0, w, h));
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
