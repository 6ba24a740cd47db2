// Page text rebuilt into lines that keep the page's layout: runs ordered top to bottom, grouped
// into lines with a tolerance of 0.6 of their heights, ordered left to right, and horizontal and
// vertical distances turned into spaces and empty lines measured in the pane's font. Also the
// CSV form of the same lines: quoted cells separated by ";".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/TextExportPage.h"

namespace vellumor {

// The font text is measured in: a face at a character height in points, measured in whole
// pixels at `resolution` pixels per inch.
class TTextMeasure {
 public:
  virtual ~TTextMeasure() = default;
  // Sets the character height (pixel height -round(points x resolution / 72), at least 1 pixel).
  virtual void SetHeight(double points) = 0;
  virtual int32_t WidthPx(std::u16string_view text) = 0;
  virtual int32_t HeightPx(std::u16string_view text) = 0;
  virtual int32_t Resolution() const = 0;
  double ToPoints(int32_t px) const { return static_cast<double>(px) * 72 / Resolution(); }
};

// The text pane: lines of fragments, each with a character size and a colour.
struct TPaneFragment {
  std::u16string text;
  int32_t size = 0;
  uint32_t color = 0;
};
class TTextPane {
 public:
  void Clear() { lines_.clear(); }
  void AddEmptyLine() { lines_.emplace_back(); }
  // Appends to the last line; a line is made when there is none.
  void Append(std::u16string text, int32_t size, uint32_t color);
  size_t LineCount() const { return lines_.size(); }
  std::u16string LineText(size_t i) const;
  const std::vector<std::vector<TPaneFragment>>& Lines() const { return lines_; }
  // The plain text: every line followed by CR LF.
  std::u16string PlainText() const;

 private:
  std::vector<std::vector<TPaneFragment>> lines_;
};

// Gives a run the text its codes show, one piece per code, with `adds` and `wids` following the
// text's characters: a code that shows several (a ligature) puts its displacement after the last
// of them and shares its width among them; one that shows none passes both to the character
// before. Without this, every gap after a ligature lands one character late.
void AlignRunToText(TExportObject& run, const std::vector<std::u16string>& shown);

// Drops runs with no codes, and invisible ones unless kept; with `onlyselected` also the runs
// that are not selected. Other objects are dropped as well.
void KeepExportRuns(std::vector<TExportObject>& objects, bool keepinvisible, bool onlyselected);

// Orders runs top to bottom, numbers their lines (0.6 of the heights, the first run of a line
// stays its reference) and orders each line left to right.
void NumberExportLines(std::vector<TExportObject>& runs);

// The state that goes on from one page to the next.
struct TLineBuilder {
  TTextPane* pane = nullptr;
  TTextMeasure* measure = nullptr;
  double defaultheight = 10;  // the pane font's own size, the measuring height before a page's first run
  bool margins = true;        // empty lines above the first run and below the last (whole export)
  // Writes one page's numbered runs into the pane. `pagetop` is the top edge of the shown box,
  // `pagewidth` and `pageheight` its size (they bound spaces and empty lines).
  void WritePage(const std::vector<TExportObject>& runs, double pagetop, double pagewidth, double pageheight);
};

// The CSV lines of one page's numbered runs (marks runs joined to the next one first); empty
// when the page has no runs. The first line is the page's empty line.
std::vector<std::u16string> CsvPageLines(std::vector<TExportObject>& runs);

}  // namespace vellumor
