// Picture decoding. The steps follow the record's last filter: DCT and JPEG 2000 through the
// pixel library, JBIG2 through the library converter with the own decoder as fallback, CCITT fax
// through the own decoders, Flate, LZW and uncompressed samples through the sample conversion.
// Every step reads memory blocks (no temporary files) and keeps at most the stream, one decoded
// block and the bitmap at once.
#include "images/PictureDecoding.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "core/Filters.h"
#include "core/Helpers.h"
#include "core/Limits.h"
#include "core/PdfFile.h"
#include "images/BilevelInflate.h"
#include "images/CcittFaxDecoder.h"
#include "images/ImageSamples.h"
#include "images/Jbig2Picture.h"
#include "images/PictureFilters.h"

namespace vellumor {

namespace {

using Bytes = std::vector<uint8_t>;

// a x b, held at the decoded-stream cap (the factors are never negative).
int64_t CappedProduct(int64_t a, int64_t b) {
  constexpr int64_t cap = limits::kMaxDecodedStreamBytes;
  if (a <= 0 || b <= 0) return 0;
  if (a > cap || b > cap / a) return cap;
  return a * b;
}

// The library opens JPEG data as stored CMYK only between these two calls.
class TJpegWantCmyk {
 public:
  TJpegWantCmyk() { SetJPEGWantCMYK(1); }
  ~TJpegWantCmyk() { SetJPEGWantCMYK(0); }
  TJpegWantCmyk(const TJpegWantCmyk&) = delete;
  TJpegWantCmyk& operator=(const TJpegWantCmyk&) = delete;
};

// An Indexed picture's JPEG 2000 data is read as indices: the PDF's palette, not the file's own,
// gives the colours.
class TJpeg2000WantIndices {
 public:
  explicit TJpeg2000WantIndices(bool want) : want_(want) {
    if (want_) SetJPEG2000WantIndices(1);
  }
  ~TJpeg2000WantIndices() {
    if (want_) SetJPEG2000WantIndices(0);
  }
  TJpeg2000WantIndices(const TJpeg2000WantIndices&) = delete;
  TJpeg2000WantIndices& operator=(const TJpeg2000WantIndices&) = delete;

 private:
  bool want_;
};

class TPictureDecoder {
 public:
  TPictureDecoder(TPdfFile& f, TBild& b, const TPictureContext& how) : f_(f), b_(b), how_(how) {}

  int32_t Run() {
    LoadPictureColorSpace(f_, b_, tint_, how_);
    f_.SeekFile(b_.pos2);
    if (f_.ReadToken() != "stream") return done_;
    const int32_t slen = std::clamp(b_.len, 0, std::max(0, f_.flen - f_.fpos));
    sbuf_.assign(f_.fi + f_.fpos, f_.fi + f_.fpos + slen);
    ApplyPreFilters();
    if (b_.isform) BuildFormContent();
    DispatchImage();
    Bytes().swap(sbuf_);
    if (b_.di.poi && DibBitCount(b_.di) <= 8) {
      if (b_.separationcolor && b_.FarbMODE == 1) ApplyTintToPalette(b_, tint_.get(), how_.cmyktorgb);
      if (!b_.rpal.empty()) ApplyLookupToPalette(b_, tint_.get(), how_.cmyktorgb);
      if (!b_.rpal.empty() && b_.decodeinvert) ReverseIndexes();
    }
    return done_;
  }

 private:
  // One filter name on the data; an unknown one adds the status line and stops the pass.
  bool ApplyNames(size_t from, size_t to) {
    std::vector<std::string> names(b_.filters.begin() + static_cast<std::ptrdiff_t>(from),
                                   b_.filters.begin() + static_cast<std::ptrdiff_t>(to));
    std::string unsupported;
    if (ApplyPictureFilters(sbuf_, names, names.size(), b_.earlychange, &unsupported)) return true;
    if (how_.unsupported) how_.unsupported(unsupported, 20);
    return false;
  }

