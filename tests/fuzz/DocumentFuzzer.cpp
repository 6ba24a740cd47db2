// Whole documents: any bytes are opened as the program opens a file (the direct road, the repair
// pass, the rewriting road with its decryption), without a window, and the pages' content is
// interpreted (the first 32 pages). Nothing may crash, hang or read outside a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "document/Document.h"

namespace {

// One file per process, removed at exit (its name outlives every static object).
char documentinput[] = "/tmp/vellumor-documentfuzzer-XXXXXX";

const char* DocumentInputFile() {
  static const bool made = [] {
    const int fd = mkstemp(documentinput);
    if (fd >= 0) close(fd);
    std::atexit([] { unlink(documentinput); });
    return fd >= 0;
  }();
  (void)made;
  return documentinput;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(DocumentInputFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  vellumor::TDocument document;
  // A file protected by the user password "user" opens too, so its decrypted content is reached.
  document.headlesspasswords = {u"user"};
  if (document.openthePDFnow(DocumentInputFile())) {
    for (uint32_t p = 0; p < document.pages.Count() && p < 32; ++p) {
      vellumor::TPageRec& page = *document.pages.GetObject(p);
      if (!page.contentdecoded) continue;
      document.InterPretPage(page.content, page.contentlen, static_cast<int32_t>(p + 1), false, false, nullptr,
                             document.texte, document.Ltexte, false, false, 0, 0);
    }
  }
  return 0;
}
