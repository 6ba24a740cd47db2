// The rows of "Set compression method for pictures...": every picture that is no form, in list
// order, with its sizes and compression, and the totals. Sizes of a decoded picture come from its
// bitmap, others from the record (bits per component, not per pixel, as the list always showed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DynaArray.h"
#include "images/PictureRec.h"

namespace vellumor {

struct TPictureListRow {
  uint32_t picture = 0;  // index in `bilder`
  std::u16string name;   // its names on pages, each once, in the order first met, joined by " - "
  int64_t compressed = 0, uncompressed = 0;  // bytes
  int32_t width = 0, height = 0, bits = 0;
  const char16_t* compression = u"";  // the name of the compression it has or will be written with
};

struct TPictureList {
  std::vector<TPictureListRow> rows;
  int64_t compressed = 0, uncompressed = 0;
};

TPictureList PictureListRows(const TDynaArray<TBild>& bilder);

}  // namespace vellumor
