// Stream decoders (ISO 32000-1, 7.4) and the TIFF and PNG predictors (7.4.4.4).
//
// They run on bytes straight from the file, so they never trust what the data says about
// itself: every read is bounded by the input, every decoder that expands its input stops at an
// output cap, and predictor parameters that give no sensible row leave the data alone.
#include "core/Filters.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "core/LimitCounts.h"

namespace vellumor {
namespace {

// Threads DecodeAhead decodes on at most, the calling one included. The window waits while a
// document opens, so the opening may use most of the machine.
constexpr unsigned kMaxDecodeThreads = 8;

// A caller may lower the cap for one call, never raise it.
size_t OutputCap(int64_t maxOutput) {
  if (maxOutput <= 0) return 0;
  return static_cast<size_t>(std::min<int64_t>(maxOutput, limits::kMaxDecodedStreamBytes));
}

// Counts a decoding stopped by the general cap; a caller's lower cap is the caller's own limit.
void NoteOutputCap(size_t produced, int64_t maxOutput) {
  if (maxOutput >= limits::kMaxDecodedStreamBytes && produced >= static_cast<size_t>(limits::kMaxDecodedStreamBytes))
    limits::Tripped("MaxDecodedStreamBytes");
}

// ---------------------------------------------------------------------------------------------
// Inflation

enum class InflateEnd {
  kStreamEnd,   // the end marker and checksum were read
  kInputEnded,  // the data stopped before the end marker: a cut stream
  kCapped,      // the output reached its cap
  kDataError,
  kNeedDict,    // a preset dictionary, which PDF streams cannot supply
  kFailed,
};

// What one inflate() call's return says; no value while the stream goes on.
std::optional<InflateEnd> InflateResult(int ret) {
  switch (ret) {
    case Z_OK:
      return std::nullopt;
    case Z_STREAM_END:
      return InflateEnd::kStreamEnd;
    case Z_BUF_ERROR:
      // There is always output room here, so zlib wants input that is not there.
      return InflateEnd::kInputEnded;
    case Z_DATA_ERROR:
      return InflateEnd::kDataError;
    case Z_NEED_DICT:
      return InflateEnd::kNeedDict;
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      return InflateEnd::kFailed;
  }
}

// The output counts as the stream's: it ended, was cut, or reached its cap.
bool CountedWhole(InflateEnd end) {
  return end == InflateEnd::kStreamEnd || end == InflateEnd::kInputEnded || end == InflateEnd::kCapped;
}

// The output grows by whole steps of the input length rounded up to 256 bytes.
size_t GrowthStep(size_t inputLength) {
  const size_t step = (inputLength + 255) & ~size_t{255};
  return std::max<size_t>(step, 256);
}

// Ten times the input is the first guess: few streams inflate more, so the block rarely grows.
size_t FirstEstimate(size_t inputLength) {
  return inputLength > SIZE_MAX / 10 ? SIZE_MAX : inputLength * 10;
}

// Made room for ahead of zlib in windows of this size (zero-filled, unless the output's bytes are
// left uninitialised), so the part of a generous estimate that is never written is never touched.
constexpr size_t kOutputWindow = size_t{256} << 10;
constexpr size_t kKeepUnusedFrom = size_t{4} << 20;

// Most streams (font programs, page contents, small images) inflate to less than this. They go
// into a block each thread keeps and writes again without clearing it, and are then copied once
// into an output of their own size: a new block per stream cost more than the inflating itself
// (fresh pages to fault in, zeros to write, then the unused part to copy away).
constexpr size_t kScratchBytes = size_t{1} << 20;
// The block grows in these steps to what the streams a thread inflates are expected to need: a
// thread that only meets small streams (the opening's font programs, on eight threads) does not
// hold a megabyte for them.
constexpr size_t kScratchStep = size_t{64} << 10;

// zlib's state and the scratch block of one thread. The state is reset between streams rather
// than set up anew for each.
class TThreadInflater {
 public:
  TThreadInflater() = default;
  TThreadInflater(const TThreadInflater&) = delete;
  TThreadInflater& operator=(const TThreadInflater&) = delete;
  ~TThreadInflater() {
    if (ready_) inflateEnd(&zs_);
  }

