/*
 * Writes exported pages as RTF: each page becomes a group with its paths and pictures as shapes
 * placed on the page, then its text as one paragraph per line and one nested group per character.
 * WritePage filters, sorts and edits the page's object list in place before TextFlow, PathShape
 * and PictureShape read it. Colours gather in one table over the whole export, so Header is taken
 * after the last WritePage although its text stands before the body. Finish closes the group
 * Header opens. Page coordinates are points with y upward; RTF takes twips, 20 to a point, with y
 * downward.
 */
#include "export/RtfWriter.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/CodePage1252.h"

namespace vellumor {

namespace {

// Word processors read numbers of 32 bits at most.
constexpr double kNumberLimit = 2147483647.0;

std::string Num(int64_t v) { return std::to_string(v); }

// The widths are 32-bit floats: a width equal to the face's comes out a hair below 100.
constexpr double kScaleNoise = 1e-3;

bool IsText(const TExportObject& o) { return o.objtyp == kObjText; }

// The line key: runs share a line only when these floats are exactly equal, so a step that aligns
// runs must make the results identical, not merely close.
float Bottom(const TExportObject& o) { return o.yp - o.hoch; }

}  // namespace

// Halves go to the even number in the default rounding mode: 2.5 gives 2, 3.5 gives 4. Infinity
// gives 0, not the limit.
int64_t RtfRound(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -kNumberLimit, kNumberLimit)));
}

// Cuts toward zero, so -2.7 gives -2; non-finite values give 0 as in RtfRound.
int64_t RtfTrunc(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::trunc(std::clamp(v, -kNumberLimit, kNumberLimit)));
}

std::string RtfEscape(char16_t c) {
  if (c == u'\\') return "\\\\";
  if (c == u'{') return "\\{";
  if (c == u'}') return "\\}";
  if (c <= 128) return std::string(1, static_cast<char>(UnicodeToCp1252(c)));
  return "\\u" + std::to_string(static_cast<unsigned>(c)) + std::string(1, static_cast<char>(UnicodeToCp1252(c)));
}

// The length is tested only after the whole piece is in, so a line may pass 80 characters but
// never breaks inside a piece. Callers must therefore pass a control word together with its
// number.
void TRtfOutput::Put(std::string_view s) {
  buf_ += s;
  if (buf_.size() > 80) Flush();
}

void TRtfOutput::Flush() {
  sink_(buf_);
  buf_.clear();
}

TRtfWriter::TRtfWriter(TRtfMeasure& measure, TRtfOutput::TLineSink body) : measure_(measure), out_(std::move(body)) {
  // What follows the colour table's flush in the file: the margins start the body's first line.
  out_.Buffer() = "\\margl000\\margr000\\margt000\\margb000\\viewkind1";
}

// The order of first use is the colour's number in the table. Entries must not be moved or removed
// later, since \cf numbers already written to the body refer to them.
void TRtfWriter::AddColor(uint32_t color) {
  if (std::find(colors_.begin(), colors_.end(), color) == colors_.end()) colors_.push_back(color);
}

// A colour not in the table yields 0, the same number as the first colour; WritePage adds the
// page's colours before text is written.
int32_t TRtfWriter::ColorIndex(uint32_t color) const {
  const auto it = std::find(colors_.begin(), colors_.end(), color);
  return it == colors_.end() ? 0 : static_cast<int32_t>(it - colors_.begin());
}

std::string TRtfWriter::Header() const {
  std::string file;
  TRtfOutput head([&](std::string_view line) {
    file += line;
    file += "\r\n";
  });
  head.Put("{\\rtf1\\ansi");
  head.Put("{\\colortbl");
  // Red is the low byte: 0x0000FF becomes \red255\green0\blue0.
  for (uint32_t c : colors_)
    head.Put("\\red" + Num(c & 0xFF) + "\\green" + Num((c >> 8) & 0xFF) + "\\blue" + Num((c >> 16) & 0xFF) + ";");
  head.Put("}");
  head.Flush();
  return file;
}

void TRtfWriter::Finish() {
  // Matches the opening brace of {\rtf1 in Header, so it goes out once, after the last page.
  out_.Put("}");
  out_.Flush();
}

