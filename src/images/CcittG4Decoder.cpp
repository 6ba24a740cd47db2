// Group 4 decoding (ITU-T T.6) for CCITTFaxDecode with /K < 0, and the same decoder as JBIG2's
// MMR bitmaps use it (T.88, 6.2.6).
//
// A line is held as its changing elements: the positions at which the colour changes, white
// before the first. Positions count from 1 for the first pixel; position 0 is the imaginary white
// pixel before the row. A row is decoded into the line the decoder wrote two rows before, so when
// a row ends early (an EOL code, or an MMR row whose data runs out) the pixels past a0 keep that
// older line's colours: `stale_` holds it. Damaged data can move a0 back (a vertical-left code
// whose a1 lies before a0); the pixels between the new and the old a0 then keep what this row
// wrote, so `stale_` takes them over.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/Limits.h"
#include "images/CcittFaxDecoder.h"
#include "images/FaxBitmap.h"
#include "images/FaxCodes.h"
#include "platform/pixtrel3/Pixtrel3.h"

namespace vellumor {
namespace {

using fax::Mode;

enum class RowEnd { Failed, Complete, Early, Eol };
enum class Read { Ok, Eol, Failed };

// Runs longer than any row are cut here, so adding make-up codes cannot overflow.
constexpr int64_t kRunCap = int64_t{1} << 40;

class G4Decoder {
 public:
  G4Decoder(const uint8_t* data, int64_t length, int32_t columns, bool mmr)
      : bits_(data, length), columns_(columns), mmr_(mmr), modes_(fax::ModeTable()) {
    runs_[0] = fax::RunTable(false);
    runs_[1] = fax::RunTable(true);
    for (auto& s : store_) s.assign(static_cast<size_t>(columns) + 4, 0);
    ref_ = store_[0].data();
    stale_ = store_[1].data();
    cur_ = store_[2].data();
    scratch_ = store_[3].data();
    SetSentinels();
  }

  RowEnd DecodeRow();

  // After a row that did not fail: its line, valid until NextRow.
  void FinishRow(RowEnd end) {
    if (end == RowEnd::Complete) {
      line_ = cur_;
      nLine_ = nCur_;
    } else {
      nLine_ = Merge(cur_, nCur_, a0_, stale_, nStale_, scratch_);
      line_ = scratch_;
    }
  }
  const int32_t* line() const { return line_; }
  int32_t lineCount() const { return nLine_; }

  // The line becomes the reference; the old reference is what the next row is written over.
  void NextRow() {
    int32_t* other = line_ == cur_ ? scratch_ : cur_;
    int32_t* freed = stale_;
    stale_ = ref_;
    nStale_ = nRef_;
    ref_ = line_;
    nRef_ = nLine_;
    cur_ = freed;
    scratch_ = other;
    SetSentinels();
  }

  fax::BitReader& bits() { return bits_; }

 private:
  void SetSentinels() {
    for (int i = 0; i < 3; ++i) ref_[nRef_ + i] = columns_ + 1;
  }

  // Line content at positions 1..a0 from t, past a0 from s.
  int32_t Merge(const int32_t* t, int32_t nt, int32_t a0, const int32_t* s, int32_t ns, int32_t* out) const {
    if (a0 <= 0) {
      std::copy(s, s + ns, out);
      return ns;
    }
    std::copy(t, t + nt, out);
    int32_t n = nt;
    const int32_t p = a0 + 1;
    if (p > columns_) return n;
    const int32_t j = static_cast<int32_t>(std::upper_bound(s, s + ns, p) - s);
    if ((nt & 1) != (j & 1)) out[n++] = p;
    std::copy(s + j, s + ns, out + n);
    return n + (ns - j);
  }