  // The state, ready for a new stream. Throws InflateInitError when zlib cannot start.
  z_stream& Start() {
    if (ready_ && inflateReset(&zs_) == Z_OK) {
      // A reset keeps the last stream's unread input; none of it belongs to the next one.
      zs_.next_in = nullptr;
      zs_.avail_in = 0;
      return zs_;
    }
    if (ready_) inflateEnd(&zs_);
    ready_ = false;
    std::memset(&zs_, 0, sizeof zs_);
    if (inflateInit(&zs_) != Z_OK) throw InflateInitError();
    ready_ = true;
    return zs_;
  }

  // At least `want` bytes (at most kScratchBytes) that zlib writes before anything reads them,
  // so they are never cleared; ScratchSize() tells how many.
  uint8_t* Scratch(size_t want) {
    want = std::min(kScratchBytes, std::max(kScratchStep, (std::min(want, kScratchBytes) + kScratchStep - 1) /
                                                              kScratchStep * kScratchStep));
    if (!scratch_ || scratchsize_ < want) {
      scratch_.reset();
      scratchsize_ = 0;
      scratch_ = std::make_unique_for_overwrite<uint8_t[]>(want);
      scratchsize_ = want;
    }
    return scratch_.get();
  }
  size_t ScratchSize() const { return scratchsize_; }

