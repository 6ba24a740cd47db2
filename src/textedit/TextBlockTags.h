// A text object as tagged text and back: every run is a line of text, preceded by a line of
// tags naming what differs from the run before it ("<deltax:50><siz:18>"). Reading the text
// back gives the runs with the state their tags left, each placed by its own text matrix.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interpret/PageObject.h"

namespace vellumor {

// What a tag can set. Positions are page units; the baseline y grows upward.
struct TBlockTagState {
  float x = 0, y = 0;
  float size = 12;
  uint32_t colour = 0;  // 0x00BBGGRR
  float angle = 0;      // degrees, turning left
  std::u16string font = u"/Arial";
};

// One run of a block: its state and its text as Unicode.
struct TBlockRun {
  TBlockTagState state;
  std::u16string text;
  int32_t line = 0;    // where its text starts in the listing (0-based line and column)
  int32_t column = 0;
};

// The listing of runs in the order given: a tag line where a run differs from the one before
// (from the initial state for the first), then its text. A "<" in a text becomes "<lt:>".
std::vector<std::u16string> ListTextBlock(const std::vector<TBlockRun>& runs);

struct TBlockParse {
  std::vector<TBlockRun> runs;
  // A "<" never closed by ">": where it stands; -1 when every tag is closed.
  int32_t unclosedline = -1;
  int32_t unclosedcolumn = 0;
};

// Reads edited lines (a line break is no character). Outside a tag, "<" opens one and every
// other character joins the pending text; a tag's name runs to ":", its value to ">". At every
// tag but "<lt:>" the pending text becomes a run with the state before the tag. A name not
// known, or a value that is no finite number (no integer from 0 to 0xFFFFFFFF for "col"),
// changes nothing.
TBlockParse ParseTextBlock(const std::vector<std::u16string>& lines);

// The text matrix that puts a run at page point (x, y), turned by `angle` degrees, inside a
// text object drawn under `ctm`: the page matrix through the inverse of the CTM, so that the
// run lands where the tags say whatever the CTM scales or turns. A CTM that cannot be inverted
// counts as the identity.
std::array<double, 6> BlockRunMatrix(float angle, float x, float y, const TMatrixx& ctm);

}  // namespace vellumor
