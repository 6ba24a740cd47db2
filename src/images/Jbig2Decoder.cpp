// JBIG2Decode: reads a JBIG2 stream (ITU-T T.88) segment by segment and composes its pages.
//
// Every segment is decoded from its own bytes only: a decoder reading past them gets 1 bits
// (arithmetic data) or ends the segment (everything else), and a segment that cannot be decoded
// is left out while the ones after it still are. Regions wait in a list until their page ends
// and are then drawn in the order they came; a refinement region that refines the page itself
// has the regions before it drawn first. Intermediate regions wait, undrawn, for the refinement
// region that refers to them.
#include "images/Jbig2Decoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "core/Limits.h"
#include "images/Jbig2Regions.h"
#include "images/Jbig2Segments.h"

namespace vellumor {

namespace jbig2 {
namespace {

// Segment types (T.88 7.3).
enum : uint8_t {
  kSymbolDictionary = 0,
  kIntermediateText = 4,
  kImmediateText = 6,
  kImmediateLosslessText = 7,
  kPatternDictionary = 16,
  kIntermediateHalftone = 20,
  kImmediateHalftone = 22,
  kImmediateLosslessHalftone = 23,
  kIntermediateGeneric = 36,
  kImmediateGeneric = 38,
  kImmediateLosslessGeneric = 39,
  kIntermediateRefinement = 40,
  kImmediateRefinement = 42,
  kImmediateLosslessRefinement = 43,
  kPageInformation = 48,
  kEndOfPage = 49,
  kEndOfStripe = 50,
  kTables = 53,
};

ComposeOp RegionOp(int value) {
  // Values 5 to 7 are not defined by T.88; they draw as OR, the page's default.
  return value <= 4 ? static_cast<ComposeOp>(value) : ComposeOp::Or;
}

class Decoder {
 public:
  Decoder(int32_t wanted, int64_t streamBytes, int64_t liveCap) : ledger_(liveCap), wanted_(wanted) {
    ledger_.Allow(limits::kJbig2BaseWork + limits::kJbig2WorkPerDataByte * streamBytes);
  }

  void Run(std::span<const uint8_t> data, bool mayHaveHeader) {
    ForEachSegment(data, mayHaveHeader, [this](const SegmentHeader& h, std::span<const uint8_t> d) {
      try {
        Segment(h, d);
      } catch (const SegmentError&) {
        // Damaged or unsupported: the segment is left out.
      }
    });
  }

  // A page never ended is composed at the end.
  void Finish() {
    if (pagesCompleted_ == 0) EndOfPage();
  }

  int32_t pagesCompleted() const { return pagesCompleted_; }
  bool haveResult() const { return haveResult_; }
  Bitmap TakeResult() {
    result_.DetachLedger();
    return std::move(result_);
  }

 private:
  void Segment(const SegmentHeader& h, std::span<const uint8_t> d) {
    ByteReader in(d);
    switch (h.type) {
      case kSymbolDictionary: {
        const std::vector<Symbol> inputs = Gather(symbolDicts_, h.refs);
        const std::vector<const HuffTable*> tables = UserTables(h.refs);
        std::vector<Symbol> exported = DecodeSymbolDictionary(in, inputs, tables, cx_, ledger_);
        symbolDicts_.emplace(h.number, std::move(exported));
        break;
      }
      case kIntermediateText:
      case kImmediateText:
      case kImmediateLosslessText: {
        const RegionInfo info = ReadRegionInfo(in);
        const std::vector<Symbol> symbols = Gather(symbolDicts_, h.refs);
        const std::vector<const HuffTable*> tables = UserTables(h.refs);
        StoreRegion(h, info, DecodeTextRegionSegment(in, info, symbols, tables, cx_, ledger_));
        break;
      }
      case kPatternDictionary: PatternDictionary(h, in); break;
      case kIntermediateHalftone:
      case kImmediateHalftone:
      case kImmediateLosslessHalftone: HalftoneRegion(h, in); break;
      case kIntermediateGeneric:
      case kImmediateGeneric:
      case kImmediateLosslessGeneric: GenericRegion(h, in); break;
      case kIntermediateRefinement:
      case kImmediateRefinement:
      case kImmediateLosslessRefinement: RefinementRegion(h, in); break;
      case kPageInformation: {
        pageWidth_ = in.U32();
        pageHeight_ = in.U32();
        const int64_t pixels = std::min(std::min<int64_t>(pageWidth_, INT32_MAX) * std::min<int64_t>(pageHeight_, INT32_MAX),
                                        limits::kMaxJbig2WorkBytes);
        ledger_.Allow(limits::kJbig2WorkPerPagePixel * pixels);
        in.U32();  // resolutions
        in.U32();
        defaultPixel_ = (in.U8() >> 2) & 1;
        stripeEnd_ = 0;
        break;
      }
      case kEndOfPage: EndOfPage(); break;
      case kEndOfStripe: stripeEnd_ = std::max<int64_t>(stripeEnd_, int64_t{in.U32()} + 1); break;
      case kTables: {
        HuffTable t = ReadTableSegment(d);
        // A table takes some 100 times the bits of its lines: the live cap bounds many of them.
        constexpr int64_t kLineBytes = sizeof(HuffLine) + sizeof(uint64_t) + sizeof(uint32_t);
        ledger_.Hold(static_cast<int64_t>(t.size()) * kLineBytes);
        tables_.insert_or_assign(h.number, std::move(t));
        break;
      }
      default: break;  // profiles, extensions, end of file
    }
  }

