// A CMap given as a Type0 font's /Encoding stream: how a string splits into codes (its codespace
// ranges of one to four bytes) and which CID each code selects (cidrange and cidchar), with the
// mappings of the CMap it builds on (/UseCMap, the usecmap operator). ISO 32000-1, 9.7.5 and
// 9.7.6.2.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vellumor {

class TEncodingCMap {
 public:
  struct TCodespace {
    uint32_t low = 0, high = 0;
    uint8_t bytes = 1;
  };
  struct TCidRange {
    uint32_t low = 0, high = 0;
    uint32_t cid = 0;
  };

  // Reads the CMap program. `usecmapname` gets the name an usecmap operator gives (without its
  // slash), empty when there is none.
  static std::shared_ptr<TEncodingCMap> Parse(std::span<const uint8_t> text, std::string* usecmapname = nullptr);
  // The CMap a predefined Identity-H or Identity-V names: two-byte codes, each its own CID.
  static std::shared_ptr<TEncodingCMap> Identity(bool vertical);
  // A predefined CMap by its name (no slash): the Identity ones, else the CMap resource file of
  // that name in the installed CMap folders (Debian's poppler-data), with the CMaps it uses in
  // turn. Null when the name is not a plain resource name or no file has it. Each is read once.
  static std::shared_ptr<const TEncodingCMap> Predefined(std::string_view name);

  // Mappings this CMap does not have come from `parent`; so do its codespaces when it has none.
  void SetParent(std::shared_ptr<const TEncodingCMap> parent);

  // The next code of `bytes` from `pos`: its value and how many bytes it takes (1 to 4, never more
  // than are left, at least 1).
  size_t NextCode(std::span<const uint8_t> bytes, size_t pos, uint32_t& code) const;
  // The CID of a code; 0 (.notdef) when no mapping holds it. A unit `Unit` gave for a code of
  // three or four bytes stands for that code.
  uint32_t CID(uint32_t code) const;
  // Code strings hold one 16-bit unit a code. A code up to 0xFFFF is its own unit; a wider one
  // (three- and four-byte codespaces, UTF-8 and UTF-32 CMaps) gets a unit no one- or two-byte
  // codespace range holds, set aside for each code this CMap maps; an unmapped one a unit that
  // selects .notdef.
  uint32_t Unit(uint32_t code) const;
  // The code a unit stands for and how many bytes it is written in (the way back of `Unit`).
  uint32_t CodeOfUnit(uint32_t unit, int& bytes) const;
  // True when the code is a one-byte code of the codespace (word spacing applies to code 32 only
  // as a one-byte code).
  bool IsSingleByte(uint32_t code) const;
  // 1 for vertical writing (/WMode 1).
  int32_t WMode() const { return wmode_; }
  void SetWMode(int32_t wmode) { wmode_ = wmode; }
  // Every codespace range has one-byte bounds.
  bool SingleByte() const;
  // Some codespace range holds codes of three or four bytes.
  bool WideCodes() const { return wide_; }

 private:
  // Units set aside for wide codes: `count` codes from `code` on have the units from `unit` on.
  struct TWideBlock {
    uint32_t code = 0;
    uint32_t unit = 0;
    uint32_t count = 0;
  };

  const std::vector<TCodespace>& Codespaces() const;
  bool Lookup(uint32_t code, uint32_t& cid) const;
  // The blocks, made on first use (the mappings of the parents count, which come after parsing).
  void MakeWideUnits() const;
  const TWideBlock* BlockOfUnit(uint32_t unit) const;

  std::vector<TCodespace> codespaces_;
  std::vector<TCidRange> ranges_;  // sorted by low
  std::shared_ptr<const TEncodingCMap> parent_;
  bool identity_ = false;
  int32_t wmode_ = 0;
  bool wide_ = false;  // some codespace range has codes of three or four bytes
  mutable std::once_flag wideonce_;
  mutable std::vector<TWideBlock> widebycode_;  // sorted by code
  mutable std::vector<TWideBlock> widebyunit_;  // sorted by unit
  mutable uint32_t notdefunit_ = 0;             // 0: no unit was free
};

}  // namespace vellumor
