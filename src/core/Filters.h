// Stream decoders: each takes a stream's bytes and replaces them with the decoded bytes. None
// reports failure: damaged data gives shorter, partial or undecoded output, so a page with one
// bad stream still shows the rest. Every decoder that can expand its input stops at an output
// cap (kMaxDecodedStreamBytes unless a caller passes a smaller one) and keeps what it produced,
// as if the stream had been cut there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/Limits.h"

namespace vellumor {

// The standard filters (ISO 32000-1, 7.4.1, table 6) by their names in a /Filter entry. Every
// reader looks names up here and says which filters it accepts; a name outside that set is one it
// cannot decode.
enum class TFilterKind : uint8_t { Unknown, ASCIIHex, ASCII85, LZW, Flate, RunLength, CCITTFax, JBIG2, DCT, JPX, Crypt };

struct TFilterName {
  TFilterKind kind;
  std::string_view name;
  std::string_view abbreviation;  // empty where there is none
};

// Full names and the abbreviations of inline images (8.9.7, table 94), which readers accept in
// stream dictionaries as well. JBIG2, JPX and Crypt have no abbreviation.
inline constexpr TFilterName kFilterNames[] = {
    {TFilterKind::ASCIIHex, "/ASCIIHexDecode", "/AHx"}, {TFilterKind::ASCII85, "/ASCII85Decode", "/A85"},
    {TFilterKind::LZW, "/LZWDecode", "/LZW"},           {TFilterKind::Flate, "/FlateDecode", "/Fl"},
    {TFilterKind::RunLength, "/RunLengthDecode", "/RL"}, {TFilterKind::CCITTFax, "/CCITTFaxDecode", "/CCF"},
    {TFilterKind::JBIG2, "/JBIG2Decode", ""},           {TFilterKind::DCT, "/DCTDecode", "/DCT"},
    {TFilterKind::JPX, "/JPXDecode", ""},               {TFilterKind::Crypt, "/Crypt", ""},
};

// A set of filter kinds, one bit each.
using TFilterSet = uint32_t;
constexpr TFilterSet FilterBit(TFilterKind kind) { return TFilterSet{1} << static_cast<unsigned>(kind); }

// The filters that need nothing but the bytes (no parameters, no image decoder).
inline constexpr TFilterSet kByteFilters = FilterBit(TFilterKind::ASCIIHex) | FilterBit(TFilterKind::ASCII85) |
                                           FilterBit(TFilterKind::LZW) | FilterBit(TFilterKind::Flate) |
                                           FilterBit(TFilterKind::RunLength);

// The kind a name (with its slash, full or abbreviated, case as written) stands for when accepted
// holds it; Unknown otherwise.
TFilterKind FilterKindOf(std::string_view name, TFilterSet accepted = ~TFilterSet{0});

// Applies one of kByteFilters to data (LZW with earlyChange); false, data unchanged, for any
// other kind. AsciiHex output is never longer than its input, so it needs no cap.
bool DecodeByteFilter(std::vector<uint8_t>& data, TFilterKind kind, int32_t earlyChange = 1,
                      int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// ASCIIHexDecode. Bytes other than hex digits are skipped, ">" too; an odd last digit is dropped.
void AsciiHEXdecode(std::vector<uint8_t>& buf);

// RunLengthDecode. A literal run cut by the end of the data copies what is there.
void RunLengthdecode(std::vector<uint8_t>& buf, int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// ASCII85Decode. A leading "%" line is skipped; without "~>" the last byte is not data.
void Ascii85decode(std::vector<uint8_t>& buf, int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// FlateDecode: a strict inflation of the whole buffer, then InflateFallback. A stream cut short
// keeps the bytes inflated up to the cut; bytes that are no zlib data stay as they are; when
// memory runs out the buffer is left empty.
void FlateDecode(std::vector<uint8_t>& buf, int64_t maxOutput = limits::kMaxDecodedStreamBytes);
// The same for length bytes at input, which stay as they are; out gets what buf would hold.
void FlateDecode(const uint8_t* input, size_t length, std::vector<uint8_t>& out,
                 int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// Tolerant inflation of the whole buffer, then of all its bytes but the last (a broken checksum
// or one stray byte at the end). False when both fail: the buffer then keeps its bytes. When
// memory runs out the buffer becomes empty and the result is false.
bool InflateFallback(std::vector<uint8_t>& buf, int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// The number of bytes FlateDecode(input, length, out, maxOutput) would leave in out, counted
// through a small window instead of held: a large embedded file can be sized without its copy.
// 0 when memory runs out.
int64_t FlateDecodedSize(const uint8_t* input, size_t length, int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// One tolerant inflation of input[0, length) into out, whose first size is estimate (one growth
// step when 0). A stream that ends before its end marker, or reaches maxOutput, succeeds with
// what was inflated; a data error or a preset dictionary fails (out is then empty). Throws
// std::bad_alloc when memory runs out and InflateInitError when zlib cannot start.
bool InflateBuffer(const uint8_t* input, size_t length, size_t estimate, std::vector<uint8_t>& out,
                   int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// Bytes that resize() leaves as they are: a large output is written once by zlib instead of
// being zero-filled first.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using TUninitBytes = std::vector<uint8_t, TNoInitAllocator<uint8_t>>;

// InflateBuffer into a TUninitBytes: out's size is the number of bytes inflated, all written.
bool InflateBuffer(const uint8_t* input, size_t length, size_t estimate, TUninitBytes& out,
                   int64_t maxOutput = limits::kMaxDecodedStreamBytes);

struct InflateInitError : std::runtime_error {
  InflateInitError() : std::runtime_error("Error ") {}
};

// LZWDecode with the stream's /EarlyChange (1 unless the stream says otherwise).
void LZWDecode(std::vector<uint8_t>& buf, int32_t earlyChange = 1,
               int64_t maxOutput = limits::kMaxDecodedStreamBytes);

// Removes a TIFF (2) or PNG (10 to 15) predictor in place; other predictor values do nothing.
// The buffer keeps its size: the decoded whole rows are packed at its start and the caller,
// which knows the geometry, uses rows x row length bytes. Parameters that give no sensible row
// (0 or negative, BitsPerComponent above 16, more than limits::kMaxPredictorColors colours) leave the
// data unchanged.
void depredict(std::vector<uint8_t>& buf, int32_t predictor, int32_t prebits, int32_t precolumns,
               int32_t precolors);

// For callers with many independent streams: decode(0) .. decode(count - 1) run on a few threads,
// each on its own data, while this thread calls use(i) for i in order as soon as decode(i) is
// done (decoding it itself when no other thread has taken it yet). An exception from decode(i)
// is thrown at i's turn, after the other threads have stopped.
void DecodeAhead(size_t count, const std::function<void(size_t)>& decode, const std::function<void(size_t)>& use);

}  // namespace vellumor
