// Hunspell answers for the words no word list holds. The dictionary's encoding is UTF-8 for the
// installed en_US; a word that does not fit another encoding is simply not accepted.
#include "textedit/SpellDictionary.h"

#include <hunspell.h>

#include <cwctype>

#include "core/PdfStrings.h"

namespace vellumor {

struct TSpellDictionary::Handle {
  Hunhandle* h = nullptr;
  bool utf8 = true;
};

TSpellDictionary::TSpellDictionary()
    : TSpellDictionary("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic") {}

TSpellDictionary::TSpellDictionary(const std::filesystem::path& aff, const std::filesystem::path& dic) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec)) return;
  Hunhandle* h = Hunspell_create(aff.string().c_str(), dic.string().c_str());
  if (!h) return;
  handle_ = new Handle{h, std::string_view(Hunspell_get_dic_encoding(h)) == "UTF-8"};
}

TSpellDictionary::~TSpellDictionary() {
  if (!handle_) return;
  Hunspell_destroy(handle_->h);
  delete handle_;
}

bool TSpellDictionary::Accepts(std::u16string_view word) const {
  if (!handle_ || word.empty() || !handle_->utf8) return false;
  auto spell = [this](const std::u16string& w) { return Hunspell_spell(handle_->h, Utf16ToUtf8(w).c_str()) != 0; };
  std::u16string written(word);
  if (spell(written)) return true;
  std::u16string lower = written, capital;
  for (char16_t& c : lower) c = static_cast<char16_t>(std::towlower(c));
  if (lower != written && spell(lower)) return true;
  capital = lower;
  capital[0] = static_cast<char16_t>(std::towupper(capital[0]));
  return capital != written && spell(capital);
}

}  // namespace vellumor
