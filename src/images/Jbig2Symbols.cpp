// Symbol dictionaries (ITU-T T.88 6.5, 7.4.2) and text regions (6.4, 7.4.3), arithmetic or
// Huffman coded, with refinement and aggregation. A symbol dictionary decodes its refined and
// aggregated symbols with the text region procedure, so both live here.
#include <algorithm>

#include "core/Limits.h"
#include "images/Jbig2Regions.h"
#include "images/Jbig2Segments.h"

namespace vellumor::jbig2 {

namespace {

// Positions beyond any bitmap: sums of decoded deltas stay inside this range, so they cannot
// overflow however many instances a region has.
constexpr int64_t kFar = int64_t{1} << 40;
// Applied after each step of a running position, not once at the end, so that a step starts from a
// value already within the range.
int64_t Clamp(int64_t v) { return std::clamp(v, -kFar, kFar); }

// Unwraps a decoded integer where a number must stand. The two places where the out-of-band value
// is a valid signal, the end of a strip and the end of a height class, test the optional
// themselves.
int64_t Need(std::optional<int64_t> v) {
  if (!v) throw SegmentError("JBIG2 out-of-band value where a number belongs");
  return *v;
}

// REFCORNER values (T.88 7.4.3.1.1).
enum : int { kBottomLeft = 0, kTopLeft = 1, kBottomRight = 2, kTopRight = 3 };

// The parameters of T.88 Table 9 (text region decoding).
struct TextParams {
  bool huff = false, refine = false;
  int64_t width = 0, height = 0;
  int64_t numInstances = 0;
  // Base 2 logarithm of the strip height: 0 to 3 gives strips of 1, 2, 4 or 8 rows (columns when
  // transposed).
  int logStrips = 0;
  int refcorner = kTopLeft;
  bool transposed = false;
  ComposeOp combop = ComposeOp::Or;
  bool defpixel = false;
  int dsoffset = 0;
  int rtemplate = 0;
  // Two x, y pairs in the order they are stored: rat[0], rat[1] for the first AT pixel and rat[2],
  // rat[3] for the second.
  int32_t rat[4] = {-1, -1, -1, -1};
  // Set only for Huffman coding, and the rd and rsize tables only with refinement as well;
  // arithmetic decoding leaves them null and works from the contexts.
  const HuffTable *fs = nullptr, *ds = nullptr, *dt = nullptr, *rdw = nullptr, *rdh = nullptr, *rdx = nullptr,
                  *rdy = nullptr, *rsize = nullptr;
  const HuffTable* symTable = nullptr;  // Huffman symbol IDs; without it, symCodeLen-bit numbers
  int symCodeLen = 0;
};

// A refinement coded inside Huffman data (T.88 6.4.11.1, 6.5.8.2.2): its size has been read and
// the reader aligned; the arithmetic data of that many bytes follows, decoded afresh.
Bitmap RefineFromHuffmanData(HuffReader& hr, int64_t size, uint8_t* gr, const RefinementParams& rp, Ledger& ledger) {
  if (size < 0) throw SegmentError("JBIG2 negative refinement size");
  // The position is capped at the end of the data because subspan needs an offset within the span;
  // past the end, rest is empty.
  const std::span<const uint8_t> rest = hr.data().subspan(std::min(hr.BytePosition(), hr.data().size()));
  MqDecoder sub;
  // The decoder sees no more than the declared size, so it cannot read into the Huffman codes that
  // follow, nor past the end when the size exceeds what is left. Only the decoder starts afresh:
  // the statistics in gr are the caller's and carry on from one refinement to the next.
  sub.MqInitDecoder(rest.first(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(rest.size())))));
  Bitmap out = ReadRefinementRegion(sub, gr, rp, &ledger);
  // Moves by the declared size, not by what the decoder consumed, since the next Huffman code
  // starts right behind the declared bytes.
  hr.SkipBytes(static_cast<size_t>(size));
  return out;
}

