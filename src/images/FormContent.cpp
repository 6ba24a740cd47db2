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
  const uint8_t* from = f.fi + std::clamp(f.fpos, 0, f.flen);
  std::vector<uint8_t> data(from, from + std::clamp(b.len, 0, available));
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
