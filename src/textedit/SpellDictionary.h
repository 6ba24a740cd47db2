// The spell check's main word list: an installed Hunspell dictionary (American English).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vellumor {

class TSpellDictionary {
 public:
  // Opens `aff` and `dic`; without them the system's en_US dictionary. Open() says whether one
  // was found.
  TSpellDictionary();
  TSpellDictionary(const std::filesystem::path& aff, const std::filesystem::path& dic);
  ~TSpellDictionary();
  TSpellDictionary(const TSpellDictionary&) = delete;
  TSpellDictionary& operator=(const TSpellDictionary&) = delete;
  bool Open() const { return handle_ != nullptr; }
  // True when the dictionary accepts the word as written, in lower case or capitalised.
  bool Accepts(std::u16string_view word) const;

 private:
  struct Handle;
  Handle* handle_ = nullptr;
};

}  // namespace vellumor
