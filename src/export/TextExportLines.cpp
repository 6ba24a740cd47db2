/*
 * Turns the text runs of a page into lines, either as coloured fragments in a text pane or as CSV.
 * KeepExportRuns leaves only text runs, and NumberExportLines then sorts them and stores a line
 * number in each. TLineBuilder::WritePage and CsvPageLines both compare those numbers between
 * neighbouring runs, so they need the numbered order. Both also look up displacements by character
 * position, which is why AlignRunToText brings text and displacements into step. The pane is only
 * appended to, so successive pages follow one another in it.
 */
#include "export/TextExportLines.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellumor {

void TTextPane::Append(std::u16string text, int32_t size, uint32_t color) {
  if (lines_.empty()) lines_.emplace_back();
  lines_.back().push_back(TPaneFragment{std::move(text), size, color});
}

std::u16string TTextPane::LineText(size_t i) const {
  std::u16string s;
  if (i >= lines_.size()) return s;
  for (const TPaneFragment& f : lines_[i]) s += f.text;
  return s;
}

std::u16string TTextPane::PlainText() const {
  std::u16string s;
  for (size_t i = 0; i < lines_.size(); ++i) {
    s += LineText(i);
    s += u"\r\n";
  }
  return s;
}

// With pieces "ffi" and "a", adds 2 and 1 and wids 9 and 5, the run ends up with adds 0, 0, 2, 1
// and wids 3, 3, 3, 5.
void AlignRunToText(TExportObject& run, const std::vector<std::u16string>& shown) {
  std::u16string text;
  std::vector<float> adds, wids;
  for (size_t i = 0; i < shown.size(); ++i) {
    // Arrays shorter than the codes count as zero from their end on.
    const float add = i < run.adds.size() ? run.adds[i] : 0.0f, wid = i < run.wids.size() ? run.wids[i] : 0.0f;
    const size_t k = shown[i].size();
    // A code that shows nothing before the first character has no one to pass its values to, so
    // they are dropped.
    if (k == 0) {
      if (!adds.empty()) {
        adds.back() += add;
        wids.back() += wid;
      }
      continue;
    }
    text += shown[i];
    for (size_t j = 0; j < k; ++j) {
      adds.push_back(j + 1 == k ? add : 0.0f);
      wids.push_back(wid / static_cast<float>(k));
    }
  }
  // When no code shows anything, the run keeps its old text and arrays.
  if (text.empty()) return;
  // Noted before the run is overwritten: a run that came without displacements or widths stays
  // without them instead of getting arrays of zeros.
  const bool hadadds = !run.adds.empty(), hadwids = !run.wids.empty();
  run.text = std::move(text);
  // From here on the count means characters of the new text, matching the positions the writers
  // compare with it.
  run.ncodes = static_cast<int32_t>(run.text.size());
  run.adds = hadadds ? std::move(adds) : std::vector<float>{};
  run.wids = hadwids ? std::move(wids) : std::vector<float>{};
}

void KeepExportRuns(std::vector<TExportObject>& objects, bool keepinvisible, bool onlyselected) {
  std::erase_if(objects, [&](const TExportObject& o) {
    return o.objtyp != kObjText || o.ncodes <= 0 || (o.rendermode == 3 && !keepinvisible) ||
           (onlyselected && !o.selected);
  });
}

void NumberExportLines(std::vector<TExportObject>& runs) {
  const size_t n = runs.size();
  // An exchange sort, as the lines have always been built: runs of one height keep no order.
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (runs[j].yp > runs[i].yp) std::swap(runs[i], runs[j]);
  // The reference moves only when a line starts, so small steps cannot add up. With height 10,
  // runs at 700 and 695 share a line, while 690 starts a new one, being measured from 700.
  int32_t line = 0;
  float refy = 0, refh = 0;
  for (size_t i = 0; i < n; ++i) {
    TExportObject& r = runs[i];
    if (i == 0) {
      refy = r.yp;
      refh = r.hoch;
    } else if (!(r.yp >= refy - 0.6f * refh && refy >= r.yp - 0.6f * r.hoch)) {
      ++line;
      refy = r.yp;
      refh = r.hoch;
    }
    r.linenr = line;
  }
  // Swaps happen only between runs of one line, which already stand together, so the order of the
  // lines is kept.
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (runs[i].linenr == runs[j].linenr && runs[i].xp > runs[j].xp) std::swap(runs[i], runs[j]);
}

