// Operator text of restyled objects: a text run lifted into a text object of its own with a new
// colour, graphics state or font; a path's painting operator for a fill mode or fill rule; the
// wrap that gives a range a graphics state. Data in, text out: the document methods splice it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// What a run's own text object sets before its show operator.
struct TRunChange {
  enum Kind { color, gstate, font } kind = color;
  std::string coloroperator;  // color: the fill colour operator (no line end)
  std::string gsname;         // gstate: the graphics state's resource name with its slash
  double sizefactor = 1;      // font: the run's size times this
  // font: what replaces the run's own matrix (a to d), spacing and scaling in its text object
  std::optional<std::array<double, 4>> matrix;
  std::optional<double> charspace, wordspace, hscale;
};

// Why a run is left as it is.
enum class TRunRefusal {
  none,
  zeroscale,  // Tz 0 or size 0: nothing would bring the text position back after it
  clipping,   // render modes 4 to 7: the text object's end applies the clip, early or lost
  noplace,    // its bytes are not where the record says (or lie outside the content)
};

// The two insertions: A in front of byte `from`, B in front of byte `too`.
struct TRunIsolation {
  int32_t from = 0, too = 0;
  std::string A, B;
};

// Isolates `run` of `content`: A ends the text object, saves the state, opens one at the run's
// own place with its text state and the change, B closes it and moves a new text object's
// position past the run so that later text keeps its place. fontname is the resource name
// (with its slash) the Tf line names. A run shown by '"' is isolated from its first operand
// and B sets its spacing again; a negative size keeps its sign. Where the text object ends with
// the run (its ET next, or endsafter: another isolation's A, which ends it, goes in next), B
// moves no position.
TRunRefusal IsolateTextRun(const ttext& run, const std::vector<uint8_t>& content, const std::string& fontname,
                           const TRunChange& change, TRunIsolation& out, bool endsafter = false);

// A run alone in its text object changed in place: BT at bt, then only operators that set
// state or place the run, the run shown by Tj, TJ or ', and ET at et. The object is wrapped in
// q ... Q with the change in front of the run, and after the Q what the object set before the run
// is set again: the same pixels as an isolation with a third of its text objects. False (out
// untouched) when the object holds anything else, the change is a font or the run is one an
// isolation refuses.
struct TLoneRunWrap {
  int32_t bt = 0, from = 0, etend = 0;  // where open, change and close go in
  std::string open, change, close;
};
bool WrapLoneTextRun(const ttext& run, const std::vector<uint8_t>& content, int32_t bt, int32_t et,
                     const TRunChange& change, TLoneRunWrap& out);

// The painting operator (with CR LF) that gives path `path` the painting mode: 0 border only,
// 1 filled, 2 filled with border; empty when it already paints so, is a q or Q entry, or the
// mode is unknown. An open even-odd path keeps its rule when filled.
std::string FillModeOperator(const ttext& path, int32_t mode);
// The painting operator (with CR LF) for the fill rule: even-odd or nonzero winding.
std::string FillRuleOperator(const ttext& path, bool evenodd);

// A path counts as closed when one of its segments closes its subpath.
bool PathIsClosed(const ttext& path);

// The scale the view measures a path's line width with: (|a+c| + |b+d|) / 2 of its matrix.
double PathWidthScale(const TMatrixx& m);

// What a wrap in q ... Q of a clipping path's range must be followed by to keep the clip for the
// content after it: the path's construction again with "W n" (or "W* n"); empty for a path
// that does not clip.
std::string ClipAgainText(const ttext& path, const std::vector<uint8_t>& content);

}  // namespace vellumor
