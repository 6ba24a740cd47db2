// The T.4 code words as text, turned into lookup tables once, the first time a decoder or the
// encoder needs them.
#include "images/FaxCodes.h"

#include <array>
#include <cstdlib>
#include <iterator>

namespace vellumor::fax {
namespace {

// Runs 0 to 63, then make-up runs 64 to 1728 (T.4 tables 2 and 3).
constexpr const char* kWhiteStrings[] = {
    "00110101", "000111", "0111", "1000", "1011", "1100", "1110", "1111", "10011", "10100",
    "00111", "01000", "001000", "000011", "110100", "110101", "101010", "101011", "0100111",
    "0001100", "0001000", "0010111", "0000011", "0000100", "0101000", "0101011", "0010011",
    "0100100", "0011000", "00000010", "00000011", "00011010", "00011011", "00010010", "00010011",
    "00010100", "00010101", "00010110", "00010111", "00101000", "00101001", "00101010",
    "00101011", "00101100", "00101101", "00000100", "00000101", "00001010", "00001011",
    "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011",
    "00110100",
    // make-up 64 .. 1728
    "11011", "10010", "010111", "0110111", "00110110", "00110111", "01100100", "01100101",
    "01101000", "01100111", "011001100", "011001101", "011010010", "011010011", "011010100",
    "011010101", "011010110", "011010111", "011011000", "011011001", "011011010", "011011011",
    "010011000", "010011001", "010011010", "011000", "010011011"};

// The position in the list gives the run: entries 0 to 63 stand for themselves, entry 64 for run
// 64 and entry 90 for run 1728. Moving a string therefore changes its meaning.
constexpr const char* kBlackStrings[] = {
    "0000110111", "010", "11", "10", "011", "0011", "0010", "00011", "000101", "000100",
    "0000100", "0000101", "0000111", "00000100", "00000111", "000011000", "0000010111",
    "0000011000", "0000001000", "00001100111", "00001101000", "00001101100", "00000110111",
    "00000101000", "00000010111", "00000011000", "000011001010", "000011001011", "000011001100",
    "000011001101", "000001101000", "000001101001", "000001101010", "000001101011",
    "000011010010", "000011010011", "000011010100", "000011010101", "000011010110",
    "000011010111", "000001101100", "000001101101", "000011011010", "000011011011",
    "000001010100", "000001010101", "000001010110", "000001010111", "000001100100",
    "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001",
    "000000101011", "000000101100", "000001011010", "000001100110", "000001100111",
    // make-up 64 .. 1728
    "0000001111", "000011001000", "000011001001", "000001011011", "000000110011", "000000110100",
    "000000110101", "0000001101100", "0000001101101", "0000001001010", "0000001001011",
    "0000001001100", "0000001001101", "0000001110010", "0000001110011", "0000001110100",
    "0000001110101", "0000001110110", "0000001110111", "0000001010010", "0000001010011",
    "0000001010100", "0000001010101", "0000001011010", "0000001011011", "0000001100100",
    "0000001100101"};

// Extended make-up runs 1792 to 2560, the same for both colours (T.4 table 3).
constexpr const char* kExtendedStrings[] = {
    "00000001000", "00000001100", "00000001101", "000000010010", "000000010011", "000000010100",
    "000000010101", "000000010110", "000000010111", "000000011100", "000000011101",
    "000000011110", "000000011111"};

// Terminating codes, make-up codes and extended codes follow each other in this order, 104 in all.
// MakeUpCode computes its index from that layout.
constexpr int kCodesPerColour = 64 + 27 + 13;
// A lost or doubled string would shift the run of those after it; a wrong count stops the build
// here.
static_assert(std::size(kWhiteStrings) == 64 + 27 && std::size(kBlackStrings) == 64 + 27);
static_assert(std::size(kExtendedStrings) == 13);

// In codes and lookup, index 0 is white and 1 is black, so a bool can pick the colour directly.
struct Tables {
  std::array<RunCode, kCodesPerColour> codes[2];
  std::array<RunEntry, 1 << kRunLookupBits> lookup[2];
  std::array<ModeEntry, 1 << kModeLookupBits> modes;
};

// The length has to be kept beside the bits because leading zeros vanish in the number: black "11"
// (run 2) and "0011" (run 5) both give bits 3, with lengths 2 and 4.
RunCode MakeCode(uint16_t run, const char* s) {
  RunCode c{run, 0, 0};
  for (; *s; ++s) c.bits = static_cast<uint16_t>(c.bits << 1 | (*s == '1')), ++c.length;
  return c;
}

const Tables& Get() {
  // Built on the first call, once even if several threads arrive together, and kept until the
  // program ends. The pointers, references and spans handed out below therefore stay valid.
  static const Tables tables = [] {
    Tables t{};
    for (int colour = 0; colour < 2; ++colour) {
      const char* const* strings = colour ? kBlackStrings : kWhiteStrings;
      auto& codes = t.codes[colour];
      for (int i = 0; i < 64 + 27; ++i)
        codes[i] = MakeCode(static_cast<uint16_t>(i < 64 ? i : (i - 63) * 64), strings[i]);
      // The shared codes are entered for both colours, at indexes 91 to 103, for runs 1792 to
      // 2560.
      for (int i = 0; i < 13; ++i)
        codes[64 + 27 + i] = MakeCode(static_cast<uint16_t>(1792 + i * 64), kExtendedStrings[i]);
      for (const RunCode& c : codes) {
        // A code shorter than 13 bits fills an entry for every way the remaining bits can fall, so
        // a single lookup finds it whatever follows. Black "11" leaves 11 bits free: it starts at
        // 3 << 11 = 6144 and fills 2048 entries, up to 8191.
        const int free = kRunLookupBits - c.length;
        const uint32_t first = uint32_t{c.bits} << free;
        for (uint32_t k = 0; k < (1u << free); ++k) {
          RunEntry& e = t.lookup[colour][first | k];
          if (e.length) std::abort();  // two codes share a prefix: the table text is wrong
          // Patterns that no code fills keep length 0 from the value-initialised tables, which is
          // how a decoder recognises them.
          e = RunEntry{c.run, c.length, static_cast<uint8_t>(c.run >= 64)};
        }
      }
    }
    // The same idea for modes: v is the next 7 bits, and each shift leaves just the bits of the
    // code being tested. For example, 0001010 is 10, and 10 >> 3 is 1, so it is Pass with length
    // 4; the last three bits belong to what follows.
    for (uint32_t v = 0; v < (1u << kModeLookupBits); ++v) {
      // Only v = 0 keeps this default, since the tests below cover 1 to 127.
      ModeEntry e{Mode::Zeros, 7};
      if (v & 0x40) e = {Mode::V0, 1};
      else if ((v >> 4) == 3) e = {Mode::VR1, 3};
      else if ((v >> 4) == 2) e = {Mode::VL1, 3};
      else if ((v >> 4) == 1) e = {Mode::Horizontal, 3};
      else if ((v >> 3) == 1) e = {Mode::Pass, 4};
      else if ((v >> 1) == 3) e = {Mode::VR2, 6};
      else if ((v >> 1) == 2) e = {Mode::VL2, 6};
      else if (v == 3) e = {Mode::VR3, 7};
      else if (v == 2) e = {Mode::VL3, 7};
      else if (v == 1) e = {Mode::Extension, 7};
      t.modes[v] = e;
    }
    return t;
  }();
  return tables;
}

}  // namespace

std::span<const RunCode> RunCodes(bool black) { return Get().codes[black]; }

// The run is the index, unchecked, and this holds for terminating runs only: 65 would fetch the
// code of run 128.
const RunCode& TerminatingCode(bool black, int32_t run) { return Get().codes[black][run]; }

// Works across both make-up ranges because they are adjacent: 64 gives index 64, 1728 gives 90,
// 1792 gives 91 and 2560 gives 103. A run below 64 would land on the terminating code 63.
const RunCode& MakeUpCode(bool black, int32_t run) { return Get().codes[black][63 + run / 64]; }

// Index it with Peek(kRunLookupBits), then skip only the length found, not all 13 bits.
const RunEntry* RunTable(bool black) { return Get().lookup[black].data(); }

const ModeEntry* ModeTable() { return Get().modes.data(); }

// The reverse of the mode table built in Get; a code changed in one place must change in the
// other, or the encoder and the decoders disagree. The length carries the leading zeros, as in
// VR2, whose 6 bits have the value 3.
ModeCode ModeCodeOf(Mode m) {
  switch (m) {
    case Mode::Pass: return {4, 0b0001};
    case Mode::Horizontal: return {3, 0b001};
    case Mode::V0: return {1, 0b1};
    case Mode::VR1: return {3, 0b011};
    case Mode::VR2: return {6, 0b000011};
    case Mode::VR3: return {7, 0b0000011};
    case Mode::VL1: return {3, 0b010};
    case Mode::VL2: return {6, 0b000010};
    case Mode::VL3: return {7, 0b0000010};
    case Mode::Extension: return {7, 0b0000001};
    case Mode::Zeros: break;
  }
  // Length 0 means that there is nothing to write.
  return {0, 0};
}

}  // namespace vellumor::fax