void TRtfWriter::WritePage(TExportPage& page, bool first) {
  std::vector<TExportObject>& list = page.objects;
  for (const TExportObject& o : list) {
    if (IsText(o)) {
      AddColor(o.col2);
    } else if (o.objtyp == kObjPath) {
      AddColor(o.col1);
      AddColor(o.col2);
    }
  }
  std::erase_if(list, [](const TExportObject& o) { return IsText(o) && o.ncodes <= 0; });
  if (!first) out_.Put("{\\page");

  // The paper: the shown box, widened to the text's painted rectangles.
  double x0 = page.x0, y0 = page.y0, x1 = page.x1, y1 = page.y1;
  // Points per painted pixel: at zoom 100 and 96 dpi it is 0.75, at zoom 200 it is 0.375. A zoom
  // of 0 makes it infinite, and the widening below is then skipped.
  const double k = 100.0 / page.zoom * 72.0 / page.resolution;
  bool any = false;
  int32_t minl = 0, maxr = 0, mint = 0, maxb = 0;
  for (const TExportObject& o : list) {
    if (!IsText(o) || o.screenrre.left > o.screenrre.right || o.screenrre.top > o.screenrre.bottom) continue;
    if (!any) {
      minl = o.screenrre.left, maxr = o.screenrre.right, mint = o.screenrre.top, maxb = o.screenrre.bottom;
      any = true;
    }
    minl = std::min(minl, o.screenrre.left);
    maxr = std::max(maxr, o.screenrre.right);
    mint = std::min(mint, o.screenrre.top);
    maxb = std::max(maxb, o.screenrre.bottom);
  }
  if (any && std::isfinite(k)) {
    const double left = minl * k + page.x0, right = maxr * k + page.x0;
    // Screen rows count downward from the shown box's top, so the smallest row gives the highest
    // y.
    const double top = page.y1 - mint * k, bottom = page.y1 - maxb * k;
    x1 = std::max(x1, right);
    x0 = std::min(x0, left);
    y1 = std::max(y1, top);
    y0 = std::min(y0, bottom);
  }
  out_.Put("\\paperw" + Num(RtfRound((x1 - x0) * 20)));
  out_.Put("\\paperh" + Num(RtfRound((y1 - y0) * 20)));
  // The first page's paper size stands outside its group, at document level; on later pages it
  // follows the brace opened with \page.
  if (first) out_.Put("{");
  // Painted rectangles are measured from the shown box, not the widened paper, so TextFlow still
  // needs the old left edge and top after the page's box is overwritten.
  const double visx0 = page.x0, visy1 = page.y1;
  page.x0 = static_cast<float>(x0), page.y0 = static_cast<float>(y0), page.x1 = static_cast<float>(x1),
  page.y1 = static_cast<float>(y1);

  for (TExportObject& o : list) o.selected = false;
  // Render mode 3 is PDF's invisible text. It is dropped only here, after the paper size, so its
  // rectangles have already counted there.
  std::erase_if(list, [](const TExportObject& o) { return IsText(o) && (o.ncodes <= 0 || o.rendermode == 3); });
  for (TExportObject& o : list) o.lineshift = 0;

  const size_t n = list.size();
  // A larger bottom is higher on the page, so it comes first; TextFlow writes runs in list order.
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (IsText(list[i]) && Bottom(list[j]) > Bottom(list[i])) std::swap(list[i], list[j]);

  // Runs a little above a line (superscripts, runs set a hair higher) are pulled onto it.
  const auto start = std::chrono::steady_clock::now();
  // Repeated because a run pulled down may then reach a further line. It ends when nothing moves,
  // at maxpasses, or when passtime is used up, which is checked only between passes.
  for (int32_t pass = 0; pass < maxpasses; ++pass) {
    if (pass > 0 && std::chrono::steady_clock::now() - start > passtime) break;
    bool moved = false;
    for (size_t i = 0; i < n; ++i) {
      if (!IsText(list[i])) continue;
      const float bi = Bottom(list[i]), mi = list[i].yp - list[i].hoch / 2;
      for (size_t j = 0; j < n; ++j) {
        if (j == i || !IsText(list[j])) continue;
        TExportObject& o = list[j];
        const float bj = Bottom(o), mj = o.yp - o.hoch / 2;
        // Run j must sit above run i's bottom, with its own bottom or middle below i's middle.
        // With i at bottom 100 and height 12, the middle is 106; a superscript of height 6 at
        // bottom 104 qualifies.
        if (bj > bi && (mj >= bi || bj >= bi) && (mi > bj || mi > mj)) {
          o.lineshift += o.yp - (bi + o.hoch);
          o.yp = bi + o.hoch;
          moved = true;
        }
      }
    }
    if (!moved) break;
  }
  // Within a line, runs go left to right by painted position, which the tab logic in TextFlow
  // relies on.
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (IsText(list[i]) && IsText(list[j]) && Bottom(list[i]) == Bottom(list[j]) &&
          list[i].screenrre.left > list[j].screenrre.left)
        std::swap(list[i], list[j]);

  for (TExportObject& o : list) o.selected = false;
  for (const TExportObject& o : list) {
    if (o.objtyp == kObjPath && !o.saveclip && !o.restoreclip)
      PathShape(o, page);
    else if (o.objtyp == kObjPicture && o.haspicture)
      PictureShape(o, page);
  }
  TextFlow(page, visx0, visy1);
  out_.Put("\\par}");
  out_.Flush();
}

