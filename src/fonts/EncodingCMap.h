// A CMap given as a Type0 font's /Encoding stream: how a string splits into codes (its codespace
// ranges of one to four bytes) and which CID each code selects (cidrange and cidchar), with the
// mappings of the CMap it builds on (/UseCMap, the usecmap operator). ISO 32000-1, 9.7.5 and
// 9.7.6.2.
#pragma once

#include <cstdint>
#include <memory>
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
  // The CID of a code; 0 (.notdef) when no mapping holds it.
  uint32_t CID(uint32_t code) const;
  // True when the code is a one-byte code of the codespace (word spacing applies to code 32 only
  // as a one-byte code).
  bool IsSingleByte(uint32_t code) const;
  // 1 for vertical writing (/WMode 1).
  int32_t WMode() const { return wmode_; }
  void SetWMode(int32_t wmode) { wmode_ = wmode; }
  // Every codespace range has one-byte bounds.
  bool SingleByte() const;

 private:
  const std::vector<TCodespace>& Codespaces() const;
  bool Lookup(uint32_t code, uint32_t& cid) const;

  std::vector<TCodespace> codespaces_;
  std::vector<TCidRange> ranges_;  // sorted by low
  std::shared_ptr<const TEncodingCMap> parent_;
  bool identity_ = false;
  int32_t wmode_ = 0;
};

}  // namespace vellumor
