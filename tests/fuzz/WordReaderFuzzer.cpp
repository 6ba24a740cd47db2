// Fuzzes the Word reader on whole files: the compound file, the file information block, pieces,
// property pages, styles, sections, tables and pictures. A small character cap keeps runs fast;
// the model must stay consistent (counts equal to the lists).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "convert/WordImportModel.h"
#include "support/FontconfigInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Characters are measured: fontconfig's own configuration block stays out of the leak report.
  static const bool fontconfigloaded = (testsupport::LoadFontconfigOutsideLeakCheck(), true);
  (void)fontconfigloaded;
  vellumor::TWordImportModel m;
  m.maxcharacters = 20000;
  m.OpenWordBytes(std::vector<uint8_t>(data, data + size));
  fuzzcheck::Check(m.feldanz == static_cast<int32_t>(m.felder.size()));
  fuzzcheck::Check(m.anzbilder == static_cast<int32_t>(m.Bilder.size()));
  for (const auto& f : m.felder) {
    fuzzcheck::Check(f.anzzeilen == static_cast<int32_t>(f.zeilen.size()));
    for (const auto& z : f.zeilen) {
      fuzzcheck::Check(z.anz == static_cast<int32_t>(z.zeichen.size()));
      for (const auto& c : z.zeichen) fuzzcheck::Check(c.font >= 0 && c.font < m.AnzGFonts);
    }
  }
  return 0;
}