  // The bitmaps of the dictionaries that refs names, in the order of refs.
  static std::vector<Symbol> Gather(const std::unordered_map<uint32_t, std::vector<Symbol>>& dicts,
                                    const std::vector<uint32_t>& refs) {
    std::vector<Symbol> out;
    for (uint32_t r : refs) {
      const auto it = dicts.find(r);
      if (it == dicts.end()) continue;
      if (it->second.size() > static_cast<size_t>(limits::kMaxJbig2Symbols) - out.size())
        throw SegmentError("JBIG2 segment refers to too many symbols");
      out.insert(out.end(), it->second.begin(), it->second.end());
    }
    return out;
  }

  // The table segments among refs, in the order of refs.
  std::vector<const HuffTable*> UserTables(const std::vector<uint32_t>& refs) const {
    std::vector<const HuffTable*> out;
    for (uint32_t r : refs)
      if (const auto it = tables_.find(r); it != tables_.end()) out.push_back(&it->second);
    return out;
  }

  // An immediate region waits for its page; an intermediate one (T.88 7.3: types ending in 00)
  // for the refinement region that refers to it.
  void StoreRegion(const SegmentHeader& h, const RegionInfo& info, Bitmap bitmap) {
    Region r{std::move(bitmap), info.x, info.y, RegionOp(info.flags & 7)};
    if ((h.type & 3) == 0) intermediates_.insert_or_assign(h.number, std::move(r));
    else regions_.push_back(std::move(r));
  }

  // T.88 6.3, 7.4.7. The reference is the intermediate region the segment refers to, else the
  // page as drawn so far under the region; both lie at the region's own place (GRREFERENCEDX
  // and GRREFERENCEDY 0).
  void RefinementRegion(const SegmentHeader& h, ByteReader& in) {
    const RegionInfo info = ReadRegionInfo(in);
    const uint8_t f = in.U8();
    RefinementParams rp;
    rp.tmpl = f & 1;
    rp.tpgron = (f >> 1) & 1;
    if (rp.tmpl == 0)
      for (int i = 0; i < 2; ++i) {
        rp.atx[i] = in.S8();
        rp.aty[i] = in.S8();
      }
    rp.width = info.width;
    rp.height = info.height;
    Bitmap reference;
    if (!h.refs.empty()) {
      const auto it = std::find_if(h.refs.begin(), h.refs.end(), [&](uint32_t r) { return intermediates_.count(r) > 0; });
      if (it == h.refs.end()) throw SegmentError("JBIG2 refinement of a region that is not there");
      // An intermediate region is refined once; its bitmap goes with this segment.
      auto node = intermediates_.extract(*it);
      reference = std::move(node.mapped().bitmap);
    } else {
      reference = PageSoFar(info.y + info.height).Cut(info.x, info.y, info.width, info.height, &ledger_);
    }
    rp.reference = &reference;
    std::fill(cx_.gr.begin(), cx_.gr.end(), uint8_t{0});
    MqDecoder mq;
    mq.MqInitDecoder(in.Rest());
    Bitmap refined = ReadRefinementRegion(mq, cx_.gr.data(), rp, &ledger_);
    reference = Bitmap();
    StoreRegion(h, info, std::move(refined));
  }

