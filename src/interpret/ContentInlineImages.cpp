// Inline images ("BI" dictionary "ID" data "EI"): one picture object that carries its own bitmap
// (bildnr -1), placed by the unit square under the CTM. The data are taken from the content
// buffer: an unfiltered image exactly its expected size, a filtered one up to the end mark; the
// cursor is left after the end mark either way, so hidden or broken images are passed over too.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "core/FilterNames.h"
#include "core/Filters.h"
#include "core/Limits.h"
#include "core/Translation.h"
#include "images/PictureRec.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

namespace {

std::u16string Widen(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

// The samples of kinds 0, 2 and 4 as they stand, which the picture decoder converts later.
// Unfiltered data shorter than the image give none; decompressed ones that stop early keep the
// rows they have, the rest stays zero (a damaged stream still shows its top).
bool KeepSamples(const TInlineImageDict& d, std::vector<uint8_t>& data, dib& out) {
  const int64_t expected = InlineImageExpectedSize(d);
  if (expected < 1) return false;
  if (d.filterkind == 2 || d.filterkind == 4) {
    // The predictor's tag bytes come on top of the samples.
    const int64_t cap = d.predictor >= 10 ? expected + d.height : expected;
    ApplyFilterName(data, d.filters.back(), 1, std::min<int64_t>(limits::kMaxDecodedStreamBytes, cap));
    if (data.empty()) return false;
    if (d.predictor > 0) depredict(data, d.predictor, d.prebits, d.precolumns, d.precolors);
    if (static_cast<int64_t>(data.size()) < expected) data.resize(static_cast<size_t>(expected), 0);
  } else if (d.filterkind != 0) {
    return false;
  }
  if (static_cast<int64_t>(data.size()) < expected) return false;
  out.width = d.width;
  out.height = d.height;
  out.bits = d.bpc * d.components;
  out.poi.assign(data.begin(), data.begin() + expected);
  return true;
}

}  // namespace

void TContentInterpreter::InlineImageOperator() {
  const int32_t bipos = OperatorOffset();
  TInlineImageDict d;
  const bool complete = ReadInlineImageDict(file_, d, [this](const std::string& error) {
    if (Messages()) OperandError(std::runtime_error(error));
  });
  if (!complete) {
    file_.fpos = file_.flen;
    return;
  }
  const int32_t start = InlineImageDataStart(file_.fi, file_.flen, file_.fpos);
  const int64_t expected = InlineImageExpectedSize(d);
  const TInlineImageData where = FindInlineImageData(file_.fi, file_.flen, start, !d.filters.empty(), expected);
  file_.fpos = std::max(where.next, file_.fpos);
  if (!visible_ || where.end <= where.start || expected < 1) return;
  if (d.filterkind == 3 && (d.width < 2 || d.height < 2)) return;

  std::vector<uint8_t> data(file_.fi + where.start, file_.fi + where.end);
  // Every filter but an image filter is applied first; RunLength is no image filter.
  std::string failed;
  const size_t pre = d.filterkind != 0 ? d.filters.size() - 1 : d.filters.size();
  if (!ApplyFilterNames(data, d.filters, pre, &failed)) {
    if (options_.status) options_.status(TranslatedText(10) + Widen(failed) + u" " + TranslatedText(20));
    return;
  }
  if (d.filterkind == 5) {
    ApplyFilterName(data, d.filters.back());
    d.filterkind = 0;
  }
  if (data.empty()) return;

  // A named colour space lends its lookup table.
  if (!d.colorspacename.empty() && options_.resources) {
    if (const TTColor* space = options_.resources->ColorSpace(options_.resources->FindColorSpace(d.colorspacename))) {
      d.hival = space->indexcount;
      d.palettebase = space->ikind;
      d.palette.assign(space->rpal.begin(),
                       space->rpal.begin() + std::clamp<int32_t>(space->rpallen, 0, static_cast<int32_t>(space->rpal.size())));
    }
  }

  auto bitmap = std::make_shared<dib>();
  const bool pixels = options_.decodeimage ? options_.decodeimage(d, data, *bitmap) : KeepSamples(d, data, *bitmap);
  if (!pixels) return;

  ttext* o = AddPictureObject(ctm_);
  if (!o) return;
  o->bildnr = -1;
  o->bilddi = std::move(bitmap);
  o->imask = d.imagemask;
  o->inverted = d.invert && d.filterkind != 3;
  o->streampos = bipos;
  o->streamend = std::max(where.next - 1, bipos);
}

}  // namespace vellumor
