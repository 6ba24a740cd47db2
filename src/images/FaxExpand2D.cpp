// Group 3 mixed one- and two-dimensional decoding (ITU-T T.4 4.2) for CCITTFaxDecode with /K > 0.
// Every row starts with an EOL and a tag bit (1: coded one-dimensionally, 0: against the row
// above); the decoder first searches for an EOL, so data without them decodes nothing. Rows are
// held as run lengths, white first. A damaged row (a code that matches nothing, an extension
// code, a negative run, more runs than a row can hold) keeps what was decoded, padded with white,
// and decoding resumes at the next EOL; six EOLs in a row (return to control) end it.
#include <algorithm>
#include <new>
#include <vector>

#include "core/Limits.h"
#include "images/CcittFaxDecoder.h"
#include "images/FaxCodes.h"

namespace vellumor {
namespace {

using fax::BitReader;
using fax::Mode;

enum class RowStop { Done, Eol, Damaged };

class Expander {
 public:
  Expander(const uint8_t* data, int64_t length, int32_t width)
      : bits_(data, length),
        width_(width),
        capacity_((int64_t{width} + 5) & ~int64_t{1}),
        modes_(fax::ModeTable()) {
    runs_[0] = fax::RunTable(false);
    runs_[1] = fax::RunTable(true);
    // The lists grow with the runs the data really codes: a huge width in a small stream must
    // not allocate room for runs that cannot come.
    ref_ = {width, 0};
  }

  // Decodes rows into buffer (bottom-up rows of rowBytes), white 1 bits when whiteIsOne.
  void Run(int32_t height, uint8_t* buffer, int64_t rowBytes, bool whiteIsOne) {
    int eol = 0;
    for (int32_t row = 0; row < height; ++row) {
      if (eol == 0) SeekEol();
      eol = 1;
      bool oneDimensional = false;
      while (bits_.Available() > 0) {
        SkipZeros();
        bits_.Skip(1);  // the 1 that ends the EOL
        oneDimensional = bits_.Peek(1);
        bits_.Skip(1);
        if (bits_.Peek(11) != 0) break;
        bits_.Skip(11);
        ++eol;
      }
      if (eol >= 6 || bits_.Available() <= 0) return;
      eol = 0;
      const RowStop stop = oneDimensional ? DecodeOneDimensional() : DecodeTwoDimensional();
      if (stop == RowStop::Damaged) {
        SeekEol();
        bits_.Skip(11);
      }
      if (stop != RowStop::Done) eol = 1;
      FinishRow();
      Draw(buffer + static_cast<int64_t>(height - 1 - row) * rowBytes, whiteIsOne);
      std::swap(cur_, ref_);
    }
  }

 private:
  // Forward until the next 11 bits are zero or the data ends. A window holding a 1 bit cannot
  // start before the bit after it, so the search jumps there.
  void SeekEol() {
    while (bits_.Available() > 0) {
      const uint32_t w = bits_.Peek(11);
      if (w == 0) return;
      bits_.Skip(11 - __builtin_ctz(w));
    }
  }

  void SkipZeros() {
    while (bits_.Available() > 0) {
      const uint32_t w = bits_.Peek(32);
      if (w != 0) {
        bits_.Skip(__builtin_clz(w));
        return;
      }
      bits_.Skip(std::min<int64_t>(32, bits_.Available()));
    }
  }

  // Appends a run of the pending make-up sum plus len; false when the row has no room left.
  bool Append(int64_t len) {
    if (static_cast<int64_t>(cur_.size()) >= capacity_) return false;
    cur_.push_back(static_cast<int32_t>(std::min<int64_t>(pending_ + len, width_)));
    pending_ = 0;
    return true;
  }

  // One run of a colour, make-up codes first (T.4 4.1.1).
  RowStop ReadRun(int colour, bool& ok) {
    ok = false;
    for (;;) {
      if (bits_.Peek(11) == 0) {
        bits_.Skip(11);
        return RowStop::Eol;
      }
      const fax::RunEntry e = runs_[colour][bits_.Peek(fax::kRunLookupBits)];
      if (e.length == 0) return RowStop::Damaged;
      bits_.Skip(e.length);
      a0_ += e.run;
      if (e.makeUp) {
        pending_ += e.run;
        continue;
      }
      if (!Append(e.run)) return RowStop::Damaged;
      ok = true;
      return RowStop::Done;
    }
  }

  RowStop DecodeOneDimensional() {
    cur_.clear();
    a0_ = 0;
    pending_ = 0;
    while (a0_ < width_) {
      bool ok;
      for (int colour = 0; colour < 2 && a0_ < width_; ++colour) {
        const RowStop s = ReadRun(colour, ok);
        if (!ok) return s;
      }
    }
    return RowStop::Done;
  }