void TRtfWriter::TextFlow(TExportPage& page, double visx0, double visy1) {
  std::vector<TExportObject>& list = page.objects;
  const double x0 = page.x0;
  double prevkey = visy1, prevbottom = visy1, descent = 0, lastendx = 0;
  bool firstpara = true, firstrun = true;
  const double k = 100.0 / page.zoom * 72.0 / page.resolution;
  auto rightedge = [&](const TExportObject& o) { return o.screenrre.right * k + visx0; };
  for (size_t r = 0; r < list.size(); ++r) {
    const TExportObject& run = list[r];
    if (!IsText(run) || run.ncodes <= 0 || run.selected) continue;
    const double d = measure_.Descent(run.bold, run.italic);
    const float key = Bottom(run);
    double linesize = run.fsize;
    for (const TExportObject& o : list)
      if (IsText(o) && o.ncodes > 0 && !o.selected && Bottom(o) == key) linesize = std::max(linesize, std::fabs(static_cast<double>(o.fsize)));
    // prevkey starts at the page's top, so firstrun is needed to open a paragraph even for a run
    // whose bottom lies exactly there.
    if (key != prevkey || firstrun) {
      // Space between the previous line's lower edge and this line's top. From 717.4 down to a
      // bottom of 706 with size 12 it is -0.6: the line shrinks to 11.4 points and the space
      // before becomes 0. The negative \sl asks for that exact height.
      double gap = prevbottom - key - linesize;
      if (gap < 0) {
        linesize += gap;
        gap = 0;
      }
      // Taken once per line, from its first run, and used for the runs that follow on it. Height
      // 12 with d 216 gives -2.592, written as \sa52.
      descent = -run.hoch * d / 1000;
      if (!firstpara) out_.Put("\\par");
      out_.Put("\\pard\\sa" + Num(RtfRound(-descent * 20)) + "\\sb" + Num(RtfRound(gap * 20)) + "\\sl" +
               Num(RtfRound(-linesize * 20)) + " \\li" + Num(RtfRound((run.xp - x0) * 20)));
      lastendx = run.xp - x0;
      double lastend = -1000;
      // Tab stops belong to the paragraph and must precede its text, so the line's later runs are
      // looked up ahead.
      for (size_t j = r + 1; j < list.size(); ++j) {
        const TExportObject& o = list[j];
        if (!IsText(o) || o.ncodes <= 0 || Bottom(o) != key) continue;
        if (o.xp - o.hoch / 5 > lastend) out_.Put("\\tx" + Num(RtfRound((o.xp - x0) * 20)));
        lastend = rightedge(o);
      }
      firstpara = false;
    } else if (run.xp - run.hoch / 5 > lastendx) {
      out_.Put("\\tab");
    }
    const std::string color = "\\cf" + Num(ColorIndex(run.col2)) + " ";
    const double shift = run.lineshift + descent;
    for (size_t i = 1; i <= run.text.size(); ++i) {
      const char16_t c = run.text[i - 1];
      const double w = measure_.CharWidth(c, run.bold, run.italic);
      double scale = 100;
      // The width on the page as a percentage of the measured face's width: fsizeTf 12, width 6
      // and w 500 give 100. Without a usable width the character stays at 100.
      if (i <= run.wids.size() && run.fsizeTf != 0 && w > 0)
        scale = 100000.0 / std::fabs(static_cast<double>(run.fsizeTf)) * run.wids[i - 1] / w;
      if (!std::isfinite(scale)) scale = 100;
      const double spacing = i <= run.adds.size() ? static_cast<double>(run.fsize) * run.adds[i - 1] * 2 : 0;
      out_.Put("{");
      out_.Put(run.bold ? "\\b" : "\\b0");
      out_.Put(run.italic ? "\\i" : "\\i0");
      out_.Put(color);
      if (shift != 0) out_.Put("\\up" + Num(RtfRound(shift * 2)));
      // \fs counts half points, \expnd quarter points and \expndtw twips, so a spacing of 25 is
      // written as \expnd5 and \expndtw25.
      out_.Put("\\fs" + Num(RtfTrunc(std::fabs(static_cast<double>(run.fsize)) * 2)) + "\\charscalex" +
               Num(RtfTrunc(std::clamp(scale, 1.0, 600.0) + kScaleNoise)) + " \\expnd" + Num(RtfTrunc(spacing * 0.2)) + "\\expndtw" +
               Num(RtfTrunc(spacing)) + " " + RtfEscape(c) + "}");
    }
    prevkey = key;
    prevbottom = key + descent;
    lastendx = rightedge(run);
    firstrun = false;
  }
}