  // The regions drawn so far, composed into one page region that takes their place (at least
  // minHeight rows high on a page of unknown height).
  const Bitmap& PageSoFar(int64_t minHeight) {
    Bitmap page = ComposePage(minHeight);
    regions_.clear();
    regions_.push_back({std::move(page), 0, 0, ComposeOp::Replace});
    return regions_.back().bitmap;
  }

  // T.88 7.4.6.
  void GenericRegion(const SegmentHeader& h, ByteReader& in) {
    const bool unknownLength = h.dataLength == kJbig2UnknownLength;
    RegionInfo info = ReadRegionInfo(in);
    const uint8_t f = in.U8();
    GenericParams gp;
    gp.mmr = f & 1;
    gp.tmpl = (f >> 1) & 3;
    gp.tpgdon = (f >> 3) & 1;
    if (f & 0x10) throw SegmentError("JBIG2 extended templates are not decoded");
    if (!gp.mmr)
      for (int i = 0; i < (gp.tmpl == 0 ? 4 : 1); ++i) {
        gp.atx[i] = in.S8();
        gp.aty[i] = in.S8();
      }
    std::span<const uint8_t> coded = in.Rest();
    if (unknownLength) {
      // The segment ends after the end marker and the row count, which gives the height.
      const size_t n = coded.size();
      const uint8_t mark = gp.mmr ? 0x00 : 0xFF, mark2 = gp.mmr ? 0x00 : 0xAC;
      if (n < 6 || coded[n - 6] != mark || coded[n - 5] != mark2)
        throw SegmentError("JBIG2 generic region without its end marker and row count");
      info.height = ByteReader(coded.last(4)).U32();
      coded = coded.first(coded.size() - 4);
    }
    gp.width = info.width;
    gp.height = info.height;
    Bitmap bm;
    if (gp.mmr) {
      int64_t used = 0;
      bm = DecodeMmrRegion(coded, gp.width, gp.height, false, &ledger_, used);
    } else {
      MqDecoder mq;
      mq.MqInitDecoder(coded);
      std::fill(cx_.gb.begin(), cx_.gb.end(), uint8_t{0});
      bm = ReadGenericRegion(mq, cx_.gb.data(), gp, &ledger_);
    }
    StoreRegion(h, info, std::move(bm));
  }

  // T.88 6.7, 7.4.4.
  void PatternDictionary(const SegmentHeader& h, ByteReader& in) {
    const uint8_t f = in.U8();
    const int64_t hdpw = in.U8(), hdph = in.U8();
    const int64_t count = int64_t{in.U32()} + 1;
    if (hdpw == 0 || hdph == 0) throw SegmentError("JBIG2 empty patterns");
    if (count > limits::kMaxJbig2Symbols) throw SegmentError("JBIG2 too many patterns");
    GenericParams gp;
    gp.mmr = f & 1;
    gp.tmpl = (f >> 1) & 3;
    gp.width = count * hdpw;
    gp.height = hdph;
    const int32_t at[8] = {static_cast<int32_t>(-hdpw), 0, -3, -1, 2, -2, -2, -2};
    for (int i = 0; i < 4; ++i) {
      gp.atx[i] = at[2 * i];
      gp.aty[i] = at[2 * i + 1];
    }
    Bitmap collective;
    if (gp.mmr) {
      int64_t used = 0;
      collective = DecodeMmrRegion(in.Rest(), gp.width, gp.height, false, &ledger_, used);
    } else {
      MqDecoder mq;
      mq.MqInitDecoder(in.Rest());
      std::fill(cx_.gb.begin(), cx_.gb.end(), uint8_t{0});
      collective = ReadGenericRegion(mq, cx_.gb.data(), gp, &ledger_);
    }
    std::vector<Symbol> patterns;
    patterns.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
      patterns.push_back(std::make_shared<const Bitmap>(collective.Cut(i * hdpw, 0, hdpw, hdph, &ledger_)));
    patternDicts_.emplace(h.number, std::move(patterns));
  }

