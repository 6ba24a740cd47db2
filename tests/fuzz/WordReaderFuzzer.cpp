// Fuzzes the Word reader on whole files: the compound file, the file information block, pieces,
// property pages, styles, sections, tables and pictures. A small character cap keeps runs fast;
// the model must stay consistent (counts equal to the lists), also after it has been laid out as
// the import window does, and its PDF must be written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "FuzzCheck.h"
#include "convert/WordLayout.h"
#include "support/FontconfigInit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Characters are measured: fontconfig's own configuration block stays out of the leak report.
  static const bool fontconfigloaded = (testsupport::LoadFontconfigOutsideLeakCheck(), true);
  (void)fontconfigloaded;
  vellumor::TWordLayout m;
  m.maxcharacters = 20000;
  m.OpenWordBytes(std::vector<uint8_t>(data, data + size));
  m.CompleteRefresh();
  m.RefreshTableWidths();
  m.CompleteRefresh();
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("wordreaderfuzz-" + std::to_string(getpid()) + ".pdf");
  m.SavePDFFile(pdf);
  std::error_code ignored;
  std::filesystem::remove(pdf, ignored);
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