namespace {

// How many of a thing of size `step` fit into `length`, plus one: the most spaces or empty lines
// a page of that size can need.
int64_t BoundFor(double length, double step) {
  // Written as a negated comparison so that a NaN step is caught along with zero and negative
  // ones.
  if (!(step > 0) || !std::isfinite(length)) return 0;
  // A length of 600 and a step of 3 give 201. The cap comes before the cast, keeping a tiny step
  // from overflowing the integer.
  return static_cast<int64_t>(std::min(std::abs(length) / step, 1e6)) + 1;
}

// Cuts off the fraction and limits the count: 3.7 gives 3, while negative or non-finite values
// give 0.
int64_t Whole(double v, int64_t bound) {
  if (!std::isfinite(v) || v <= 0) return 0;
  return std::min(static_cast<int64_t>(std::min(v, 1e9)), bound);
}

int32_t RoundSize(float v) { return std::isfinite(v) ? static_cast<int32_t>(std::lround(std::clamp(v, -1e6f, 1e6f))) : 0; }

// Height 0 (a Tf 0 common in scanned pages' text layers) measures as 1 point.
double MeasuredHeight(float hoch) { return std::isfinite(hoch) ? std::max(static_cast<double>(hoch), 1.0) : 1.0; }

}  // namespace

void TLineBuilder::WritePage(const std::vector<TExportObject>& runs, double pagetop, double pagewidth,
                             double pageheight) {
  // Both pointers have to be set before the call. The default height serves the first run's
  // characters, because the run's own height is set only after they have been gone through.
  TTextMeasure& m = *measure;
  m.SetHeight(defaultheight);
  auto spacewidth = [&] { return m.ToPoints(m.WidthPx(u" ")); };
  auto spaceheight = [&] { return m.ToPoints(m.HeightPx(u" ")); };
  auto emptylines = [&](int64_t count) {
    for (int64_t i = 0; i < count; ++i) pane->AddEmptyLine();
  };
  // The fewest spaces after which `x` is no longer right of `from`.
  auto spacesto = [&](double x, double from) -> std::u16string {
    const double sw = spacewidth();
    if (!(sw > 0) || !(x > from)) return {};
    const int64_t bound = BoundFor(pagewidth, sw);
    // The division is only an estimate. With x 50, from 10 and a space of 9 it gives 5, and the
    // two loops then correct a count that rounding has put one off.
    int64_t k = static_cast<int64_t>(std::ceil((x - from) / sw));
    while (k > 0 && x <= static_cast<double>(k - 1) * sw + from) --k;
    while (x > static_cast<double>(k) * sw + from) ++k;
    return std::u16string(static_cast<size_t>(std::clamp<int64_t>(k, 0, bound)), u' ');
  };

  // The leftmost run sets the zero for all columns, so a margin common to the page yields no
  // spaces.
  double left = 0;
  for (size_t i = 0; i < runs.size(); ++i) left = i == 0 ? runs[i].xp : std::min(left, static_cast<double>(runs[i].xp));
  if (left < 0) left = 0;

  // `lineend` is the width written so far on the current line, counted from `left`. `gap` is
  // displacement not yet turned into spaces, and it carries over from run to run.
  double lineend = 0, lineheight = 0, bottomref = pagetop, gap = 0;
  const TExportObject* ref = nullptr;
  for (size_t idx = 0; idx < runs.size(); ++idx) {
    const TExportObject& r = runs[idx];
    const bool first = idx == 0;
    std::u16string fragment;
    for (size_t p = 1; p <= r.text.size(); ++p) {
      fragment += r.text[p - 1];
      if (!r.adds.empty() && p <= static_cast<size_t>(r.ncodes) && p <= r.adds.size())
        gap += static_cast<double>(r.adds[p - 1]) * r.hscale;
      if (!std::isfinite(gap)) gap = 0;
      // A space of width 0 adds nothing: counting such spaces would never reach the gap.
      const double sw = spacewidth();
      if (!(sw > 0)) continue;
      // Whole spaces are taken out and the rest stays for later characters: a gap of 7 with spaces
      // of 3 gives two spaces and leaves 1. A gap of exactly one space gives none yet. Negative
      // displacements lower the gap and so cancel earlier ones.
      const int64_t bound = BoundFor(pagewidth, sw);
      int64_t n = 0;
      while (n < bound && gap > static_cast<double>(n + 1) * sw) ++n;
      fragment.append(static_cast<size_t>(n), u' ');
      gap -= static_cast<double>(n) * sw;
    }
    if (first && margins) {
      m.SetHeight(MeasuredHeight(r.hoch));
      const double h = spaceheight();
      if (h > 0) emptylines(Whole((pagetop - r.yp) / h, BoundFor(pageheight, h)));
    }
    if (first || r.linenr == ref->linenr) {
      m.SetHeight(MeasuredHeight(r.hoch));
      // A run that starts left of the text already written gets no spaces and follows it directly.
      if (r.xp - left != lineend) fragment = spacesto(r.xp, lineend + left) + fragment;
      lineend += m.ToPoints(m.WidthPx(fragment));
      lineheight = std::max(lineheight, m.ToPoints(m.HeightPx(fragment)));
    } else {
      m.SetHeight(MeasuredHeight(r.hoch));
      const double refh = MeasuredHeight(ref->hoch);
      // A drop of 36 at height 12 gives 3, hence two empty lines, besides the line added below for
      // the run itself.
      const double e = std::trunc((static_cast<double>(ref->yp) - r.yp) / refh);
      if (e > 1) emptylines(Whole(e - 1, BoundFor(pageheight, refh)));
      bottomref = r.yp - lineheight;
      fragment = spacesto(r.xp, left) + fragment;
      lineend = m.ToPoints(m.WidthPx(fragment));
      lineheight = m.ToPoints(m.HeightPx(fragment));
      pane->AddEmptyLine();
    }
    pane->Append(std::move(fragment), RoundSize(r.hoch), r.col2);
    ref = &r;
  }
  if (margins) {
    const double h = spaceheight();
    if (h > 0) emptylines(Whole(std::trunc(bottomref / h), BoundFor(pageheight, h)));
  }
}