  // T.88 6.6, 7.4.5.
  void HalftoneRegion(const SegmentHeader& h, ByteReader& in) {
    const RegionInfo info = ReadRegionInfo(in);
    const uint8_t f = in.U8();
    const bool mmr = f & 1, enableSkip = (f >> 3) & 1, defpixel = (f >> 7) & 1;
    const int tmpl = (f >> 1) & 3;
    const ComposeOp op = RegionOp((f >> 4) & 7);
    const int64_t hgw = in.U32(), hgh = in.U32();
    const int64_t hgx = in.S32(), hgy = in.S32();
    const int64_t hrx = in.S16(), hry = in.S16();
    const std::vector<Symbol> patterns = Gather(patternDicts_, h.refs);
    if (patterns.empty()) throw SegmentError("JBIG2 halftone region without patterns");
    const int64_t numPats = static_cast<int64_t>(patterns.size());
    const int bpp = CeilLog2(patterns.size());
    const int64_t hpw = patterns[0]->width(), hph = patterns[0]->height();
    Bitmap region(info.width, info.height, &ledger_, defpixel);

    // Grid cell (mg, ng) lies at ((HGX + mg HRY + ng HRX) >> 8, (HGY + mg HRX - ng HRY) >> 8);
    // 64 bits hold every such sum.
    auto cellX = [&](int64_t mg, int64_t ng) { return (hgx + mg * hry + ng * hrx) >> 8; };
    auto cellY = [&](int64_t mg, int64_t ng) { return (hgy + mg * hrx - ng * hry) >> 8; };

    GenericParams gp;
    gp.width = hgw;
    gp.height = hgh;
    gp.tmpl = tmpl;
    const int32_t at[8] = {tmpl <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
    for (int i = 0; i < 4; ++i) {
      gp.atx[i] = at[2 * i];
      gp.aty[i] = at[2 * i + 1];
    }
    Bitmap skip;
    if (enableSkip && !mmr) {
      // T.88 6.6.5.1: cells whose pattern would lie wholly outside the region are not coded.
      skip = Bitmap(hgw, hgh, &ledger_);
      ledger_.Work(hgw * hgh);
      for (int64_t mg = 0; mg < hgh; ++mg)
        for (int64_t ng = 0; ng < hgw; ++ng) {
          const int64_t x = cellX(mg, ng), y = cellY(mg, ng);
          if (x + hpw <= 0 || x >= info.width || y + hph <= 0 || y >= info.height) skip.SetPixel(ng, mg, 1);
        }
      gp.skip = &skip;
    }

    // The gray-scale image (T.88 C.5): bit planes, most significant first, then Gray-decoded.
    std::vector<Bitmap> planes(static_cast<size_t>(bpp));
    const std::span<const uint8_t> coded = in.Rest();
    MqDecoder mq;
    if (!mmr) {
      mq.MqInitDecoder(coded);
      std::fill(cx_.gb.begin(), cx_.gb.end(), uint8_t{0});
    }
    size_t offset = 0;
    for (int j = bpp - 1; j >= 0; --j) {
      if (mmr) {
        int64_t used = 0;
        planes[static_cast<size_t>(j)] =
            DecodeMmrRegion(coded.subspan(std::min(offset, coded.size())), hgw, hgh, false, &ledger_, used);
        offset += static_cast<size_t>(std::max<int64_t>(used, 0));
      } else {
        planes[static_cast<size_t>(j)] = ReadGenericRegion(mq, cx_.gb.data(), gp, &ledger_);
      }
    }
    for (int j = bpp - 2; j >= 0; --j) {
      Bitmap& lo = planes[static_cast<size_t>(j)];
      const Bitmap& hi = planes[static_cast<size_t>(j) + 1];
      for (int32_t y = 0; y < lo.height(); ++y)
        for (int32_t x = 0; x < lo.stride(); ++x) lo.Row(y)[x] = static_cast<uint8_t>(lo.Row(y)[x] ^ hi.Row(y)[x]);
    }

    for (int64_t mg = 0; mg < hgh; ++mg)
      for (int64_t ng = 0; ng < hgw; ++ng) {
        int64_t gray = 0;
        for (int j = 0; j < bpp; ++j) gray |= int64_t{planes[static_cast<size_t>(j)].GetPixel(ng, mg)} << j;
        if (gray < numPats) region.Compose(*patterns[static_cast<size_t>(gray)], cellX(mg, ng), cellY(mg, ng), op);
        else ledger_.Work(limits::kJbig2MinDrawCost);
      }
    StoreRegion(h, info, std::move(region));
  }

  void EndOfPage() {
    ++pagesCompleted_;
    if (pagesCompleted_ == wanted_) {
      try {
        result_ = ComposePage();
        haveResult_ = true;
      } catch (const SegmentError&) {
        // A page too large for a bitmap: no picture.
      }
    }
    regions_.clear();
    intermediates_.clear();
  }

  Bitmap ComposePage(int64_t minHeight = 0) {
    int64_t height = pageHeight_;
    if (height == kJbig2UnknownLength) {
      // A striped page of unknown height ends with its last stripe, or its lowest region.
      height = std::max(stripeEnd_, minHeight);
      for (const Region& r : regions_) height = std::max(height, r.y + r.bitmap.height());
    }
    // A first region covering the page exactly becomes the page, saving a page-sized copy.
    size_t first = 0;
    Bitmap page;
    if (!regions_.empty()) {
      Region& r = regions_[0];
      const bool covers = r.x == 0 && r.y == 0 && r.bitmap.width() == pageWidth_ && r.bitmap.height() == height;
      const bool takes = r.op == ComposeOp::Replace ||
                         (!defaultPixel_ && (r.op == ComposeOp::Or || r.op == ComposeOp::Xor)) ||
                         (defaultPixel_ && (r.op == ComposeOp::And || r.op == ComposeOp::Xnor));
      if (covers && takes) {
        page = std::move(r.bitmap);
        first = 1;
      }
    }
    if (first == 0) page = Bitmap(pageWidth_, height, &ledger_, defaultPixel_);
    for (size_t i = first; i < regions_.size(); ++i) page.Compose(regions_[i].bitmap, regions_[i].x, regions_[i].y, regions_[i].op);
    return page;
  }

  struct Region {
    Bitmap bitmap;
    int64_t x = 0, y = 0;
    ComposeOp op = ComposeOp::Or;
  };

  Ledger ledger_;  // first: every bitmap below reports to it until it goes
  ArithContexts cx_;
  std::unordered_map<uint32_t, std::vector<Symbol>> symbolDicts_, patternDicts_;
  std::unordered_map<uint32_t, HuffTable> tables_;
  std::vector<Region> regions_;
  std::unordered_map<uint32_t, Region> intermediates_;
  int64_t pageWidth_ = 0, pageHeight_ = 0, stripeEnd_ = 0;
  bool defaultPixel_ = false;
  int32_t wanted_;
  int32_t pagesCompleted_ = 0;
  Bitmap result_;
  bool haveResult_ = false;
};

}  // namespace
}  // namespace jbig2

bool JBIG2Decode(std::span<const uint8_t> data, std::span<const uint8_t> globals, int32_t page,
                 int32_t& pagescompleted, jbig2::Bitmap& result, int64_t pageBytes) {
  pagescompleted = 0;
  result = jbig2::Bitmap();
  try {
    const int64_t streamBytes = static_cast<int64_t>(std::min<size_t>(data.size() + globals.size(), INT32_MAX));
    jbig2::Decoder d(page, streamBytes,
                     pageBytes > 0 ? limits::Jbig2MemoryBudget(std::min(pageBytes, limits::kMaxJbig2LiveBytes), streamBytes)
                                   : limits::kMaxJbig2LiveBytes);
    d.Run(globals, false);
    d.Run(data, true);
    d.Finish();
    pagescompleted = d.pagesCompleted();
    if (!d.haveResult()) return false;
    result = d.TakeResult();
    return !result.empty();
  } catch (const jbig2::LimitError&) {
  } catch (const std::bad_alloc&) {
  }
  result = jbig2::Bitmap();
  return false;
}

dib JBIG2Decode(std::span<const uint8_t> data, std::span<const uint8_t> globals, int32_t page,
                int32_t& pagescompleted, int64_t pageBytes) {
  dib d;
  jbig2::Bitmap bm;
  if (!JBIG2Decode(data, globals, page, pagescompleted, bm, pageBytes)) return d;
  newdib(d, bm.width(), bm.height(), 1);
  if (!d.poi) return d;
  // Both keep rows of ((width + 31) / 32) x 4 bytes; the picture's rows run bottom up.
  for (int32_t y = 0; y < bm.height(); ++y)
    std::memcpy(DibRow(d, bm.height() - 1 - y), bm.Row(y), static_cast<size_t>(bm.stride()));
  return d;
}

}  // namespace vellumor
