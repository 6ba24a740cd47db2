// Inline images ("BI" dictionary "ID" data "EI"): one picture object that carries its own bitmap
// (bildnr -1), placed by the unit square under the CTM. The data are taken from the content
// buffer: an unfiltered image exactly its expected size, a filtered one up to the end mark; the
// cursor is left after the end mark either way, so hidden or broken images are passed over too.
#include <algorithm>
#include <memory>
#include <span>
#include <stdexcept>

#include "core/FilterNames.h"
#include "core/Filters.h"
#include "core/Limits.h"
#include "core/Translation.h"
#include "images/CcittFaxDecoder.h"
#include "images/ImageSamples.h"
#include "images/PictureColor.h"
#include "images/PictureRec.h"
#include "interpret/ColorSpaces.h"
#include "interpret/ContentInterpreter.h"
#include "interpret/InlineImageDict.h"

namespace vellumor {

namespace {

std::u16string WidenInline(std::string_view s) {
  std::u16string w;
  w.reserve(s.size());
  for (char c : s) w.push_back(static_cast<unsigned char>(c));
  return w;
}

// The samples as a bitmap: those of a DeviceN space of several colorants through its tint
// transform, which takes the /Decode inversion on its inputs (`tinted` says so); any other, and
// those the transform cannot colour, by the sample conversion.
void SamplesToDib(const TInlineImageDict& d, std::vector<uint8_t>& data, dib& out, TCMYKTORGB cmyktorgb,
                  bool& tinted) {
  tinted = d.components >= 2 && d.tint &&
           TintSamplesToDib(data.data(), static_cast<int64_t>(data.size()), d.components, d.bpc, d.width, d.height,
                            d.invert, d.tint, cmyktorgb ? cmyktorgb : CmykToRgbPlain, out);
  if (!tinted)
    InterPretPicData(data.data(), static_cast<int64_t>(data.size()), d.components, d.bpc, d.width, d.height, out,
                     d.indexed, false, cmyktorgb);
}

// Decodes the data left after the pre-filters by the image filter: JPEG from memory, Flate and
// LZW with their predictor, CCITT by /K, unfiltered samples when all of them are there; then an
// Indexed lookup table fills the colour table of a palette picture. False when no pixels came.
bool DecodeInlineImage(const TInlineImageDict& d, std::vector<uint8_t>& data, dib& out, TCMYKTORGB cmyktorgb,
                       bool& tinted) {
  tinted = false;
  const int64_t expected = InlineImageExpectedSize(d);
  if (expected < 1 || data.empty()) return false;
  bool invert = d.invert;
  switch (d.filterkind) {
    case 1: {
      // A line feed written before the JPEG marker is no part of the data.
      const size_t skip = data.size() >= 2 && data[0] == 10 && data[1] == 255 ? 1 : 0;
      out = OpenDib(std::span<const uint8_t>(data.data() + skip, data.size() - skip), kDibOpenJpeg);
      break;
    }
    case 2:
    case 4: {
      // The predictor's tag bytes come on top of the samples.
      const int64_t cap = d.predictor >= 10 ? expected + d.height : expected;
      ApplyFilterName(data, d.filters.back(), 1, std::min<int64_t>(limits::kMaxDecodedStreamBytes, cap));
      if (data.empty()) return false;
      if (d.predictor > 0) depredict(data, d.predictor, d.prebits, d.precolumns, d.precolors);
      SamplesToDib(d, data, out, cmyktorgb, tinted);
      break;
    }
    case 3:
      if (d.k == 0) {
        CcittG3Decode(data.data(), static_cast<int64_t>(data.size()), d.width, d.height, out, invert, d.byteAlign);
      } else if (d.k < 0) {
        out = CcittToDib(data.data(), static_cast<int64_t>(data.size()), d.width, d.height, invert, d.byteAlign);
      } else {
        newdib(out, d.width, d.height, 1);
        std::vector<uint8_t> rows;
        int32_t rowbytes = 0;
        FaxDecode(data.data(), static_cast<int64_t>(data.size()), d.width, d.height, !invert, rows, rowbytes);
        const int64_t bytes = std::min<int64_t>(static_cast<int64_t>(rows.size()), DibRowBytes(out) * d.height);
        if (out.poi && bytes > 0 && rowbytes == DibRowBytes(out)) std::copy_n(rows.data(), bytes, out.poi);
      }
      break;
    default:
      if (static_cast<int64_t>(data.size()) < expected) return false;
      SamplesToDib(d, data, out, cmyktorgb, tinted);
      break;
  }
  if (!out.poi) return false;

  // Lab samples: bytes L*, a*, b* scaled like a lookup table's entries.
  if (d.lab && DibBitCount(out) == 24) {
    const int32_t w = DibWidth(out), h = DibHeight(out);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* px = DibRow(out, y);
      for (int32_t x = 0; x < w; ++x, px += 3) {
        const uint8_t lab[3] = {px[2], px[1], px[0]};
        LabEntryToRgb(lab, d.mina, d.maxa, d.minb, d.maxb, px[2], px[1], px[0]);
      }
    }
  }

  // The lookup table: entries past hival or past the table keep their colour.
  const int32_t base = d.palettebase;
  if (DibBitCount(out) <= 8 && !d.palette.empty() && (base == 1 || base == 3 || base == 4 || base == 5)) {
    const int64_t count = DibColorCount(out);
    const int64_t entry = base == 5 ? 3 : base;  // a Lab entry is L*, a*, b*
    for (int64_t i = 0; i < count && i <= d.hival; ++i) {
      if ((i + 1) * entry > static_cast<int64_t>(d.palette.size())) break;
      const uint8_t* p = d.palette.data() + i * entry;
      uint8_t r = p[0], g = p[0], b = p[0];
      if (base == 3) r = p[0], g = p[1], b = p[2];
      if (base == 4) (cmyktorgb ? cmyktorgb : CmykToRgbPlain)(p[0], p[1], p[2], p[3], r, g, b);
      if (base == 5) LabEntryToRgb(p, d.mina, d.maxa, d.minb, d.maxb, r, g, b);
      SetDibColor(out, static_cast<int32_t>(i), r, g, b);
    }
  }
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
  // A named colour space lends its lookup table and says how many components the samples have.
  if (!d.colorspacename.empty() && options_.resources)
    if (const TTColor* space = options_.resources->ColorSpace(options_.resources->FindColorSpace(d.colorspacename)))
      ApplyNamedColorSpace(d, *space);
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
    if (options_.status) options_.status(TranslatedText(10) + WidenInline(failed) + u" " + TranslatedText(20));
    return;
  }
  if (d.filterkind == 5) {
    ApplyFilterName(data, d.filters.back());
    d.filterkind = 0;
  }
  if (data.empty()) return;

  auto bitmap = std::make_shared<dib>();
  bool tinted = false;
  const bool pixels = options_.decodeimage ? options_.decodeimage(d, data, *bitmap)
                                           : DecodeInlineImage(d, data, *bitmap, options_.cmyktorgb, tinted);
  if (!pixels) return;

  ttext* o = AddPictureObject(ctm_);
  if (!o) return;
  o->bildnr = -1;
  o->bilddi = std::move(bitmap);
  o->imask = d.imagemask;
  o->inverted = d.invert && d.filterkind != 3 && !tinted;
  o->streampos = bipos;
  o->streamend = std::max(where.next - 1, bipos);
}

}  // namespace vellumor
