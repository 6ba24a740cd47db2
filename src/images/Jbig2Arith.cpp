// MQ arithmetic decoding (ITU-T T.88 Annex E) and the integer and symbol-ID procedures of
// Annex A.
#include "images/Jbig2Arith.h"

#include <algorithm>
#include <array>

namespace vellumor::jbig2 {

namespace {

// T.88 Table E.1: Qe, NMPS, NLPS, SWITCH.
struct QeRow {
  uint16_t qe;
  uint8_t nmps, nlps, sw;
};
constexpr QeRow kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

constexpr std::array<MqState, 94> MakeStates() {
  std::array<MqState, 94> s{};
  for (int i = 0; i < 47; ++i)
    for (int mps = 0; mps < 2; ++mps) {
      // Row and MPS share one index, row * 2 + mps, so the switch is settled here and MqDecode
      // need not test it. Row 0 has it set: state 0 goes to 2 after an MPS, but to 3 (row 1, MPS
      // 1) after an LPS.
      const int lpsMps = kQe[i].sw ? 1 - mps : mps;
      s[static_cast<size_t>(i * 2 + mps)] = {kQe[i].qe, static_cast<uint8_t>(kQe[i].nmps * 2 + mps),
                                             static_cast<uint8_t>(kQe[i].nlps * 2 + lpsMps)};
    }
  return s;
}

}  // namespace

constinit const std::array<MqState, 94> kMqStates = MakeStates();

void MqDecoder::MqInitDecoder(std::span<const uint8_t> data) {
  data_ = data.data();
  size_ = data.size();
  pos_ = 0;
  pastEnd_ = 0;
  c_ = static_cast<uint32_t>(At(0)) << 16;
  // Sets ct_ to 8, or 7 after a stuffed byte, so it needs no reset before; the shift by 7 then
  // leaves 1 or 0 bits until the next fetch.
  ByteIn();
  c_ <<= 7;
  ct_ -= 7;
  a_ = 0x8000;
}

// T.88 BYTEIN. After 0xFF a byte above 0x8F is a marker: it stays unread and 1 bits are fed;
// past the end of the data every byte reads as 0xFF, with the same effect.
void MqDecoder::ByteIn() {
  if (At(pos_) == 0xFF) {
    const uint8_t b1 = At(pos_ + 1);
    if (b1 > 0x8F) {
      c_ += 0xFF00;
      ct_ = 8;
      // pos_ stays here, so each further call counts again; Exhausted() tests this count.
      ++pastEnd_;
    } else {
      ++pos_;
      // After 0xFF a byte brings only seven new bits, hence the shift by 9 instead of 8 and the
      // count of 7.
      c_ += static_cast<uint32_t>(b1) << 9;
      ct_ = 7;
    }
  } else {
    ++pos_;
    if (pos_ >= size_) ++pastEnd_;
    c_ += static_cast<uint32_t>(At(pos_)) << 8;
    ct_ = 8;
  }
}

std::optional<int64_t> DecodeInteger(MqDecoder& mq, IntContexts& ctx) {
  uint32_t prev = 1;
  auto bit = [&] {
    const int d = mq.MqDecode(ctx.cx[prev]);
    // From 256 on, bit 8 stays 1 above the last eight decoded bits, which keeps the index below
    // 512: 357 followed by a 1 bit makes 715, masked 203, then 459.
    prev = prev < 256 ? (prev << 1) | static_cast<uint32_t>(d) : (((prev << 1) | static_cast<uint32_t>(d)) & 511) | 256;
    return d;
  };
  auto bits = [&](int n) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bit();
    return v;
  };
  const int s = bit();
  int64_t v;
  // Each further 1 in the prefix picks a wider class that starts where the last one ended: 0 to 3,
  // 4 to 19, 20 to 83 and so on. Sign 1, prefix 1 0 and bits 0101 give -(5 + 4) = -9.
  if (!bit()) v = bits(2);
  else if (!bit()) v = bits(4) + 4;
  else if (!bit()) v = bits(6) + 20;
  else if (!bit()) v = bits(8) + 84;
  else if (!bit()) v = bits(12) + 340;
  else v = bits(32) + 4436;
  // Only the first class can yield 0, so a negative zero is free to mean OOB.
  if (s && v == 0) return std::nullopt;
  return s ? -v : v;
}

uint32_t DecodeIAID(MqDecoder& mq, uint8_t* contexts, int len) {
  uint32_t prev = 1;
  // The leading 1 keeps codes of different lengths in separate contexts: with len 3, bits 1, 0, 1
  // take prev through 3 and 6 to 13, and 13 - 8 = 5.
  for (int i = 0; i < len; ++i) prev = (prev << 1) | static_cast<uint32_t>(mq.MqDecode(contexts[prev]));
  return prev - (uint32_t{1} << len);
}

void ArithContexts::Reset(int len) {
  std::fill(gb.begin(), gb.end(), uint8_t{0});
  std::fill(gr.begin(), gr.end(), uint8_t{0});
  // A new IntContexts member must join this list, or Reset would leave its adapted states in
  // place.
  for (IntContexts* c : {&iadh, &iadw, &iaex, &iaai, &iardx, &iardy, &iafs, &iads, &iait, &iari, &iardw, &iardh, &iadt})
    *c = IntContexts{};
  iaidLen = len;
  iaid.assign(size_t{1} << len, 0);
}

}  // namespace vellumor::jbig2