// T.88 6.4.5: decodes the symbol instances of a text region. Arithmetic decoding (mq set) ends
// early, keeping what it drew, when its data has run out.
Bitmap DecodeTextRegion(const TextParams& p, const SymbolSource& syms, MqDecoder* mq, HuffReader* hr,
                        ArithContexts& cx, Ledger& ledger) {
  Bitmap region(p.width, p.height, &ledger, p.defpixel);
  const int64_t strips = int64_t{1} << p.logStrips;
  // One reader for both codings: t is used only with Huffman and ic only with arithmetic coding,
  // so the argument for the other coding may be null or idle.
  auto integer = [&](const HuffTable* t, IntContexts& ic) { return p.huff ? t->HuffDecode(*hr) : DecodeInteger(*mq, ic); };
  auto ranOut = [&] { return !p.huff && mq->Exhausted(); };

  // The first value is negated and the strip deltas are added to it. With strips of 4, a first
  // value of 2 gives -8, and a first delta of 3 then puts the strip at -8 + 12 = 4.
  int64_t stript = Clamp(-Need(integer(p.dt, cx.iadt)) * strips);
  int64_t firsts = 0;
  int64_t instances = 0;
  while (instances < p.numInstances && !ranOut()) {
    stript = Clamp(stript + Need(integer(p.dt, cx.iadt)) * strips);
    // firsts accumulates over the strips: a strip's first S position is coded relative to the
    // first position of the strip before, not to where that strip ended.
    firsts = Clamp(firsts + Need(integer(p.fs, cx.iafs)));
    int64_t curs = firsts;
    for (;;) {
      int64_t curt = 0;
      // Offset of the instance inside its strip. Strips of height 1 have no such value in the
      // data, so reading one would put the decoder out of step.
      if (strips > 1) curt = p.huff ? hr->HuffReadBits(p.logStrips) : Need(DecodeInteger(*mq, cx.iait));
      const int64_t t = Clamp(stript + curt);
      uint64_t id;
      if (!p.huff) id = DecodeIAID(*mq, cx.iaid.data(), cx.iaidLen);
      else if (p.symTable) id = static_cast<uint64_t>(std::max<int64_t>(0, Need(p.symTable->HuffDecode(*hr))));
      else id = hr->HuffReadBits(p.symCodeLen);
      int64_t ri = 0;
      if (p.refine) ri = p.huff ? hr->HuffReadBit() : Need(DecodeInteger(*mq, cx.iari));

      const Bitmap* ib = syms.At(id);  // naming nothing draws nothing
      Bitmap refined;
      if (ri != 0) {
        // The four deltas are read in the order width, height, x, y, which is their order in the
        // data; regrouping these declarations would change what each one receives.
        const int64_t rdw = Need(integer(p.rdw, cx.iardw)), rdh = Need(integer(p.rdh, cx.iardh));
        const int64_t rdx = Need(integer(p.rdx, cx.iardx)), rdy = Need(integer(p.rdy, cx.iardy));
        RefinementParams rp;
        rp.reference = ib;  // naming nothing refines a blank reference
        rp.width = (ib ? ib->width() : 0) + rdw;
        rp.height = (ib ? ib->height() : 0) + rdh;
        if (rp.width < 0 || rp.height < 0) throw SegmentError("JBIG2 refinement of negative size");
        rp.tmpl = p.rtemplate;
        // The shift rounds down for negative values too: -3 >> 1 is -2, where -3 / 2 would give -1
        // and move the reference by a pixel.
        rp.dx = (rdw >> 1) + rdx;  // floor(RDW / 2)
        rp.dy = (rdh >> 1) + rdy;
        rp.atx[0] = p.rat[0];
        rp.aty[0] = p.rat[1];
        rp.atx[1] = p.rat[2];
        rp.aty[1] = p.rat[3];
        if (p.huff) {
          const int64_t size = Need(p.rsize->HuffDecode(*hr));
          hr->HuffByteAlign();
          refined = RefineFromHuffmanData(*hr, size, cx.gr.data(), rp, ledger);
        } else {
          refined = ReadRefinementRegion(*mq, cx.gr.data(), rp, &ledger);
        }
        // From here on the refined bitmap stands in for the named one, so its size, not the
        // original's, sets the placement and the advance.
        ib = &refined;
      }

      const int64_t wi = ib ? ib->width() : 0, hi = ib ? ib->height() : 0;
      const bool right = p.refcorner == kTopRight || p.refcorner == kBottomRight;
      const bool bottom = p.refcorner == kBottomLeft || p.refcorner == kBottomRight;
      // The advance by the symbol's extent comes before drawing when the reference corner lies at
      // the far end along S, and after drawing otherwise. With curs 20 and a width of 10, a right
      // corner gives curs 29 and x = 29 - 10 + 1 = 20; a left corner draws at 20 and then moves to
      // 29. Both end at the same place.
      if (!p.transposed && right) curs = Clamp(curs + wi - 1);
      else if (p.transposed && bottom) curs = Clamp(curs + hi - 1);
      const int64_t s = curs;
      int64_t x, y;
      if (!p.transposed) {
        x = right ? s - wi + 1 : s;
        y = bottom ? t - hi + 1 : t;
      } else {
        // Transposed, S runs down the page and T across it, so the two coordinates swap roles
        // while the corner corrections stay tied to width and height.
        x = right ? t - wi + 1 : t;
        y = bottom ? s - hi + 1 : s;
      }
      // An instance that draws nothing still counts as work, so a huge instance count naming
      // missing symbols is not free of charge.
      if (ib) region.Compose(*ib, x, y, p.combop);
      else ledger.Work(limits::kJbig2MinDrawCost);
      if (!p.transposed && !right) curs = Clamp(curs + wi - 1);
      else if (p.transposed && !bottom) curs = Clamp(curs + hi - 1);
      ++instances;

      // Read even after the last instance, because the strip's closing out-of-band value belongs
      // to the data. Within a symbol dictionary the next symbol is read from the same decoder,
      // right behind it.
      const std::optional<int64_t> ids = integer(p.ds, cx.iads);
      if (!ids) break;  // end of the strip
      if (instances >= p.numInstances || ranOut()) return region;
      curs = Clamp(curs + *ids + p.dsoffset);
    }
  }
  return region;
}