  // Every name but the last, which belongs to the image decoder; all of them when the last is
  // no image filter. A RunLength picture is then handled as uncompressed samples.
  void ApplyPreFilters() {
    if (b_.filterssetted && !sbuf_.empty() && !b_.filters.empty()) {
      const size_t n = b_.filter == 0 ? b_.filters.size() : b_.filters.size() - 1;
      ApplyNames(0, n);
    }
    if (b_.filter == 5) {
      RunLengthdecode(sbuf_);
      b_.filter = 0;
    }
  }

  void BuildFormContent() {
    if (b_.filter != 0 && !b_.filters.empty()) ApplyNames(b_.filters.size() - 1, b_.filters.size());
    const std::string opening = FormContentOpening(b_);
    const std::string closing = FormContentClosing(b_);
    Bytes content;
    content.reserve(opening.size() + sbuf_.size() + closing.size());
    content.insert(content.end(), opening.begin(), opening.end());
    content.insert(content.end(), sbuf_.begin(), sbuf_.end());
    content.insert(content.end(), closing.begin(), closing.end());
    b_.formpoi = std::move(content);
    b_.formlen = static_cast<int32_t>(b_.formpoi.size());
    ++done_;
  }

  // An Indexed image with /Decode [N 0] takes index N - i for sample i: its palette is read
  // backwards, and no inversion is left for the painter.
  void ReverseIndexes() {
    const int32_t n = std::min<int32_t>(int32_t{1} << std::clamp(b_.bpp, 1, 8), static_cast<int32_t>(DibColorCount(b_.di)));
    for (int32_t i = 0, j = n - 1; i < j; ++i, --j) {
      const PALETTEENTRY a = b_.di.pal.rgb0[i], z = b_.di.pal.rgb0[j];
      SetDibColor(b_.di, i, z.peRed, z.peGreen, z.peBlue);
      SetDibColor(b_.di, j, a.peRed, a.peGreen, a.peBlue);
    }
    b_.invertccitt = false;
    b_.isnotfirstinterpet = true;
  }

  void DispatchImage() {
    if (!b_.isimage || b_.width <= 0 || b_.height <= 0 || b_.bpp <= 0 || b_.len <= 0) return;
    switch (b_.filter) {
      case 1: DecodeDCTPicture(); break;
      case 6: DecodeJPXPicture(); break;
      case 7: DecodeJBIG2Picture(); break;
      case 4: DecodeLZWPicture(); break;
      case 2: DecodeFlatePicture(); break;
      case 0: DecodeRawPicture(); break;
      case 3:
        if (b_.width > 1 && b_.height > 1) DecodeCCITTPicture();
        break;
      default: break;
    }
  }

  void DecodeDCTPicture() {
    {
      TJpegWantCmyk cmyk;
      b_.di = OpenDib(std::span<const uint8_t>(sbuf_), kDibOpenJpeg);
      // A stray byte after the end marker can keep the library from reading the picture.
      if (!b_.di.poi && !sbuf_.empty())
        b_.di = OpenDib(std::span<const uint8_t>(sbuf_.data(), sbuf_.size() - 1), kDibOpenJpeg);
    }
    JpegColorStep(b_, tint_.get(), how_.cmyktorgb);
    // The JPEG step ends every /Decode inversion; the palette's tint step must not hand one back.
    b_.invertccitt = false;
    if (b_.decodeinvert) b_.isnotfirstinterpet = true;
    if (b_.di.poi) ++done_;
  }

  void DecodeJPXPicture() {
    try {
      TJpeg2000WantIndices indices(!b_.rpal.empty());
      b_.di = OpenDib(std::span<const uint8_t>(sbuf_), kDibOpenJpeg2000);
    } catch (const std::exception&) {
    }
    Jpeg2000CmykStep(b_, how_.cmyktorgb);
    if (b_.labcolor) LabPixelStep(b_);
    if (b_.di.poi) ++done_;
  }

