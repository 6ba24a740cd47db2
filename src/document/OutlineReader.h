// The outline items of a loaded file, read through any TPdfFile: the open document reads its
// bookmarks with it, the file combiner the outline of each input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/PdfFile.h"

namespace vellumor {

// One outline item as the file gives it. Items are listed level by level: a parent before its
// children, siblings in chain order.
struct TOutlineRecord {
  std::u16string title;  // decoded, at most limits::kMaxOutlineTitleUnits units
  // "/A" and the value's tokens; an action given by reference is read in place ("<<" ... ">>").
  std::vector<std::string> action;
  bool actionbyreference = false;
  std::vector<std::string> dest;  // "/Dest" and the value's tokens
  std::vector<std::string> se;    // "/SE" and the value's tokens
  int32_t parent = -1;            // index of the parent item; -1 at the top level
  int32_t obj = 0, gen = 0;
  bool open = false;              // /Count above 0: its children are shown
};

struct TOutlineRead {
  bool rootfound = false;
  // The root is an outline root: it says /Type /Outlines, or names a first item other than
  // itself or a last item.
  bool isoutline = false;
  std::vector<TOutlineRecord> items;
};

// Reads the items under the outline root (rootobj, rootgen). Every item is read once: a /Next
// or /First that leads to an item already read (or to the root) ends that chain, so looping
// chains and children naming an ancestor cannot hang the walk. The cursor and the dictionary
// list of f are left as they were; f.er reports damage met on the way.
TOutlineRead ReadOutlineRecords(TPdfFile& f, int32_t rootobj, int32_t rootgen);

// A text string token (literal or hexadecimal) as text: UTF-16BE after the byte-order mark
// FE FF, else PDFDocEncoding. A zero byte stays U+FFFF as the string decoders keep it.
std::u16string DecodeTextString(const std::string& token);

}  // namespace vellumor