  Read ReadMode(Mode& m) {
    const int64_t avail = bits_.Available();
    if (avail <= 0) return Read::Failed;
    const fax::ModeEntry e = modes_[bits_.Peek(fax::kModeLookupBits)];
    if (e.mode == Mode::Zeros) {
      if (avail >= fax::kEolLength && bits_.Peek(fax::kEolLength) == fax::kEolCode) {
        bits_.Skip(fax::kEolLength);
        return Read::Eol;
      }
      // Only an EOL starts with seven zeros: no mode code can come, the rest of the data goes.
      bits_.SkipToEnd();
      return Read::Failed;
    }
    if (e.length > avail) {
      bits_.SkipToEnd();
      return Read::Failed;
    }
    bits_.Skip(e.length);
    m = e.mode;
    return Read::Ok;
  }

  // One run of a colour: make-up codes until a terminating code.
  Read ReadRun(int colour, int64_t& run) {
    const fax::RunEntry* table = runs_[colour];
    run = 0;
    for (;;) {
      const int64_t avail = bits_.Available();
      if (avail <= 0) return Read::Failed;
      const uint32_t w = bits_.Peek(fax::kRunLookupBits);
      if ((w >> (fax::kRunLookupBits - fax::kEolLength)) == fax::kEolCode && avail >= fax::kEolLength) {
        bits_.Skip(fax::kEolLength);
        return Read::Eol;
      }
      const fax::RunEntry e = table[w];
      if (e.length == 0) {
        // No code starts so: the reader gives up after 30 bits (31 when they are all zero).
        bits_.Skip(std::min<int64_t>(bits_.Peek(30) == 0 ? 31 : 30, avail));
        return Read::Failed;
      }
      if (e.length > avail) {
        bits_.SkipToEnd();
        return Read::Failed;
      }
      bits_.Skip(e.length);
      run = std::min(run + e.run, kRunCap);
      if (!e.makeUp) return Read::Ok;
    }
  }