// T.88 7.4.3.1.7: the symbol ID Huffman table of a text region.
HuffTable ReadSymbolIdTable(HuffReader& hr, uint64_t numSyms) {
  // Checked before the table is reserved, so that the symbol count cannot ask for an unbounded
  // allocation.
  if (numSyms > static_cast<uint64_t>(limits::kMaxJbig2SymbolCodeLines))
    throw SegmentError("JBIG2 symbol ID table too long");
  // The symbol code lengths are themselves Huffman coded. First come 35 prefix lengths of 4 bits
  // each for the run codes 0 to 34; a decoded run code below 32 is a length, and 32 to 34 are
  // repeats.
  HuffLine runLines[35];
  for (int i = 0; i < 35; ++i) runLines[i] = {static_cast<int32_t>(hr.HuffReadBits(4)), 0, i};
  const HuffTable runTable = HuffTable::BuildHuffTable(runLines, false);
  std::vector<HuffLine> lines;
  lines.reserve(static_cast<size_t>(numSyms));
  int32_t prev = -1;
  while (lines.size() < numSyms) {
    const int64_t rc = Need(runTable.HuffDecode(hr));
    int64_t count = 1;
    int32_t len = static_cast<int32_t>(rc);
    // Code 32 repeats the previous length 3 to 6 times, 33 gives 3 to 10 zero lengths and 34 gives
    // 11 to 138. Lengths 5, then 32 with extra bits 1, make five symbols of length 5.
    if (rc == 32) {
      if (prev < 0) throw SegmentError("JBIG2 symbol ID table repeats before any length");
      count = 3 + hr.HuffReadBits(2);
      len = prev;
    } else if (rc == 33) {
      count = 3 + hr.HuffReadBits(3);
      len = 0;
    } else if (rc == 34) {
      count = 11 + hr.HuffReadBits(7);
      len = 0;
    }
    if (count > static_cast<int64_t>(numSyms - lines.size())) throw SegmentError("JBIG2 symbol ID lengths overrun");
    for (int64_t k = 0; k < count; ++k) lines.push_back({len, 0, static_cast<int32_t>(lines.size())});
    // Zero runs set prev too, so a code 32 after 33 or 34 repeats the zero length.
    prev = len;
  }
  // The instance data starts on the next byte boundary, and the caller goes on reading with the
  // same reader.
  hr.HuffByteAlign();
  return HuffTable::BuildHuffTable(lines, false);
}