  void DecodeJBIG2Picture() {
    const Bytes* globals = b_.jbig2globalslensetted ? &b_.jbig2globalsbuf : nullptr;
    FreeDib(b_.di);
    Jbig2Picture p = DecodeJbig2Stream(sbuf_, globals, b_.width, b_.height, how_.ownjbig2first);
    b_.di = std::move(p.di);
    // The own decoder's bits are 1 for black; a stencil reads them the other way round.
    if (b_.di.poi && p.ownDecoder && b_.imagemask) b_.invertccitt = !b_.invertccitt;
    if (b_.di.poi) ++done_;
  }

  void DecodeCCITTPicture() {
    if (!b_.isalreadyreaded) {
      b_.invertccittreadnew = b_.invertccitt;
      b_.isalreadyreaded = true;
    } else {
      b_.invertccitt = b_.invertccittreadnew;
    }
    const uint8_t* data = sbuf_.data();
    const auto length = static_cast<int64_t>(sbuf_.size());
    const int32_t w = b_.width, h = b_.height;
    if (b_.CCITTkparam < 0) {
      if (b_.precolumns > w) {
        // Rows coded wider than the picture: decoded at their width, the left part kept.
        dib wide = CcittToDib(data, length, b_.precolumns, h, b_.invertccitt, b_.EncodedByteAlign);
        dib narrow;
        if (wide.poi) newdib(narrow, w, h, 1);
        if (narrow.poi) {
          const int64_t n = std::min(narrow.bytew, wide.bytew);
          for (int32_t y = 0; y < h; ++y) std::memcpy(DibRow(narrow, y), DibRow(wide, y), static_cast<size_t>(n));
          b_.di = narrow;
        } else {
          b_.di = wide;
        }
      } else {
        b_.di = CcittToDib(data, length, w, h, b_.invertccitt, b_.EncodedByteAlign);
      }
    } else if (b_.CCITTkparam > 0) {
      newdib(b_.di, w, h, 1);
      if (b_.di.poi) {
        Bytes rows;
        int32_t rowbytes = 0;
        FaxDecode(data, length, w, h, !b_.invertccitt, rows, rowbytes);
        // The decoder's rows are the bitmap's rows when their strides agree; copy no further
        // than either holds.
        if (rowbytes == b_.di.bytew) {
          const size_t n = std::min(rows.size(), static_cast<size_t>(b_.di.bytew) * static_cast<size_t>(h));
          std::memcpy(b_.di.poi, rows.data(), n);
        }
      }
    } else {
      CcittG3Decode(data, length, w, h, b_.di, b_.invertccitt, b_.EncodedByteAlign);
    }
    b_.invertccitt = false;
    if (b_.di.poi) ++done_;
  }

  // The inflated samples are never longer than the picture can use: the rows with their
  // predictor bytes, or the width x height x 3 bytes the sample conversion reads as RGB.
  int64_t SampleCap() const {
    const int64_t rgb = CappedProduct(CappedProduct(b_.width, b_.height), 3);
    return std::min<int64_t>(std::max(ExpectedSampleBytes(b_), rgb) + 1, limits::kMaxDecodedStreamBytes);
  }

  void Samples(Bytes& block) {
    if (b_.predictor > 0) depredict(block, b_.predictor, b_.prebits, b_.precolumns, b_.precolors);
    Convert(block.data(), static_cast<int64_t>(block.size()));
  }

  // A DeviceN picture of several colorants goes through its tint transform; anything else, and
  // a picture whose transform cannot colour it, through the sample conversion.
  void Convert(uint8_t* samples, int64_t length) {
    if (b_.separationcolor && b_.FarbMODE >= 2 &&
        TintSamplesToDib(samples, length, b_.FarbMODE, b_.bpp, b_.width, b_.height, b_.decodeinvert, tint_.get(),
                         how_.cmyktorgb, b_.di)) {
      // The /Decode inversion was used on the inputs; the painter must not apply it again.
      if (b_.decodeinvert && !b_.isnotfirstinterpet) {
        b_.invertccitt = !b_.invertccitt;
        b_.isnotfirstinterpet = true;
      }
      ++done_;
      return;
    }
    InterPretPicData(samples, length, b_.FarbMODE, b_.bpp, b_.width, b_.height, b_.di, b_.readcolorspace, false,
                     how_.cmyktorgb);
    if (b_.labcolor) LabPixelStep(b_);
    ++done_;
  }