 private:
  z_stream zs_{};
  bool ready_ = false;
  std::unique_ptr<uint8_t[]> scratch_;
  size_t scratchsize_ = 0;
};

TThreadInflater& ThisThreadsInflater() {
  thread_local TThreadInflater inflater;
  return inflater;
}

// Inflates input into out (out's size is the number of bytes produced). Throws std::bad_alloc
// when memory runs out and InflateInitError when zlib cannot start.
template <class TOut>
InflateEnd InflateInto(const uint8_t* input, size_t length, size_t estimate, size_t cap, TOut& out) {
  out.clear();
  TThreadInflater& inflater = ThisThreadsInflater();
  z_stream& zs = inflater.Start();
  size_t fed = 0;
  size_t produced = 0;
  // One call of zlib into room > 0 bytes at to; no value while the stream goes on.
  auto inflateSome = [&](uint8_t* to, size_t room) -> std::optional<InflateEnd> {
    if (zs.avail_in == 0 && fed < length) {
      const size_t chunk = std::min<size_t>(length - fed, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(input + fed);
      zs.avail_in = static_cast<uInt>(chunk);
      fed += chunk;
    }
    room = std::min<size_t>(room, UINT_MAX);
    zs.next_out = to;
    zs.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    return InflateResult(ret);
  };

  // First into the scratch block; a stream that ends there is copied out at its size. One
  // expected to fill the scratch goes into its own block at once: copying the scratch out would
  // touch a megabyte of fresh memory twice.
  std::optional<InflateEnd> end;
  const size_t expected = std::max(estimate, FirstEstimate(length));
  uint8_t* scratch = expected <= kScratchBytes ? inflater.Scratch(expected) : nullptr;
  if (scratch) {
    const size_t first = std::min(inflater.ScratchSize(), cap);
    while (!end && produced < first) end = inflateSome(scratch + produced, first - produced);
    if (end || produced >= cap) {
      out.assign(scratch, scratch + produced);
      return end.value_or(InflateEnd::kCapped);
    }
  }

  // A larger one goes on in a block of its own.
  const size_t step = GrowthStep(length);
  size_t block = std::min(std::max(estimate != 0 ? estimate : step, produced), cap);
  out.reserve(block);
  if (scratch) out.assign(scratch, scratch + produced);
  for (;;) {
    if (produced == out.size()) {
      if (produced >= cap) {
        end = InflateEnd::kCapped;
        break;
      }
      if (produced >= block) {
        // Whole steps, but as many as the block already has: a stream that inflates a thousand
        // times must not be copied a thousand times.
        const size_t steps = std::max<size_t>(1, block / step);
        block = std::min(cap, block + steps * step);
        out.reserve(block);
      }
      // The window grows with the output: a generous estimate is zero-filled only as far as the
      // stream really inflates.
      const size_t window = std::min(kOutputWindow, std::max(2 * step, produced));
      out.resize(std::min(block, produced + window));
    }
    end = inflateSome(out.data() + produced, out.size() - produced);
    if (end) break;
  }
  out.resize(produced);
  // A small block gives back the unused part of its estimate. A large one keeps it: that part
  // was never written, so it holds no memory, and copying the output would touch every page
  // of it a second time.
  if (out.capacity() < kKeepUnusedFrom && out.capacity() - produced > produced / 4) out.shrink_to_fit();
  return *end;
}

// ---------------------------------------------------------------------------------------------
// LZW

struct LzwEntry {
  uint16_t prefix;  // code of the string without its last byte
  uint16_t length;
  uint8_t last;
  uint8_t first;
};

constexpr int kLzwClear = 256;
constexpr int kLzwEnd = 257;
constexpr int kLzwFirstFree = 258;
constexpr int kLzwTableSize = 4096;
constexpr size_t kNotWritten = SIZE_MAX;

// The output of one LZW call. A table string has nearly always been written out once already
// (the previous string and the first byte of the next), so it is copied from there; only a
// string the output does not hold is spelled out back to front along its prefix chain.
class LzwOutput {
 public:
  LzwOutput(size_t cap, size_t inputLength) : cap_(cap) {
    out_.resize(std::min(cap_, std::max<size_t>(1024, inputLength * 3)));
  }
  bool full() const { return pos_ >= cap_; }
  size_t pos() const { return pos_; }

  void Byte(uint8_t b) {
    if (Room(1) == 1) out_[pos_++] = b;
  }

  // Writes n bytes found earlier at from; past the cap only their head is kept.
  void Copy(size_t from, size_t n) {
    const size_t keep = Room(n);
    std::memcpy(out_.data() + pos_, out_.data() + from, keep);  // the source lies before pos_
    pos_ += keep;
  }

  void Chain(const LzwEntry* table, int code) {
    const size_t n = table[code].length;
    const size_t keep = Room(n);
    for (size_t k = n; k-- > 0; code = table[code].prefix)
      if (k < keep) out_[pos_ + k] = table[code].last;
    pos_ += keep;
  }

  std::vector<uint8_t> Take() {
    out_.resize(pos_);
    return std::move(out_);
  }

 private:
  // Makes room for up to n more bytes and says how many fit under the cap.
  size_t Room(size_t n) {
    const size_t keep = std::min(n, cap_ - std::min(pos_, cap_));
    if (pos_ + keep > out_.size()) out_.resize(std::min(cap_, std::max(pos_ + keep, out_.size() * 2)));
    return keep;
  }

  size_t cap_;
  size_t pos_ = 0;
  std::vector<uint8_t> out_;
};

// ---------------------------------------------------------------------------------------------
// Predictors

// A bit field of bits (1..16) at bit offset bit, most significant bit first.
uint32_t GetBits(const uint8_t* row, size_t bit, int bits) {
  const size_t byte = bit >> 3;
  const int shift = static_cast<int>(bit & 7);
  const size_t span = static_cast<size_t>(shift + bits + 7) >> 3;
  uint32_t acc = 0;
  for (size_t i = 0; i < 3; ++i) acc = (acc << 8) | (i < span ? uint32_t{row[byte + i]} : 0u);
  return (acc >> (24 - shift - bits)) & ((1u << bits) - 1);
}

void SetBits(uint8_t* row, size_t bit, int bits, uint32_t value) {
  const size_t byte = bit >> 3;
  const int shift = static_cast<int>(bit & 7);
  const size_t span = static_cast<size_t>(shift + bits + 7) >> 3;
  const uint32_t mask = ((1u << bits) - 1) << (24 - shift - bits);
  uint32_t acc = 0;
  for (size_t i = 0; i < span; ++i) acc |= static_cast<uint32_t>(row[byte + i]) << (16 - 8 * i);
  acc = (acc & ~mask) | ((value << (24 - shift - bits)) & mask);
  for (size_t i = 0; i < span; ++i) row[byte + i] = static_cast<uint8_t>(acc >> (16 - 8 * i));
}

void UndoTiffPredictor(uint8_t* data, size_t size, size_t rowLen, int bits, int colors, int columns) {
  const size_t rows = size / rowLen;
  // The caller checked 1 <= bits <= 16, colors >= 1 and columns >= 1.
  const size_t nbits = static_cast<size_t>(bits);
  const size_t ncolors = static_cast<size_t>(colors);
  for (size_t r = 0; r < rows; ++r) {
    uint8_t* row = data + r * rowLen;
    if (bits == 8) {
      for (size_t k = ncolors; k < rowLen; ++k) row[k] = static_cast<uint8_t>(row[k] + row[k - ncolors]);
    } else if (bits == 16) {
      const size_t stride = 2 * ncolors;
      for (size_t k = stride; k + 1 < rowLen; k += 2) {
        const unsigned v = static_cast<unsigned>((row[k] << 8) | row[k + 1]) + static_cast<unsigned>((row[k - stride] << 8) | row[k - stride + 1]);
        row[k] = static_cast<uint8_t>(v >> 8);
        row[k + 1] = static_cast<uint8_t>(v);
      }
    } else {
      const size_t components = static_cast<size_t>(columns) * ncolors;
      const uint32_t mask = (1u << bits) - 1;
      for (size_t c = ncolors; c < components; ++c) {
        const uint32_t v = GetBits(row, c * nbits, bits) + GetBits(row, (c - ncolors) * nbits, bits);
        SetBits(row, c * nbits, bits, v & mask);
      }
    }
  }
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Each row is a filter-type byte and rowLen bytes; row r is decoded to r x rowLen, which lies
// before its source, so the rows are undone and packed in one forward pass.
void UndoPngPredictor(uint8_t* data, size_t size, size_t rowLen, size_t bpp) {
  const size_t rows = size / (rowLen + 1);
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t type = data[r * (rowLen + 1)];
    const uint8_t* src = data + r * (rowLen + 1) + 1;
    uint8_t* dst = data + r * rowLen;
    const uint8_t* up = r > 0 ? data + (r - 1) * rowLen : nullptr;
    const size_t lead = std::min(bpp, rowLen);
    switch (type) {
      case 1:  // Sub
        for (size_t k = 0; k < lead; ++k) dst[k] = src[k];
        for (size_t k = bpp; k < rowLen; ++k) dst[k] = static_cast<uint8_t>(src[k] + dst[k - bpp]);
        break;
      case 2:  // Up
        for (size_t k = 0; k < rowLen; ++k) dst[k] = static_cast<uint8_t>(src[k] + (up ? up[k] : 0));
        break;
      case 3:  // Average
        for (size_t k = 0; k < lead; ++k) dst[k] = static_cast<uint8_t>(src[k] + (up ? up[k] : 0) / 2);
        for (size_t k = bpp; k < rowLen; ++k)
          dst[k] = static_cast<uint8_t>(src[k] + ((up ? up[k] : 0) + dst[k - bpp]) / 2);
        break;
      case 4:  // Paeth
        for (size_t k = 0; k < lead; ++k) dst[k] = static_cast<uint8_t>(src[k] + Paeth(0, up ? up[k] : 0, 0));
        for (size_t k = bpp; k < rowLen; ++k)
          dst[k] = static_cast<uint8_t>(
              src[k] + Paeth(dst[k - bpp], up ? up[k] : 0, up ? up[k - bpp] : 0));
        break;
      default:  // None, and unknown types
        std::memmove(dst, src, rowLen);
        break;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void AsciiHEXdecode(std::vector<uint8_t>& buf) {
  std::vector<uint8_t> out;
  out.reserve(buf.size() / 2);
  int high = -1;
  for (const uint8_t c : buf) {
    int v;
    if (c >= '0' && c <= '9') {
      v = c - '0';
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      v = (c | 0x20) - 'a' + 10;
    } else {
      continue;  // ">" is skipped like white space: the data does not end there
    }
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  buf.swap(out);
}

void RunLengthdecode(std::vector<uint8_t>& buf, int64_t maxOutput) {
  const size_t cap = OutputCap(maxOutput);
  const size_t n = buf.size();
  std::vector<uint8_t> out;
  out.reserve(std::min(cap, n));
  size_t i = 0;
  while (i < n && out.size() < cap) {
    const uint8_t length = buf[i++];
    if (length < 128) {
      const size_t count = std::min({size_t{length} + 1, n - i, cap - out.size()});
      out.insert(out.end(), buf.begin() + static_cast<ptrdiff_t>(i), buf.begin() + static_cast<ptrdiff_t>(i + count));
      i += count;
    } else if (length > 128) {
      if (i >= n) break;
      const size_t count = std::min(size_t{257} - length, cap - out.size());
      out.insert(out.end(), count, buf[i++]);
    } else {
      break;  // 128: end of data
    }
  }
  NoteOutputCap(out.size(), maxOutput);
  buf.swap(out);
}

void Ascii85decode(std::vector<uint8_t>& buf, int64_t maxOutput) {
  const size_t cap = OutputCap(maxOutput);
  const size_t n = buf.size();
  size_t start = 0;
  if (n > 0 && buf[0] == '%') {
    while (start < n && buf[start] != '\r' && buf[start] != '\n') ++start;
  }
  // Without "~>" the last byte does not count as data.
  size_t end = n > 0 ? n - 1 : 0;
  for (size_t i = start; i + 1 < n; ++i) {
    if (buf[i] == '~' && buf[i + 1] == '>') {
      end = i;
      break;
    }
  }

  std::vector<uint8_t> out;
  if (end > start) out.reserve(std::min(cap, (end - start) / 5 * 4 + 4));
  // Writes the top `count` bytes of the group's low 32 bits; false once the cap is reached.
  auto put = [&](uint64_t value, int count) {
    const uint32_t word = static_cast<uint32_t>(value);
    for (int k = 0; k < count; ++k) {
      if (out.size() >= cap) return false;
      out.push_back(static_cast<uint8_t>(word >> (24 - 8 * k)));
    }
    return true;
  };
  uint64_t value = 0;
  int digits = 0;
  for (size_t i = start; i < end; ++i) {
    const uint8_t c = buf[i];
    int d;
    if (c >= '!' && c <= 'u') {
      d = c - '!';
    } else if (c == 'z') {
      if (digits == 0) {
        if (!put(0, 4)) break;
        continue;
      }
      d = 'z' - '!';  // inside a group "z" is read as a digit of value 89
    } else {
      continue;
    }
    value = value * 85 + static_cast<uint64_t>(d);
    if (++digits == 5) {
      if (!put(value, 4)) break;
      value = 0;
      digits = 0;
    }
  }
  if (digits >= 2) {
    const int bytes = digits - 1;
    for (; digits < 5; ++digits) value = value * 85 + 84;
    put(value, bytes);
  }
  NoteOutputCap(out.size(), maxOutput);
  buf.swap(out);
}

namespace {

// Inflates input as InflateInto does, but only counts the output: zlib writes it over and over
// into the thread's scratch block.
InflateEnd InflateCount(const uint8_t* input, size_t length, size_t cap, size_t& produced) {
  TThreadInflater& inflater = ThisThreadsInflater();
  z_stream& zs = inflater.Start();
  uint8_t* scratch = inflater.Scratch(FirstEstimate(length));
  const size_t scratchsize = inflater.ScratchSize();
  size_t fed = 0;
  produced = 0;
  for (;;) {
    if (produced >= cap) return InflateEnd::kCapped;
    if (zs.avail_in == 0 && fed < length) {
      const size_t chunk = std::min<size_t>(length - fed, UINT_MAX);
      zs.next_in = const_cast<Bytef*>(input + fed);
      zs.avail_in = static_cast<uInt>(chunk);
      fed += chunk;
    }
    const size_t room = std::min(scratchsize, cap - produced);
    zs.next_out = scratch;
    zs.avail_out = static_cast<uInt>(room);
    const int ret = inflate(&zs, Z_NO_FLUSH);
    produced += room - zs.avail_out;
    if (const std::optional<InflateEnd> end = InflateResult(ret)) return *end;
  }
}

}  // namespace

namespace {

template <class TOut>
bool InflateBufferInto(const uint8_t* input, size_t length, size_t estimate, TOut& out, int64_t maxOutput) {
  try {
    const InflateEnd end = InflateInto(input, length, estimate, OutputCap(maxOutput), out);
    if (CountedWhole(end))
      return true;
  } catch (...) {
    out = TOut();
    throw;
  }
  out = TOut();
  return false;
}

}  // namespace

bool InflateBuffer(const uint8_t* input, size_t length, size_t estimate, std::vector<uint8_t>& out,
                   int64_t maxOutput) {
  return InflateBufferInto(input, length, estimate, out, maxOutput);
}

bool InflateBuffer(const uint8_t* input, size_t length, size_t estimate, TUninitBytes& out, int64_t maxOutput) {
  return InflateBufferInto(input, length, estimate, out, maxOutput);
}

bool InflateFallback(std::vector<uint8_t>& buf, int64_t maxOutput) {
  try {
    std::vector<uint8_t> out;
    bool ok = InflateBuffer(buf.data(), buf.size(), FirstEstimate(buf.size()), out, maxOutput);
    if (!ok && !buf.empty())
      ok = InflateBuffer(buf.data(), buf.size() - 1, FirstEstimate(buf.size() - 1), out, maxOutput);
    if (ok) buf.swap(out);
    return ok;
  } catch (const std::bad_alloc&) {
  } catch (const InflateInitError&) {
  }
  buf = std::vector<uint8_t>();
  return false;
}

namespace {

enum class FlateResult { kInflated, kNotZlib, kNoMemory };

// FlateDecode of length bytes at input: out holds the result when they inflated.
FlateResult FlateDecodeTo(const uint8_t* input, size_t length, std::vector<uint8_t>& out, int64_t maxOutput) {
  try {
    const InflateEnd end = InflateInto(input, length, FirstEstimate(length), OutputCap(maxOutput), out);
    // Strictly only kStreamEnd succeeds. A cut or capped stream is left to the fallback, whose
    // first attempt would inflate the same bytes the same way: keep them instead of doing it twice.
    if (CountedWhole(end))
      return FlateResult::kInflated;
    // The fallback's first attempt is the one that just failed; its second drops the last byte.
    if (length > 0 && InflateBuffer(input, length - 1, FirstEstimate(length - 1), out, maxOutput))
      return FlateResult::kInflated;
    return FlateResult::kNotZlib;
  } catch (const std::bad_alloc&) {
  } catch (const InflateInitError&) {
  }
  out = std::vector<uint8_t>();
  return FlateResult::kNoMemory;
}

}  // namespace

void FlateDecode(std::vector<uint8_t>& buf, int64_t maxOutput) {
  std::vector<uint8_t> out;
  switch (FlateDecodeTo(buf.data(), buf.size(), out, maxOutput)) {
    case FlateResult::kInflated:
      NoteOutputCap(out.size(), maxOutput);
      buf.swap(out);
      break;
    case FlateResult::kNotZlib:
      break;
    case FlateResult::kNoMemory:
      buf = std::vector<uint8_t>();
      break;
  }
}

void FlateDecode(const uint8_t* input, size_t length, std::vector<uint8_t>& out, int64_t maxOutput) {
  switch (FlateDecodeTo(input, length, out, maxOutput)) {
    case FlateResult::kInflated:
      NoteOutputCap(out.size(), maxOutput);
      break;
    case FlateResult::kNotZlib:
      out.assign(input, input + length);
      break;
    case FlateResult::kNoMemory:
      out = std::vector<uint8_t>();
      break;
  }
}

int64_t FlateDecodedSize(const uint8_t* input, size_t length, int64_t maxOutput) {
  const size_t cap = OutputCap(maxOutput);
  try {
    size_t produced = 0;
    // The same two attempts as FlateDecode: all bytes, then all but the last.
    if (CountedWhole(InflateCount(input, length, cap, produced))) return static_cast<int64_t>(produced);
    if (length > 0 && CountedWhole(InflateCount(input, length - 1, cap, produced)))
      return static_cast<int64_t>(produced);
    return static_cast<int64_t>(length);  // no zlib data: the bytes stay as they are
  } catch (const std::bad_alloc&) {
  } catch (const InflateInitError&) {
  }
  return 0;
}

void LZWDecode(std::vector<uint8_t>& buf, int32_t earlyChange, int64_t maxOutput) {
  LzwEntry table[kLzwTableSize];
  size_t writtenAt[kLzwTableSize];  // where the output holds the code's string
  for (int i = 0; i < kLzwTableSize; ++i) {
    table[i] = {0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
    writtenAt[i] = kNotWritten;
  }

  const uint8_t* in = buf.data();
  const size_t n = buf.size();
  const uint64_t totalBits = uint64_t{n} * 8;
  auto byteAt = [&](size_t i) -> uint32_t { return i < n ? in[i] : 0; };

  LzwOutput out(OutputCap(maxOutput), n);
  uint64_t bitPos = 0;
  int width = 9;
  int nextFree = kLzwFirstFree;
  int prev = 0;
  size_t prevAt = 0;         // where prev's string was written, when it was the last one
  bool prevWritten = false;
  bool afterClear = true;    // decoding begins as if a clear code had been read
  while (bitPos < totalBits && !out.full()) {
    // A code cut by the end of the data is completed with zero bits; it is the last one.
    const bool cut = bitPos + static_cast<uint64_t>(width) > totalBits;
    const size_t byte = static_cast<size_t>(bitPos >> 3);
    const int shift = static_cast<int>(bitPos & 7);
    const uint32_t acc = (byteAt(byte) << 16) | (byteAt(byte + 1) << 8) | byteAt(byte + 2);
    const int code = static_cast<int>((acc >> (24 - shift - width)) & ((1u << width) - 1));
    bitPos += static_cast<uint64_t>(width);

    if (code == kLzwClear) {
      width = 9;
      nextFree = kLzwFirstFree;
      afterClear = true;
      if (cut) break;
      continue;
    }
    // The end code ends the data also right after a clear: an empty stream (clear, end) is
    // empty, not one zero byte.
    if (code == kLzwEnd) break;
    if (afterClear) {
      // The first code after a clear is a single byte; anything above 256 stands for 0.
      prev = code < 256 ? code : 0;
      prevAt = out.pos();
      prevWritten = true;
      out.Byte(static_cast<uint8_t>(prev));
      afterClear = false;
      if (cut) break;
      continue;
    }

    const bool known = code < nextFree;
    const uint8_t first = known ? table[code].first : table[prev].first;
    if (cut) {
      out.Byte(first);
      break;
    }
    const size_t at = out.pos();
    if (code < 256) {
      out.Byte(static_cast<uint8_t>(code));
    } else if (known && writtenAt[code] != kNotWritten) {
      out.Copy(writtenAt[code], table[code].length);
    } else if (known) {
      out.Chain(table, code);
    } else {
      // The previous string and its own first byte.
      if (prevWritten) {
        out.Copy(prevAt, table[prev].length);
      } else {
        out.Chain(table, prev);
      }
      out.Byte(first);
    }
    const int addedAt = nextFree;
    if (nextFree < kLzwTableSize) {
      // The new string is prev's followed by this one's first byte: when prev was written last,
      // the output holds it right there.
      table[nextFree] = {static_cast<uint16_t>(prev), static_cast<uint16_t>(table[prev].length + 1), first,
                         table[prev].first};
      writtenAt[nextFree] = prevWritten ? prevAt : kNotWritten;
      ++nextFree;
      if (width < 12 && int64_t{nextFree} + earlyChange >= (int64_t{1} << width)) ++width;
    }
    // A code beyond the next free one has no table string to continue from.
    prev = code > addedAt ? 0 : code;
    prevAt = at;
    prevWritten = code <= addedAt;
  }
  buf = out.Take();
  NoteOutputCap(buf.size(), maxOutput);
}

void depredict(std::vector<uint8_t>& buf, int32_t predictor, int32_t prebits, int32_t precolumns,
               int32_t precolors) {
  if (predictor != 2 && (predictor < 10 || predictor > 15)) return;
  // A row of no bytes, or of more bits than the arithmetic below can hold, is a broken stream.
  if (prebits < 1 || prebits > 16 || precolors < 1 || precolors > limits::kMaxPredictorColors || precolumns < 1) return;
  const int64_t rowBits = int64_t{prebits} * precolors * precolumns;
  const int64_t rowLen = (rowBits + 7) / 8;
  if (rowLen > static_cast<int64_t>(buf.size())) return;  // not one whole row
  if (predictor == 2) {
    UndoTiffPredictor(buf.data(), buf.size(), static_cast<size_t>(rowLen), prebits, precolors, precolumns);
  } else {
    const size_t bpp = std::max<size_t>(1, (static_cast<size_t>(prebits) * static_cast<size_t>(precolors) + 7) / 8);
    UndoPngPredictor(buf.data(), buf.size(), static_cast<size_t>(rowLen), bpp);
  }
}

void DecodeAhead(size_t count, const std::function<void(size_t)>& decode, const std::function<void(size_t)>& use) {
  std::vector<std::exception_ptr> errors(count);
  std::unique_ptr<bool[]> done(new bool[count]());
  std::mutex mutex;
  std::condition_variable decoded;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  // Decodes index i, which the caller has taken from next.
  auto decodeOne = [&](size_t i) {
    try {
      decode(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      done[i] = true;
    }
    decoded.notify_all();
  };
  // The helpers take the indices in order, so the one this thread waits for comes first.
  TLimitCounts* counts = CurrentLimitCounts();  // limits the helpers trip count for this document
  auto work = [&] {
    const TLimitCountScope scope(counts);
    while (!stop.load(std::memory_order_relaxed)) {
      const size_t i = next.fetch_add(1);
      if (i >= count) break;
      decodeOne(i);
    }
  };

  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(std::min(hardware, kMaxDecodeThreads), count) - (count > 0 ? 1 : 0);
  std::vector<std::thread> threads;
  // The helpers stop and are joined on every way out, an exception from use included.
  struct TJoiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~TJoiner() {
      stop = true;
      for (std::thread& t : threads) t.join();
    }
  } joiner{stop, threads};
  threads.reserve(helpers);
  for (size_t t = 0; t < helpers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: this one decodes the rest itself
    }
  }

  for (size_t i = 0; i < count; ++i) {
    // Not taken by a helper yet: this thread decodes it (all of them when there is no helper).
    size_t expected = i;
    if (next.compare_exchange_strong(expected, i + 1)) {
      decodeOne(i);
    } else {
      std::unique_lock<std::mutex> lock(mutex);
      decoded.wait(lock, [&] { return done[i]; });
    }
    if (errors[i]) std::rethrow_exception(errors[i]);
    use(i);
  }
}

TFilterKind FilterKindOf(std::string_view name, TFilterSet accepted) {
  for (const TFilterName& f : kFilterNames) {
    if (name == f.name || (!f.abbreviation.empty() && name == f.abbreviation)) {
      return (accepted & FilterBit(f.kind)) != 0 ? f.kind : TFilterKind::Unknown;
    }
  }
  return TFilterKind::Unknown;
}

bool DecodeByteFilter(std::vector<uint8_t>& data, TFilterKind kind, int32_t earlyChange, int64_t maxOutput) {
  switch (kind) {
    case TFilterKind::ASCIIHex:
      AsciiHEXdecode(data);
      return true;
    case TFilterKind::ASCII85:
      Ascii85decode(data, maxOutput);
      return true;
    case TFilterKind::LZW:
      LZWDecode(data, earlyChange, maxOutput);
      return true;
    case TFilterKind::Flate:
      FlateDecode(data, maxOutput);
      return true;
    case TFilterKind::RunLength:
      RunLengthdecode(data, maxOutput);
      return true;
    default:
      return false;
  }
}

}  // namespace vellumor