// The tables of a segment's table selections: a standard table, or the next of the table
// segments it refers to (T.88 7.4.2.1.6, 7.4.3.1.6), taken in the order of the selections.
class TableChoice {
 public:
  explicit TableChoice(std::span<const HuffTable* const> user) : user_(user) {}
  // tables[value] names a standard table; 0 there marks a value the standard leaves unused and
  // the value past the list's end names a user table.
  const HuffTable* Select(int value, std::initializer_list<int> tables) {
    // With {6, 7, 0}, value 0 gives table 6, 1 gives table 7, 2 throws and 3 takes a user table.
    // With {1}, value 0 gives table 1 and value 1 takes a user table.
    if (value == static_cast<int>(tables.size())) {
      if (next_ >= user_.size()) throw SegmentError("JBIG2 Huffman table selection names a missing table");
      return user_[next_++];
    }
    if (value < 0 || value > static_cast<int>(tables.size()) || tables.begin()[value] == 0)
      throw SegmentError("JBIG2 Huffman table selection not defined");
    return &StandardHuffTable(tables.begin()[value]);
  }

 private:
  std::span<const HuffTable* const> user_;
  // Moves on with each user table taken, so calls to Select must keep the order of the selection
  // fields.
  size_t next_ = 0;
};

}  // namespace

Bitmap DecodeTextRegionSegment(ByteReader& in, const RegionInfo& info, std::span<const Symbol> symbols,
                               std::span<const HuffTable* const> userTables, ArithContexts& cx, Ledger& ledger) {
  // The fields are consumed in stream order: flags, Huffman selections, refinement AT pixels,
  // instance count, then the coded data. The optional ones are read only when the flags call for
  // them.
  const uint16_t f = in.U16();
  TextParams p;
  p.huff = f & 1;
  p.refine = (f >> 1) & 1;
  p.logStrips = (f >> 2) & 3;
  p.refcorner = (f >> 4) & 3;
  p.transposed = (f >> 6) & 1;
  p.combop = static_cast<ComposeOp>((f >> 7) & 3);
  p.defpixel = (f >> 9) & 1;
  p.dsoffset = (f >> 10) & 31;
  // Sign-extends the 5-bit field: 15 stays 15, 16 becomes -16 and 31 becomes -1.
  if (p.dsoffset >= 16) p.dsoffset -= 32;
  p.rtemplate = (f >> 15) & 1;
  if (p.huff) {
    // Table selections: 3 (1 for the size table) names a user table; 2 in the first and the
    // refinement fields names nothing.
    const uint16_t h = in.U16();
    TableChoice choice(userTables);
    p.fs = choice.Select(h & 3, {6, 7, 0});
    p.ds = choice.Select((h >> 2) & 3, {8, 9, 10});
    p.dt = choice.Select((h >> 4) & 3, {11, 12, 13});
    if (p.refine) {
      p.rdw = choice.Select((h >> 6) & 3, {14, 15, 0});
      p.rdh = choice.Select((h >> 8) & 3, {14, 15, 0});
      p.rdx = choice.Select((h >> 10) & 3, {14, 15, 0});
      p.rdy = choice.Select((h >> 12) & 3, {14, 15, 0});
      p.rsize = choice.Select((h >> 14) & 1, {1});
    }
  }
  if (p.refine && p.rtemplate == 0)
    for (int32_t& a : p.rat) a = in.S8();
  p.numInstances = in.U32();
  p.width = info.width;
  p.height = info.height;
  const SymbolSource src{symbols, nullptr};
  if (p.huff) {
    // The reader gets the whole segment and a start offset, not the rest alone, so its byte
    // positions count from the start of the segment.
    HuffReader hr(in.data(), in.pos());
    const HuffTable ids = ReadSymbolIdTable(hr, symbols.size());
    // p only borrows the table, so ids has to live until DecodeTextRegion returns.
    p.symTable = &ids;
    cx.Reset(0);
    return DecodeTextRegion(p, src, nullptr, &hr, cx, ledger);
  }
  // Symbol IDs take the fewest bits that can number the symbols: 5 symbols need 3 bits. IDs 5 to 7
  // can then still be coded, and At answers them with null.
  cx.Reset(CeilLog2(symbols.size()));
  MqDecoder mq;
  mq.MqInitDecoder(in.Rest());
  return DecodeTextRegion(p, src, &mq, nullptr, cx, ledger);
}