  void DecodeFlatePicture() {
    try {
      const int64_t cap = SampleCap();
      if (b_.predictor <= 0 && b_.bpp == 1 && b_.FarbMODE == 1 && !b_.labcolor &&
          WorthInflatingBilevelDirectly(b_.width, b_.height)) {
        // The conversion of one-bit grey samples only copies rows: inflate into them.
        dib rows;
        if (InflateBilevelRows(sbuf_.data(), sbuf_.size(), b_.width, b_.height, rows)) {
          b_.di = std::move(rows);
          Bytes().swap(sbuf_);
          ++done_;
          return;
        }
      }
      if (b_.predictor <= 0) {
        // Samples without a predictor are read where they are: a large mask is inflated into
        // bytes that were not zero-filled first, and only the bytes inflated are read.
        TUninitBytes raw;
        if (InflateBuffer(sbuf_.data(), sbuf_.size(), static_cast<size_t>(cap), raw, cap)) {
          Bytes().swap(sbuf_);
          Convert(raw.data(), static_cast<int64_t>(raw.size()));
          return;
        }
      } else {
        Bytes block;
        if (InflateBuffer(sbuf_.data(), sbuf_.size(), static_cast<size_t>(cap), block, cap)) {
          Bytes().swap(sbuf_);
          Samples(block);
          return;
        }
      }
      Bytes block = sbuf_;
      InflateFallback(block, cap);
      Bytes().swap(sbuf_);
      Samples(block);
    } catch (const std::bad_alloc&) {
    } catch (const InflateInitError&) {
    }
  }

  void DecodeLZWPicture() {
    LZWDecode(sbuf_, b_.earlychange, SampleCap());
    Samples(sbuf_);
  }

  void DecodeRawPicture() { Convert(sbuf_.data(), static_cast<int64_t>(sbuf_.size())); }

  TPdfFile& f_;
  TBild& b_;
  const TPictureContext& how_;
  std::unique_ptr<TFunc> tint_;
  Bytes sbuf_;
  int32_t done_ = 0;
};

std::string Number(float v) { return CommaToPoint(FloatToPlainText(v)); }

}  // namespace

int64_t ExpectedSampleBytes(const TBild& b) {
  const int64_t comps = std::clamp(b.FarbMODE, 1, 32);
  const int64_t bits = std::clamp(b.bpp, 1, 32);
  if (b.width <= 0 || b.height <= 0) return 0;
  int64_t row = (CappedProduct(CappedProduct(b.width, bits), comps) + 7) / 8;
  if (b.predictor >= 10) ++row;
  return CappedProduct(row, b.height);
}

std::string FormContentOpening(const TBild& b) { return b.isgroupobject ? std::string() : FormFrameOpening(b); }

std::string FormFrameOpening(const TBild& b) {
  const TMatrixx& m = b.matrix;
  return "q " + Number(m.a) + " " + Number(m.b) + " " + Number(m.c) + " " + Number(m.d) + " " + Number(m.e) + " " +
         Number(m.f) + " cm\r" + Number(b.bbox[0]) + " " + Number(b.bbox[1]) + " " + Number(b.bbox[2] - b.bbox[0]) +
         " " + Number(b.bbox[3] - b.bbox[1]) + " re W* n\r";
}

std::string FormContentClosing(const TBild& b) { return b.isgroupobject ? std::string() : std::string("\rQ\r"); }

int32_t LoadOnePicture(TPdfFile& f, TBild& b, const TPictureContext& how) {
  return TPictureDecoder(f, b, how).Run();
}

}  // namespace vellumor
