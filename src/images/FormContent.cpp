#include "images/FormContent.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/FilterNames.h"
#include "core/Helpers.h"
#include "core/PdfFile.h"

namespace vellumor {

namespace {

std::string Number(float v) { return CommaToPoint(FloatToPlainText(v)); }

// The frame of a form that is no transparency group: "q", its matrix, its box as clip; "Q".
std::pair<std::string, std::string> FrameOf(const TBild& b) {
  if (b.isgroupobject) return {};
  const TMatrixx& m = b.matrix;
  return {"q " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) + " " +
              Number(m.f) + " cm\r" + Number(b.bbox[0]) + " " + Number(b.bbox[1]) + " " + Number(b.bbox[2] - b.bbox[0]) +
              " " + Number(b.bbox[3] - b.bbox[1]) + " re W* n\r",
          "\rQ\r"};
}

// The stream's bytes in the file (no further than its end); none when no "stream" follows the
// dictionary.
std::optional<std::pair<const uint8_t*, size_t>> StreamBytes(TPdfFile& f, const TBild& b) {
  const int32_t saved = f.fpos;
  f.SeekFile(b.pos2);
  const bool found = f.ReadToken() == "stream";
  const int32_t at = std::clamp(f.fpos, 0, f.flen);
  f.fpos = saved;
  if (!found) return std::nullopt;
  return std::make_pair(f.fi + at, static_cast<size_t>(std::clamp(b.len, 0, f.flen - at)));
}

}  // namespace

std::optional<TFormStream> FormStreamOf(TPdfFile& f, const TBild& b) {
  const auto bytes = StreamBytes(f, b);
  if (!bytes) return std::nullopt;
  TFormStream s;
  s.bytes = bytes->first;
  s.length = bytes->second;
  auto [open, close] = FrameOf(b);
  s.recipe = std::move(open);
  s.recipe.append(1, '\0').append(close).append(1, '\0');
  if (b.filterssetted) {
    for (const std::string& name : b.filters) s.recipe.append(name).append(1, '\0');
    s.recipe.append(std::to_string(b.earlychange));
  }
  return s;
}

bool BuildFormContent(TPdfFile& f, TBild& b, const std::function<void(const std::string& name)>& unsupported) {
  const auto bytes = StreamBytes(f, b);
  if (!bytes) return false;
  std::vector<uint8_t> data(bytes->first, bytes->first + bytes->second);
  std::string failed;
  if (b.filterssetted && !data.empty() &&
      !ApplyFilterNames(data, b.filters, b.filters.size(), &failed, b.earlychange) && unsupported)
    unsupported(failed);

  const auto [open, close] = FrameOf(b);
  if (open.empty()) {
    b.formpoi = std::move(data);
  } else {
    // One copy into a block of the framed size; growing the decoded block and moving its bytes
    // behind the frame would copy them twice.
    std::vector<uint8_t> framed;
    framed.reserve(open.size() + data.size() + close.size());
    framed.insert(framed.end(), open.begin(), open.end());
    framed.insert(framed.end(), data.begin(), data.end());
    framed.insert(framed.end(), close.begin(), close.end());
    b.formpoi = std::move(framed);
  }
  b.formlen = static_cast<int32_t>(b.formpoi.size());
  return true;
}

}  // namespace vellumor