void TRtfWriter::PathShape(const TExportObject& o, const TExportPage& page) {
  out_.Put("{\\shp{\\*\\shpinst");
  const double y1 = page.y1;
  std::vector<std::pair<double, double>> v;
  std::vector<int32_t> codes;
  constexpr int32_t kLine = 1, kCurve = 0x2000 + 1, kMove = 0x4000, kEnd = 0x8000;
  bool substart = true;
  double sx = 0, sy = 0, width = 0;
  auto vertex = [&](float x, float y) { v.emplace_back(x * 20.0, (y1 - y) * 20.0); };
  // Codes and vertices must stay in step: a line or move uses one vertex, a curve three, the end
  // mark none.
  for (const TPathPoint& s : o.path) {
    if (s.closep) {
      // Closing draws a line back to the subpath's start, but only if something came since the
      // last close.
      if (!substart) {
        codes.push_back(kLine);
        v.emplace_back(sx * 20.0, (y1 - sy) * 20.0);
      }
      substart = true;
    } else if (s.drawn) {
      width = s.slw;
      // Control points lying on the end points make the curve a straight line.
      if (s.x1 == s.cx1 && s.y1 == s.cy1 && s.x2 == s.cx2 && s.y2 == s.cy2) {
        codes.push_back(kLine);
        vertex(s.x2, s.y2);
      } else {
        codes.push_back(kCurve);
        vertex(s.cx1, s.cy1);
        vertex(s.cx2, s.cy2);
        vertex(s.x2, s.y2);
      }
      if (substart) sx = s.x1, sy = s.y1;
      substart = false;
    } else {
      codes.push_back(kMove);
      vertex(s.x2, s.y2);
      if (substart) sx = s.x2, sy = s.y2;
      substart = false;
    }
  }
  codes.push_back(kEnd);
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    // Only x is shifted here; vertex has already measured y from the paper's top.
    v[i].first -= page.x0 * 20.0;
    if (i == 0) minx = maxx = v[i].first, miny = maxy = v[i].second;
    minx = std::min(minx, v[i].first), maxx = std::max(maxx, v[i].first);
    miny = std::min(miny, v[i].second), maxy = std::max(maxy, v[i].second);
  }
  out_.Put("\\shpleft" + Num(RtfRound(minx)));
  out_.Put("\\shptop" + Num(RtfRound(miny)));
  out_.Put("\\shpright" + Num(RtfRound(maxx)));
  out_.Put("\\shpbottom" + Num(RtfRound(maxy)));
  out_.Put("\\shpbxpage\\shpbypage");
  out_.Put("\\shpwr3\\shpfblwtxt1");
  out_.Put("{\\sp{\\sn fBehindDocument}{\\sv 1}}");
  out_.Put("{\\sp{\\sn shapeType}{\\sv 0}}");
  out_.Put("{\\sp{\\sn geoRight}{\\sv " + Num(RtfRound(maxx - minx)) + "}}");
  out_.Put("{\\sp{\\sn geoBottom}{\\sv " + Num(RtfRound(maxy - miny)) + "}}");
  if (o.stroke) {
    out_.Put("{\\sp{\\sn fLine}{\\sv 1}}");
    // Shape line widths are in EMU, 12700 to a point: 0.5 points gives 6350.
    out_.Put("{\\sp{\\sn lineWidth}{\\sv " + Num(RtfTrunc(width * 12700)) + "}}");
    out_.Put("{\\sp{\\sn lineColor}{\\sv " + Num(o.col1) + "}}");
  } else {
    out_.Put("{\\sp{\\sn fLine}{\\sv 0}}");
  }
  if (o.fill > 0) {
    out_.Put("{\\sp{\\sn fillcolor}{\\sv " + Num(o.col2) + "}}");
    out_.Put("{\\sp{\\sn fFilled}{\\sv 1}}");
  } else {
    out_.Put("{\\sp{\\sn fFilled}{\\sv 0}}");
  }
  // Both arrays begin with element size and count. A line from (72,700) to (172,700) gives
  // 8;2;(0,0);(2000,0) here and 2;3;16384;1;32768 for its segments.
  std::string s = "{\\sp{\\sn pVerticies}{\\sv 8;" + Num(static_cast<int64_t>(v.size()));
  for (const auto& [x, y] : v) s += ";(" + Num(RtfRound(x - minx)) + "," + Num(RtfRound(y - miny)) + ")";
  out_.Put(s + "}}");
  s = "{\\sp{\\sn psegmentinfo}{\\sv 2;" + Num(static_cast<int64_t>(codes.size()));
  for (int32_t c : codes) s += ";" + Num(c);
  out_.Put(s + "}}");
  out_.Put("}}");
}