// A run is joined when a later one of its line starts within its own height of its right edge:
// right 100 and height 12 reach up to 112. The sums are 64 bits wide so that extreme coordinates
// cannot overflow.
std::vector<std::u16string> CsvPageLines(std::vector<TExportObject>& runs) {
  const size_t n = runs.size();
  for (TExportObject& r : runs) r.joined = false;
  for (size_t i = 0; i + 1 < n; ++i) {
    runs[i].joined = false;
    const TScreenRect& a = runs[i].screenrre;
    const int64_t reach = int64_t{a.right} + std::abs(int64_t{a.bottom} - a.top);
    for (size_t j = i + 1; j < n; ++j)
      if (runs[i].linenr == runs[j].linenr && runs[j].screenrre.left < reach) runs[i].joined = true;
  }
  std::vector<std::u16string> lines;
  std::u16string line;
  int32_t previous = -1;
  bool open = false;
  for (const TExportObject& r : runs) {
    // Line numbers start at 0 and `previous` at -1, so the first run already pushes the still
    // empty line.
    if (r.linenr != previous || (previous == -1 && !line.empty())) {
      if (open) line += u'"';
      open = false;
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!open) {
      if (!line.empty()) line += u';';
      line += u'"';
      open = true;
    }
    for (size_t p = 1; p <= r.text.size(); ++p) {
      // A wide move after the previous character starts a new cell.
      if (p >= 2 && p < static_cast<size_t>(r.ncodes) && p - 2 < r.adds.size() && std::abs(r.adds[p - 2]) > 0.5f)
        line += u"\";\"";
      const char16_t c = r.text[p - 1];
      // A quotation mark inside a cell is doubled, or it would end the cell.
      if (c == u'"') line += u'"';
      line += c;
    }
    // A joined run leaves its cell open, and the next run's text goes on in it without a
    // separator.
    if (!r.joined) {
      line += u'"';
      open = false;
    }
    previous = r.linenr;
  }
  if (open) line += u'"';
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace vellumor
