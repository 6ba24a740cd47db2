// "translate.dat" bytes: loading, building the sorted index and looking texts up must survive
// any file. No folder is set, so the additions a lookup makes are never written anywhere.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vellumor;
  static const bool quiet = [] {
    SetTranslationMessageHandler([](const std::string&) {});
    return true;
  }();
  (void)quiet;

  TranslationRows().Clear();
  // The program's step of 100,000 rows costs a large block per run; parsing is the same with a
  // small one, and the fuzzer runs far faster.
  TranslationRows().SetBufferSize(100);
  ReadTranslationData(std::string_view(reinterpret_cast<const char*>(data), size));
  RebuildTranslationIndex();

  SetCurrentLanguage(static_cast<int>(size % 20));
  std::u16string result;
  const uint32_t probes = std::min<uint32_t>(TranslationRowCount(), 8);
  for (uint32_t r = 0; r < probes; ++r) TranslateText(result, u"  " + std::u16string(TranslationCell(r, 0)) + u" ");
  TranslateText(result, u"not in any dictionary");
  if (TranslationRowCount() > 1) DeleteTranslationRow(0);

  TranslationRows().Clear();
  RebuildTranslationIndex();
  return 0;
}
