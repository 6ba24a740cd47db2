// The content of a form XObject as the interpreter runs it: the decoded stream, framed for a form
// that is no transparency group by "q", its /Matrix as "cm", its /BBox as clipping path, and "Q".
// Building it is part of picture decoding; standalone over a TPdfFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "images/PictureRec.h"

namespace vellumor {

class TPdfFile;

// Reads the stream behind b.pos2 (no further than the file's end), applies every filter of
// b.filters once in order, and sets b.formpoi and b.formlen. At a filter the form reader cannot
// apply, unsupported(name) is called and the data go on as far as they were decoded. False when
// no "stream" follows the dictionary (the record keeps no content).
bool BuildFormContent(TPdfFile& f, TBild& b, const std::function<void(const std::string& name)>& unsupported = {});

// What BuildFormContent makes a form's content of: the stream's bytes in the file (valid while
// the file is) and everything else the result depends on (frame and filters) as one text. Copies
// of one form, whose bytes and recipes agree, are built alike.
struct TFormStream {
  const uint8_t* bytes = nullptr;
  size_t length = 0;
  std::string recipe;
};

// None when no "stream" follows the dictionary.
std::optional<TFormStream> FormStreamOf(TPdfFile& f, const TBild& b);

}  // namespace vellumor