void TRtfWriter::PictureShape(const TExportObject& o, const TExportPage& page) {
  const TExportPicture& p = o.picture;
  out_.Put("{\\shp{\\*\\shpinst");
  out_.Put("\\shpbxpage\\shpbypage");
  out_.Put("\\shpwr3\\shpfblwtxt1");
  out_.Put("\\shpleft" + Num(RtfTrunc((p.left - static_cast<double>(page.x0)) * 20)));
  // Picture edges are whole points: with y1 792, top 700 and height 100 the shape runs from 1840
  // to 3840 twips.
  const int64_t top = RtfRound(page.y1) - p.top;
  out_.Put("\\shptop" + Num(top * 20));
  out_.Put("\\shpright" + Num(RtfTrunc((int64_t{p.left} + p.width - static_cast<double>(page.x0)) * 20)));
  out_.Put("\\shpbottom" + Num((top + p.height) * 20));
  out_.Put("{\\sp{\\sn fBehindDocument}{\\sv 1}}");
  // A picture without pixels still gets its placed shape, but no picture type or data.
  if (!p.bgr.empty()) {
    out_.Put("{\\sp{\\sn shapeType}{\\sv 75}}");
    out_.Put("{\\sp{\\sn fLine}{\\sv 0}}");
    out_.Put("{\\sp{\\sn fFilled}{\\sv 0}}");
    out_.Put("{\\sp{\\sn pib}{\\sv ");
    PictureBlock(p, std::abs(p.width), std::abs(p.height));
    out_.Put("}}");
  }
  out_.Put("}}");
}

void TRtfWriter::PictureBlock(const TExportPicture& pic, double width, double height) {
  // The metafile's device: a screen of 96 pixels per inch.
  const auto w = static_cast<int32_t>(RtfRound(width * 96 / 72));
  const auto h = static_cast<int32_t>(RtfRound(height * 96 / 72));
  const std::vector<uint8_t> data = PictureMetafile(pic, w, h);
  // PictureMetafile returns nothing for sizes it cannot hold, and the pib value then stays empty.
  if (data.empty()) return;
  out_.Put("{\\pict\\picw" + Num(pic.pixwidth) + "\\pich" + Num(pic.pixheight));
  out_.Put("\\picwgoal" + Num(RtfTrunc(width * 20)));
  out_.Put("\\pichgoal" + Num(RtfTrunc(height * 20)));
  // The closing space ends the control word; without it the first hex digits could be read as part
  // of its number.
  out_.Put("\\wmetafile1 ");
  static constexpr char kHex[] = "0123456789abcdef";
  for (uint8_t b : data) {
    out_.Put(std::string_view(&kHex[b >> 4], 1));
    out_.Put(std::string_view(&kHex[b & 15], 1));
  }
  out_.Put("}");
}

}  // namespace vellumor