  int32_t RefRun(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(ref_.size()) ? ref_[i] : 0; }

  RowStop DecodeTwoDimensional() {
    cur_.clear();
    a0_ = 0;
    pending_ = 0;
    int64_t pb = 0;         // b1 is the end of reference run pb
    int64_t b1 = ref_[0];
    bool started = false;   // a0 is still the imaginary pixel before the row
    // b1 past a0, by pairs of reference runs so that its colour stays.
    auto advance = [&] {
      if (!started) return;
      while (b1 <= a0_ && b1 < width_ && pb < static_cast<int64_t>(ref_.size())) {
        b1 += RefRun(pb + 1) + RefRun(pb + 2);
        pb += 2;
      }
    };
    // The rest of the row in the colour at a0.
    auto fillRest = [&] {
      if (a0_ < width_ && Append(width_ - a0_)) a0_ = width_;
    };
    while (a0_ < width_) {
      const fax::ModeEntry e = modes_[bits_.Peek(fax::kModeLookupBits)];
      bits_.Skip(e.length);
      switch (e.mode) {
        case Mode::Pass: {
          advance();
          const int64_t b2 = b1 + RefRun(pb + 1);
          pending_ += b2 - a0_;
          a0_ = b2;
          b1 = b2 + RefRun(pb + 2);
          pb += 2;
          break;
        }
        case Mode::Horizontal: {
          for (int k = 0; k < 2; ++k) {
            bool ok;
            const RowStop s = ReadRun(static_cast<int>(cur_.size() & 1), ok);
            if (!ok) return s;
          }
          started = true;
          advance();
          break;
        }
        case Mode::Extension:
          fillRest();
          return RowStop::Damaged;
        case Mode::Zeros:
          // An EOL: seven of its zeros are read.
          fillRest();
          if (bits_.Peek(4) != 0) bits_.Skip(4);
          return RowStop::Eol;
        default: {
          advance();
          const int64_t d = fax::VerticalOffset(e.mode);
          const int64_t run = b1 - a0_ + d;
          if (run < 0 || !Append(run)) return RowStop::Damaged;
          a0_ += run;
          if (d >= 0) {
            ++pb;
            b1 += RefRun(pb);
          } else {
            b1 -= RefRun(pb);
            --pb;
          }
          break;
        }
      }
      started = true;
    }
    return RowStop::Done;
  }

  // Pending make-up, runs cut or padded with white to the width, a closing zero run.
  void FinishRow() {
    if (pending_ > 0) Append(0);
    pending_ = 0;
    int64_t total = 0;
    for (int32_t r : cur_) total += r;
    while (total > width_) {
      const int64_t excess = total - width_;
      int32_t& last = cur_.back();
      if (last <= excess) {
        total -= last;
        cur_.pop_back();
      } else {
        last = static_cast<int32_t>(last - excess);
        total = width_;
      }
    }
    if (total < width_) {
      if (cur_.size() & 1) cur_.push_back(0);
      cur_.push_back(static_cast<int32_t>(width_ - total));
    }
    cur_.push_back(0);
  }

  void Draw(uint8_t* row, bool whiteIsOne) const {
    int64_t x = 0;
    for (size_t i = 0; i < cur_.size(); ++i) {
      const int64_t end = x + cur_[i];
      if ((i & 1) == (whiteIsOne ? 0 : 1)) fax::SetBitSpan(row, x, end);
      x = end;
    }
  }

  BitReader bits_;
  const int32_t width_;
  const int64_t capacity_;  // runs a row may hold
  const fax::ModeEntry* modes_;
  const fax::RunEntry* runs_[2];
  std::vector<int32_t> cur_, ref_;  // run lengths, white first
  int64_t a0_ = 0;
  int64_t pending_ = 0;
};

}  // namespace

void FaxDecode(const uint8_t* data, int64_t length, int32_t width, int32_t height, bool whiteIsOne,
               std::vector<uint8_t>& buffer, int32_t& rowBytes) {
  buffer.clear();
  rowBytes = 0;
  if (width < 1 || height < 1) return;
  const int64_t rb = (static_cast<int64_t>(width) + 31) / 32 * 4;
  if (rb * height > limits::kMaxDecodedStreamBytes) return;
  try {
    // Rows the data does not reach stay 0 bits, as in the other decoders' bitmaps.
    buffer.assign(static_cast<size_t>(rb * height), 0);
    rowBytes = static_cast<int32_t>(rb);
    Expander(data, length, width).Run(height, buffer.data(), rb, whiteIsOne);
  } catch (const std::bad_alloc&) {
    buffer.clear();
    rowBytes = 0;
  }
}

}  // namespace vellumor
