// A text of an annotation record that is usually empty or kept only for the writer: one
// pointer, and an exactly sized block when it holds text. An annotation record carries two dozen
// of these; as full strings they made a link record more than a kilobyte.
//
// A block never changes once made, so copies share it: thousands of fields and appearances of a
// form hold one /DR or /Resources text. Records live on the document's thread, so the count of
// holders is a plain integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace vellumor {

class TEntryText {
 public:
  static constexpr size_t npos = std::u16string::npos;

  TEntryText() = default;
  TEntryText(std::u16string_view s) { Set(s); }
  TEntryText(const char16_t* s) { Set(s); }
  TEntryText(const std::u16string& s) { Set(s); }
  TEntryText(const TEntryText& o) noexcept : block_(o.block_) { Retain(); }
  TEntryText(TEntryText&& o) noexcept : block_(std::exchange(o.block_, nullptr)) {}
  ~TEntryText() { Release(); }

  TEntryText& operator=(const TEntryText& o) noexcept {
    if (block_ != o.block_) {
      o.Retain();
      Release();
      block_ = o.block_;
    }
    return *this;
  }
  TEntryText& operator=(TEntryText&& o) noexcept {
    if (this != &o) {
      Release();
      block_ = std::exchange(o.block_, nullptr);
    }
    return *this;
  }
  TEntryText& operator=(std::u16string_view s) {
    Set(s);
    return *this;
  }
  TEntryText& operator=(const std::u16string& s) {
    Set(s);
    return *this;
  }
  TEntryText& operator=(const char16_t* s) {
    Set(s);
    return *this;
  }
  TEntryText& operator+=(std::u16string_view s) {
    if (!s.empty()) Set(str() + std::u16string(s));
    return *this;
  }

  size_t size() const {
    if (!block_) return 0;
    uint32_t n = 0;
    std::memcpy(&n, block_, sizeof n);
    return n;
  }
  size_t length() const { return size(); }
  bool empty() const { return block_ == nullptr; }
  void clear() {
    Release();
    block_ = nullptr;
  }
  const char16_t* data() const { return block_ ? block_ + kHeader : u""; }
  const char16_t* begin() const { return data(); }
  const char16_t* end() const { return data() + size(); }
  char16_t operator[](size_t i) const { return data()[i]; }
  char16_t front() const { return data()[0]; }
  char16_t back() const { return data()[size() - 1]; }

  std::u16string_view view() const { return {data(), size()}; }
  std::u16string str() const { return std::u16string(view()); }
  operator std::u16string_view() const { return view(); }
  operator std::u16string() const { return str(); }

  bool starts_with(std::u16string_view s) const { return view().starts_with(s); }
  bool ends_with(std::u16string_view s) const { return view().ends_with(s); }
  size_t find(std::u16string_view s, size_t pos = 0) const { return view().find(s, pos); }
  size_t find(char16_t c, size_t pos = 0) const { return view().find(c, pos); }
  size_t rfind(std::u16string_view s, size_t pos = npos) const { return view().rfind(s, pos); }
  std::u16string substr(size_t pos = 0, size_t n = npos) const { return std::u16string(view().substr(pos, n)); }
  int compare(std::u16string_view s) const { return view().compare(s); }

  friend bool operator==(const TEntryText& a, const TEntryText& b) { return a.view() == b.view(); }
  friend bool operator==(const TEntryText& a, std::u16string_view b) { return a.view() == b; }
  friend bool operator==(const TEntryText& a, const std::u16string& b) { return a.view() == b; }
  friend bool operator==(const TEntryText& a, const char16_t* b) { return a.view() == std::u16string_view(b); }
  friend std::u16string operator+(const TEntryText& a, std::u16string_view b) { return a.str() + std::u16string(b); }
  friend std::u16string operator+(std::u16string_view a, const TEntryText& b) { return std::u16string(a) + b.str(); }
  friend std::u16string operator+(const char16_t* a, const TEntryText& b) { return std::u16string(a) + b.str(); }
  friend std::u16string operator+(const std::u16string& a, const TEntryText& b) { return a + b.str(); }

 private:
  // The length takes the first two units of the block, the count of holders the next two.
  static constexpr size_t kCountAt = sizeof(uint32_t) / sizeof(char16_t);
  static constexpr size_t kHeader = 2 * kCountAt;

  uint32_t Holders() const {
    uint32_t n = 0;
    std::memcpy(&n, block_ + kCountAt, sizeof n);
    return n;
  }
  void SetHolders(uint32_t n) const { std::memcpy(block_ + kCountAt, &n, sizeof n); }
  void Retain() const {
    if (block_) SetHolders(Holders() + 1);
  }
  void Release() {
    if (!block_) return;
    const uint32_t n = Holders();
    if (n <= 1)
      delete[] block_;
    else
      SetHolders(n - 1);
  }

  void Set(std::u16string_view s) {
    char16_t* block = nullptr;
    if (!s.empty()) {
      block = new char16_t[kHeader + s.size()];
      const uint32_t n = static_cast<uint32_t>(s.size()), one = 1;
      std::memcpy(block, &n, sizeof n);
      std::memcpy(block + kCountAt, &one, sizeof one);
      std::memcpy(block + kHeader, s.data(), s.size() * sizeof(char16_t));
    }
    Release();
    block_ = block;
  }

  char16_t* block_ = nullptr;
};

}  // namespace vellumor