  fax::BitReader bits_;
  const int32_t columns_;
  const bool mmr_;
  const fax::ModeEntry* modes_;
  const fax::RunEntry* runs_[2];
  std::vector<int32_t> store_[4];
  int32_t* ref_;      // the reference line, then three sentinels of columns + 1
  int32_t* stale_;    // what the coding line holds past a0
  int32_t* cur_;      // the coding line up to a0
  int32_t* scratch_;  // room for a merged line
  int32_t nRef_ = 0, nStale_ = 0, nCur_ = 0;
  int32_t a0_ = 0;
  int32_t* line_ = nullptr;
  int32_t nLine_ = 0;
};

RowEnd G4Decoder::DecodeRow() {
  const int32_t columns = columns_;
  const int32_t* ref = ref_;
  int32_t* cur = cur_;
  int32_t n = 0;
  int32_t a0 = 0;
  int cc = 0;  // colour at a0: 0 white, 1 black
  int32_t ib = 0;
  const RowEnd soft = mmr_ ? RowEnd::Early : RowEnd::Failed;

  // From position p on (until the next call) the colour is col. p never lies before the last
  // change, so a change at p itself is taken back instead of doubled.
  auto paint = [&](int32_t p, int col) {
    if (p > columns) return;
    if ((n & 1) != col) {
      if (n && cur[n - 1] == p) --n;
      else cur[n++] = p;
    }
  };
  // b1 and b2 (T.4, 4.2.1.3.1): the first change on the reference line after a0 to the colour
  // opposite a0's, and the change after it. The sentinels stop every walk at columns + 1.
  auto findB = [&](int32_t& b1, int32_t& b2) {
    while (ib > 0 && ref[ib - 1] > a0) --ib;
    while (ref[ib] <= a0) ++ib;
    const int32_t i = ib + ((ib & 1) != cc);
    b1 = ref[i];
    b2 = ref[i + 1];
  };
  auto leave = [&](RowEnd end) {
    nCur_ = n;
    a0_ = a0;
    return end;
  };

  for (;;) {
    Mode m;
    const Read r = ReadMode(m);
    if (r == Read::Eol) return leave(RowEnd::Eol);
    if (r == Read::Failed) return leave(soft);
    if (fax::IsVertical(m)) {
      int32_t b1, b2;
      findB(b1, b2);
      const int32_t na = b1 + fax::VerticalOffset(m);
      if (na >= a0) {
        if (na >= 1) {
          if (a0 == 0) paint(1, cc);
          paint(na, cc ^ 1);
        }
      } else {
        if (na < 0) return leave(RowEnd::Failed);
        // a0 moves back: the pixels after the new a0 keep what this row gave them.
        nStale_ = Merge(cur, n, a0, stale_, nStale_, scratch_);
        std::swap(stale_, scratch_);
        while (n && cur[n - 1] >= na) --n;
        if (na >= 1) paint(na, cc ^ 1);
      }
      cc ^= 1;
      a0 = na;
    } else if (m == Mode::Pass) {
      int32_t b1, b2;
      findB(b1, b2);
      if (a0 == 0) paint(1, cc);
      a0 = b2;
    } else if (m == Mode::Horizontal) {
      int64_t r1, r2;
      Read rr = ReadRun(cc, r1);
      if (rr == Read::Failed) return leave(soft);
      if (rr == Read::Eol) continue;  // the mode is dropped, the line stays as it was
      rr = ReadRun(cc ^ 1, r2);
      if (rr == Read::Failed) return leave(soft);
      if (rr == Read::Eol) continue;
      if (a0 == 0) paint(1, cc);
      const int64_t start = a0 == 0 ? 1 : a0;
      // Runs stop at the row end.
      const int32_t p1 = static_cast<int32_t>(std::min<int64_t>(start + r1, columns + 1));
      const int32_t p2 = static_cast<int32_t>(std::min<int64_t>(p1 + r2, columns + 1));
      paint(p1, cc ^ 1);
      paint(p2, cc);
      a0 = p2;
    } else {
      // Extension: uncompressed mode is not supported, its three parameter bits are skipped.
      if (bits_.Available() < 3) {
        bits_.SkipToEnd();
        return leave(soft);
      }
      bits_.Skip(3);
    }
    if (a0 > columns) return leave(RowEnd::Complete);
  }
}

struct G4Outcome {
  int32_t rowCounter = 1;
  int64_t rowsWritten = 0;
  int64_t bytesLoaded = 0;
};

bool SizeFits(int32_t columns, int32_t rows) {
  if (columns < 1 || rows < 1 || columns > limits::kMaxFaxColumns) return false;
  return static_cast<int64_t>(rows) * ((columns + 7) / 8) <= limits::kMaxDecodedStreamBytes;
}

// Decodes rows until one fails or more than rows are counted; sink(k, changes, count) gets the
// k-th row written (at most rows of them).
template <class Sink>
G4Outcome RunG4(const uint8_t* data, int64_t length, int32_t columns, int32_t rows, bool byteAlign, bool mmr,
                Sink&& sink) {
  G4Decoder d(data, length, columns, mmr);
  int64_t rowCounter = 1, written = 0;
  for (;;) {
    const RowEnd end = d.DecodeRow();
    if (end == RowEnd::Failed) break;
    d.FinishRow(end);
    // A row ended by EOL is written but not counted.
    if (end == RowEnd::Eol) --rowCounter;
    if (written < rows) sink(written++, d.line(), d.lineCount());
    d.NextRow();
    ++rowCounter;
    if (byteAlign) d.bits().SkipToByte();
    if (rowCounter > rows) break;
  }
  return {static_cast<int32_t>(rowCounter), written, d.bits().BytesLoaded()};
}

// Black spans of a line as bits [from, to) of a packed row.
template <class Span>
void ForEachBlackSpan(const int32_t* t, int32_t n, int32_t columns, Span&& span) {
  for (int32_t i = 0; i < n; i += 2) span(t[i] - 1, i + 1 < n ? t[i + 1] - 1 : columns);
}

int32_t DecodeToBuffer(const uint8_t* data, int64_t length, std::vector<uint8_t>& buffer, int64_t& bufferLength,
                       int32_t columns, int32_t rows, bool byteAlign, bool mmr, int64_t* bytesUsed) {
  buffer.clear();
  bufferLength = 0;
  if (bytesUsed) *bytesUsed = 3;
  if (!SizeFits(columns, rows)) return 1;
  const int64_t rowBytes = (columns + 7) / 8;
  try {
    buffer.assign(static_cast<size_t>(rows * rowBytes), 0);
    uint8_t* out = buffer.data();
    const G4Outcome o = RunG4(data, length, columns, rows, byteAlign, mmr, [&](int64_t k, const int32_t* t, int32_t n) {
      uint8_t* row = out + k * rowBytes;
      ForEachBlackSpan(t, n, columns, [&](int64_t a, int64_t b) { fax::SetBitSpan(row, a, b); });
    });
    bufferLength = o.rowsWritten * rowBytes;
    buffer.resize(static_cast<size_t>(bufferLength));
    if (bytesUsed) *bytesUsed = o.bytesLoaded + 3;
    return o.rowCounter;
  } catch (const std::bad_alloc&) {
    buffer.clear();
    bufferLength = 0;
    return 1;
  }
}

}  // namespace

namespace fax {

void DecodeG4ToBitmap(const uint8_t* data, int64_t length, const BitmapView& out, bool invert, bool byteAlign) {
  const int32_t columns = out.width, rows = out.height;
  if (!SizeFits(columns, rows)) return;
  const int64_t rowBytes = (columns + 7) / 8;
  // Rows the data does not reach stay black: 0 bits, or 1 bits when inverted.
  if (invert) std::memset(out.poi, 0xFF, static_cast<size_t>(out.bytew * rows));
  const G4Outcome o = RunG4(data, length, columns, rows, byteAlign, false, [&](int64_t k, const int32_t* t, int32_t n) {
    uint8_t* row = out.TopRow(static_cast<int32_t>(k));
    if (invert) {
      std::memset(row, 0, static_cast<size_t>(rowBytes));
      ForEachBlackSpan(t, n, columns, [&](int64_t a, int64_t b) { SetBitSpan(row, a, b); });
    } else {
      std::memset(row, 0xFF, static_cast<size_t>(rowBytes));
      ForEachBlackSpan(t, n, columns, [&](int64_t a, int64_t b) { ClearBitSpan(row, a, b); });
    }
  });
  // The bitmap takes only as many rows as were counted; the rows an EOL ended are written among
  // them, so the last rows decoded fall off and go back to black.
  for (int64_t k = std::max<int64_t>(o.rowCounter - 1, 0); k < o.rowsWritten; ++k)
    std::memset(out.TopRow(static_cast<int32_t>(k)), invert ? 0xFF : 0, static_cast<size_t>(out.bytew));
}

}  // namespace fax

int32_t CcittG4Decode(const uint8_t* data, int64_t length, std::vector<uint8_t>& buffer, int64_t& bufferLength,
                      int32_t columns, int32_t rows, bool byteAlign) {
  return DecodeToBuffer(data, length, buffer, bufferLength, columns, rows, byteAlign, false, nullptr);
}

int32_t MmrDecode(const uint8_t* data, int64_t length, std::vector<uint8_t>& buffer, int64_t& bufferLength,
                  int32_t columns, int32_t rows, bool byteAlign, int64_t& bytesUsed) {
  return DecodeToBuffer(data, length, buffer, bufferLength, columns, rows, byteAlign, true, &bytesUsed);
}

dib CcittToDib(const uint8_t* data, int64_t length, int32_t columns, int32_t rows, bool invert, bool byteAlign) {
  dib result;
  // An image the decoder cannot hold (wider than its lines, above the output cap) gets no picture.
  if (!SizeFits(columns, rows)) return result;
  newdib(result, columns, rows, 1);
  if (!result.poi) return result;
  try {
    fax::DecodeG4ToBitmap(data, length, {result.poi, result.bytew, columns, rows}, invert, byteAlign);
  } catch (const std::bad_alloc&) {
    // The bitmap keeps what was decoded before memory ran out.
  }
  return result;
}

}  // namespace vellumor
