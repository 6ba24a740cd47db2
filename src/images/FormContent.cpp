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

}  // namespace

bool BuildFormContent(TPdfFile& f, TBild& b, const std::function<void(const std::string& name)>& unsupported) {
  const int32_t saved = f.fpos;
  f.SeekFile(b.pos2);
  if (f.ReadToken() != "stream") {
    f.fpos = saved;
    return false;
  }
  const int32_t available = std::max<int32_t>(0, f.flen - f.fpos);
  std::vector<uint8_t> data(static_cast<size_t>(std::clamp(b.len, 0, available)));
  f.ReadFileBlock(data.data(), static_cast<int32_t>(data.size()));
  f.fpos = saved;
  std::string failed;
  if (b.filterssetted && !data.empty() &&
      !ApplyFilterNames(data, b.filters, b.filters.size(), &failed, b.earlychange) && unsupported)
    unsupported(failed);

  std::string open, close;
  if (!b.isgroupobject) {
    const TMatrixx& m = b.matrix;
    open = "q " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) + " " +
           Number(m.f) + " cm\r" + Number(b.bbox[0]) + " " + Number(b.bbox[1]) + " " + Number(b.bbox[2] - b.bbox[0]) +
           " " + Number(b.bbox[3] - b.bbox[1]) + " re W* n\r";
    close = "\rQ\r";
  }
  // The content is framed where it was decoded: a second block of its size would cost a page
  // fault per 4 KB, and files draw hundreds of forms.
  data.reserve(open.size() + data.size() + close.size());
  data.insert(data.begin(), open.begin(), open.end());
  data.insert(data.end(), close.begin(), close.end());
  b.formpoi = std::move(data);
  b.formlen = static_cast<int32_t>(b.formpoi.size());
  return true;
}

}  // namespace vellumor