std::vector<Symbol> DecodeSymbolDictionary(ByteReader& in, std::span<const Symbol> inputs,
                                           std::span<const HuffTable* const> userTables, ArithContexts& cx,
                                           Ledger& ledger) {
  const uint16_t f = in.U16();
  const bool huff = f & 1, refagg = (f >> 1) & 1;
  const int rtmpl = (f >> 12) & 1;
  GenericParams gp;
  gp.tmpl = (f >> 10) & 3;
  // Huffman dictionaries store their bitmaps collectively and have no generic AT pixels in the
  // header, so reading any here would shift the fields after them.
  if (!huff)
    for (int i = 0; i < (gp.tmpl == 0 ? 4 : 1); ++i) {
      gp.atx[i] = in.S8();
      gp.aty[i] = in.S8();
    }
  int32_t rat[4] = {-1, -1, -1, -1};
  if (refagg && rtmpl == 0)
    for (int32_t& a : rat) a = in.S8();
  in.U32();  // SDNUMEXSYMS: the export flags say which symbols leave
  const uint64_t numNew = in.U32();
  const uint64_t numIn = inputs.size();
  // Both counts are 64 bits wide here, so a new-symbol count near 2^32 cannot wrap the sum past
  // the limit.
  if (numIn + numNew > static_cast<uint64_t>(limits::kMaxJbig2Symbols)) throw SegmentError("JBIG2 too many symbols");
  // T.88 6.5.8.2.3: with Huffman coding a symbol ID takes at least one bit.
  const int codeLen = std::max(huff ? 1 : 0, CeilLog2(numIn + numNew));

  const HuffTable *dh = nullptr, *dw = nullptr, *bmsize = nullptr, *agg = nullptr;
  if (huff) {
    TableChoice choice(userTables);
    // The order height, width, bitmap size, aggregation decides which user table each selection
    // gets.
    dh = choice.Select((f >> 2) & 3, {4, 5, 0});
    dw = choice.Select((f >> 4) & 3, {2, 3, 0});
    bmsize = choice.Select((f >> 6) & 1, {1});
    agg = choice.Select((f >> 7) & 1, {1});
  }
  cx.Reset(codeLen);  // every dictionary starts with cleared contexts
  MqDecoder mq;
  HuffReader hr;
  if (huff) hr = HuffReader(in.data(), in.pos());
  else mq.MqInitDecoder(in.Rest());
  auto integer = [&](const HuffTable* t, IntContexts& ic) { return huff ? t->HuffDecode(hr) : DecodeInteger(mq, ic); };
  // A text region keeps what it drew when the data ends early; a dictionary is refused instead,
  // since later segments name its symbols by number.
  auto checkData = [&] {
    if (!huff && mq.Exhausted()) throw SegmentError("JBIG2 symbol dictionary data ran out");
  };

  std::vector<Symbol> news;
  // The reserve is capped because numNew is merely a claim of the data; beyond 4096 the vector
  // grows as symbols really arrive.
  news.reserve(static_cast<size_t>(std::min<uint64_t>(numNew, 4096)));
  std::vector<int64_t> widths;  // of a Huffman height class whose bitmaps come collectively
  int64_t hcheight = 0;
  while (news.size() < numNew) {
    checkData();
    // Heights are coded as differences from the class before. The height is checked after each
    // delta, so the sum stays within 32 bits.
    hcheight += Need(integer(dh, cx.iadh));
    if (hcheight < 0 || hcheight > INT32_MAX) throw SegmentError("JBIG2 symbol height out of range");
    // Widths start again from 0 in each height class. Deltas 5, 2 and -3 give widths 5, 7 and 4
    // and a total of 16.
    int64_t symwidth = 0, totwidth = 0;
    const size_t first = news.size();
    for (;;) {
      const std::optional<int64_t> d = integer(dw, cx.iadw);
      if (!d) break;
      checkData();
      if (news.size() >= numNew) throw SegmentError("JBIG2 symbol dictionary holds more symbols than it says");
      symwidth += *d;
      totwidth += symwidth;
      if (symwidth < 0 || symwidth > INT32_MAX || totwidth > INT32_MAX) throw SegmentError("JBIG2 symbol width out of range");
      if (huff && !refagg) {
        widths.push_back(symwidth);
        // An empty place keeps the numbering and the count right until the collective bitmap,
        // which follows the last width of the class, can be cut up.
        news.push_back(nullptr);
        continue;
      }
      if (!refagg) {
        gp.width = symwidth;
        gp.height = hcheight;
        news.push_back(std::make_shared<const Bitmap>(ReadGenericRegion(mq, cx.gb.data(), gp, &ledger)));
        continue;
      }
      const int64_t ninst = Need(integer(agg, cx.iaai));
      // Holds the vector by pointer, so symbols decoded earlier in this dictionary can be named as
      // well. An ID not yet decoded yields null, which means a blank reference.
      const SymbolSource src{inputs, &news};
      if (ninst == 1) {
        // T.88 6.5.8.2.2: one refined symbol.
        RefinementParams rp;
        // The size is already known from the height class and width delta, so unlike in a text
        // region no size deltas are read, and the offsets are used without half a delta added.
        rp.width = symwidth;
        rp.height = hcheight;
        rp.tmpl = rtmpl;
        rp.atx[0] = rat[0];
        rp.aty[0] = rat[1];
        rp.atx[1] = rat[2];
        rp.aty[1] = rat[3];
        if (huff) {
          rp.reference = src.At(hr.HuffReadBits(codeLen));
          rp.dx = Need(StandardHuffTable(15).HuffDecode(hr));
          rp.dy = Need(StandardHuffTable(15).HuffDecode(hr));
          const int64_t size = Need(StandardHuffTable(1).HuffDecode(hr));
          hr.HuffByteAlign();
          news.push_back(std::make_shared<const Bitmap>(RefineFromHuffmanData(hr, size, cx.gr.data(), rp, ledger)));
        } else {
          // codeLen is the length cx was reset with above, so the ID contexts have the size this
          // call needs.
          rp.reference = src.At(DecodeIAID(mq, cx.iaid.data(), codeLen));
          rp.dx = Need(DecodeInteger(mq, cx.iardx));
          rp.dy = Need(DecodeInteger(mq, cx.iardy));
          news.push_back(std::make_shared<const Bitmap>(ReadRefinementRegion(mq, cx.gr.data(), rp, &ledger)));
        }
        continue;
      }
      // T.88 6.5.8.2.1: an aggregate of several symbols, decoded as a text region.
      TextParams tp;
      // Fields not set here keep their defaults, which an aggregate relies on: strips of one row,
      // top left corner, OR, a background of 0 and no S offset. With symTable null, Huffman IDs
      // are plain codeLen-bit numbers.
      tp.huff = huff;
      tp.refine = true;
      tp.width = symwidth;
      tp.height = hcheight;
      tp.numInstances = ninst;
      tp.rtemplate = rtmpl;
      std::copy(rat, rat + 4, tp.rat);
      tp.symCodeLen = codeLen;
      if (huff) {
        tp.fs = &StandardHuffTable(6);
        tp.ds = &StandardHuffTable(8);
        tp.dt = &StandardHuffTable(11);
        tp.rdw = tp.rdh = tp.rdx = tp.rdy = &StandardHuffTable(15);
        tp.rsize = &StandardHuffTable(1);
      }
      news.push_back(std::make_shared<const Bitmap>(
          DecodeTextRegion(tp, src, huff ? nullptr : &mq, huff ? &hr : nullptr, cx, ledger)));
    }
    if (huff && !refagg) {
      // T.88 6.5.9: the height class as one collective bitmap, stored or MMR coded.
      const int64_t size = Need(bmsize->HuffDecode(hr));
      hr.HuffByteAlign();
      const std::span<const uint8_t> rest = hr.data().subspan(std::min(hr.BytePosition(), hr.data().size()));
      int64_t used = 0;
      Bitmap collective;
      if (size == 0) {
        collective = DecodeMmrRegion(rest, totwidth, hcheight, true, &ledger, used);
        // Computed from the dimensions, replacing the count reported by the decoder: 17 pixels by
        // 10 rows take 3 * 10 = 30 bytes, even if the data ends sooner.
        used = (totwidth + 7) / 8 * hcheight;
      } else {
        if (size < 0) throw SegmentError("JBIG2 negative collective bitmap size");
        collective = DecodeMmrRegion(rest.first(static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(rest.size())))),
                                     totwidth, hcheight, false, &ledger, used);
        // The declared size wins over the bytes the MMR decoder took, so padding behind the coded
        // rows is passed over.
        used = size;
      }
      hr.SkipBytes(static_cast<size_t>(used));
      int64_t x = 0;
      // Symbols lie side by side in decoding order. Widths 5, 7 and 4 are cut at columns 0, 5 and
      // 12.
      for (size_t i = first; i < news.size(); ++i) {
        const int64_t w = widths[i - first];
        news[i] = std::make_shared<const Bitmap>(collective.Cut(x, 0, w, hcheight, &ledger));
        x += w;
      }
      // widths is indexed from the start of the class, so it must be empty before the next one.
      widths.clear();
    }
  }

  // T.88 6.5.10: export flags, as runs alternately not exported and exported.
  const uint64_t total = numIn + numNew;
  std::vector<Symbol> exported;
  uint64_t index = 0;
  // The first run is of symbols not exported, and a run of 0 is valid. With 2 inputs and 3 new
  // symbols, runs 2 and 3 export just the new ones; runs 0 and 5 export everything.
  bool flag = false;
  while (index < total) {
    checkData();
    const int64_t run = Need(huff ? StandardHuffTable(1).HuffDecode(hr) : DecodeInteger(mq, cx.iaex));
    // Compared with what remains, so index never passes total and the lookups below stay in range.
    if (run < 0 || static_cast<uint64_t>(run) > total - index) throw SegmentError("JBIG2 export run out of range");
    if (flag)
      for (uint64_t i = index; i < index + static_cast<uint64_t>(run); ++i)
        exported.push_back(i < numIn ? inputs[i] : news[i - numIn]);
    index += static_cast<uint64_t>(run);
    flag = !flag;
  }
  return exported;
}

}  // namespace vellumor::jbig2
