// Group 4 coding (ITU-T T.6, with the two-dimensional procedure of T.4 4.2.1.3): each row is
// coded against the one above it (an all-white row before the first) in pass, vertical and
// horizontal modes. Rows are held as their changing elements, so a row costs its changes, not
// its pixels.
#include "platform/codecs/CcittG4Encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "images/FaxCodes.h"

namespace vellumor {

bool CcittG4Encoder::openccittfile(const std::filesystem::path& file) {
  file_.close();
  file_.open(file, std::ios::binary | std::ios::trunc);
  return file_.is_open();
}

bool CcittG4Encoder::closeccittfile() {
  if (!file_.is_open()) return false;
  file_.write(reinterpret_cast<const char*>(out_.data()), static_cast<std::streamsize>(out_.size()));
  const bool ok = static_cast<bool>(file_);
  file_.close();
  return ok;
}

void CcittG4Encoder::g4j_initialize(int32_t width, int32_t height) {
  width_ = std::max(width, 0);
  cur_.clear();
  ref_.clear();
  x_ = 0;
  black_ = false;
  out_.clear();
  acc_ = 0;
  nacc_ = 0;
}

void CcittG4Encoder::g4j_encode_white(int32_t run) {
  if (run <= 0) return;
  if (black_) cur_.push_back(static_cast<int32_t>(std::min<int64_t>(x_, INT32_MAX)));
  black_ = false;
  x_ += run;
}

void CcittG4Encoder::g4j_encode_black(int32_t run) {
  if (run <= 0) return;
  if (!black_) cur_.push_back(static_cast<int32_t>(std::min<int64_t>(x_, INT32_MAX)));
  black_ = true;
  x_ += run;
}

void CcittG4Encoder::g4j_encode_new_row() {
  while (!cur_.empty() && cur_.back() >= width_) cur_.pop_back();
  // A row that ends black before the width goes on white.
  if (black_ && x_ < width_) cur_.push_back(static_cast<int32_t>(x_));
  EncodeRow();
}

void CcittG4Encoder::g4j_encode_row(const uint8_t* row, bool setIsBlack) {
  cur_.clear();
  // Pixels are read as 1 for black; `colour` is 0xFF while the pixels so far are black, else 0.
  const uint8_t flip = setIsBlack ? 0x00 : 0xFF;
  const uint64_t flip64 = setIsBlack ? 0 : ~uint64_t{0};
  uint8_t colour = 0;
  const int32_t bytes = (width_ + 7) / 8;
  for (int32_t b = 0; b < bytes;) {
    // Whole words of the current colour hold no change.
    if (b + 8 <= bytes) {
      uint64_t word;
      std::memcpy(&word, row + b, 8);
      if ((word ^ flip64) == (colour ? ~uint64_t{0} : 0)) {
        b += 8;
        continue;
      }
    }
    const auto v = static_cast<uint8_t>(row[b] ^ flip);
    // Bits that differ from the pixel on their left (the first from the colour so far).
    auto changes = static_cast<uint32_t>((v ^ (v >> 1 | (colour & 0x80))) & 0xFF);
    while (changes) {
      const int bit = static_cast<int>(std::bit_width(changes)) - 1;
      const int32_t x = b * 8 + (7 - bit);
      if (x >= width_) break;  // padding after the last pixel
      cur_.push_back(x);
      changes &= ~(1u << bit);
    }
    colour = (v & 1) ? 0xFF : 0;
    ++b;
  }
  black_ = false;
  x_ = 0;
  EncodeRow();
}

void CcittG4Encoder::g4j_encode_EOFB() {
  PutBits(fax::kEolCode, fax::kEolLength);
  PutBits(fax::kEolCode, fax::kEolLength);
  if (nacc_ > 0) PutBits(0, 8 - nacc_);
}

void CcittG4Encoder::PutBits(uint32_t bits, int length) {
  acc_ = acc_ << length | (bits & ((uint64_t{1} << length) - 1));
  nacc_ += length;
  while (nacc_ >= 8) {
    nacc_ -= 8;
    out_.push_back(static_cast<uint8_t>(acc_ >> nacc_));
  }
}

void CcittG4Encoder::PutRun(bool black, int64_t run) {
  while (run > 2560) {
    const fax::RunCode& c = fax::MakeUpCode(black, 2560);
    PutBits(c.bits, c.length);
    run -= 2560;
  }
  if (run >= 64) {
    const fax::RunCode& c = fax::MakeUpCode(black, static_cast<int32_t>(run & ~int64_t{63}));
    PutBits(c.bits, c.length);
    run &= 63;
  }
  const fax::RunCode& c = fax::TerminatingCode(black, static_cast<int32_t>(run));
  PutBits(c.bits, c.length);
}

void CcittG4Encoder::EncodeRow() {
  const int32_t w = width_;
  // Sentinels: every search ends at the row end.
  cur_.insert(cur_.end(), 2, w);
  ref_.insert(ref_.end(), 3, w);
  auto put = [this](fax::Mode m) {
    const fax::ModeCode c = fax::ModeCodeOf(m);
    PutBits(c.bits, c.length);
  };
  int32_t a0 = -1;  // the imaginary white pixel before the row
  bool black = false;
  size_t ia = 0, ib = 0;
  while (a0 < w) {
    while (cur_[ia] <= a0) ++ia;
    const int32_t a1 = cur_[ia];
    while (ref_[ib] <= a0) ++ib;
    // b1 turns to the colour opposite a0's: changes at even indexes turn black.
    const size_t i = ib + ((ib & 1) != static_cast<size_t>(black));
    const int32_t b1 = ref_[i], b2 = ref_[i + 1];
    if (b2 < a1) {
      put(fax::Mode::Pass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      static constexpr fax::Mode kVertical[] = {fax::Mode::VL3, fax::Mode::VL2, fax::Mode::VL1, fax::Mode::V0,
                                                fax::Mode::VR1, fax::Mode::VR2, fax::Mode::VR3};
      put(kVertical[a1 - b1 + 3]);
      a0 = a1;
      black = !black;
    } else {
      const int32_t a2 = cur_[ia + 1];
      put(fax::Mode::Horizontal);
      PutRun(black, a1 - std::max(a0, 0));
      PutRun(!black, a2 - a1);
      a0 = a2;
    }
  }
  cur_.resize(cur_.size() - 2);
  std::swap(cur_, ref_);
  cur_.clear();
  x_ = 0;
  black_ = false;
}

std::vector<uint8_t> CcittG4EncodeImage(const uint8_t* topRow, int64_t stride, int32_t width, int32_t height,
                                        bool setIsBlack) {
  CcittG4Encoder enc;
  enc.g4j_initialize(width, height);
  for (int32_t y = 0; y < height; ++y) enc.g4j_encode_row(topRow + y * stride, setIsBlack);
  enc.g4j_encode_EOFB();
  return enc.TakeData();
}

}  // namespace vellumor
